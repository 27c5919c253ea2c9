#pragma once

// After a device write the engine re-reads the device's channel list; the
// user's own per-channel settings (scale, unit, voltage nameplate, bridge
// type, direct-voltage switch) must survive that re-read wherever they still
// fit the channel the device now reports.

#include "core/channel_descriptor.h"
#include "core/channel_table.h"

#include <string>
#include <vector>

namespace tovrin {

// The channel's measurement type; without one reported, the default of its
// input kind (voltage for a voltage input, IEPE for IEPE, bridge otherwise).
MeasurementType effectiveMeasurementType(const ChannelDescriptor& channel);

// Carries the settings from `current` (the table before the write) into
// `fresh` (the list read afterwards); changedId is the channel written.
// Nothing is carried when the table does not know changedId.
void carryOverSettings(std::vector<ChannelDescriptor>& fresh, const ChannelTable& current,
                       const std::string& changedId);

} // namespace tovrin
