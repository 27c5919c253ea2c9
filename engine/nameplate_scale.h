#pragma once

#include "core/channel_descriptor.h"

#include <vector>

namespace tovrin {

// Revision of a scale derived from a TEDS nameplate.
inline constexpr const char* kTedsScaleRevision = "teds-template33-v1";

// The scale a bridge channel's nameplate gives: on the device-supplied
// voltage when `channels` holds the channel's "/voltage" companion with an
// electrical table for the channel's gain (excitation as the channel states,
// else 5 V), otherwise ratiometric on the raw code.
ChannelScale bridgeNameplateScale(const ChannelDescriptor& channel, const std::vector<ChannelDescriptor>& channels);

} // namespace tovrin
