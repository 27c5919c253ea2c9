#pragma once

// The settings key under which the live plot deck keeps the layout of one
// channel set.

#include "core/channel_descriptor.h"

#include <QString>
#include <vector>

namespace tovrin::desktop {

// "plotLayouts/" + lower-case hex SHA-256 of every non-calculated channel id,
// in list order, each followed by a line feed.
QString plotLayoutSettingsKey(const std::vector<ChannelDescriptor>& channels);

} // namespace tovrin::desktop
