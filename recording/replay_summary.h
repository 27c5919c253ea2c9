#pragma once

// Helpers of the tail-index open that carry a recorded block's summary (its
// stored first, last and extreme values) through a channel's scale instead of
// reading the block.

#include "core/channel_scale.h"
#include "core/voltage_companion.h"

#include <optional>
#include <vector>

namespace tovrin::desktop {

// The voltage (nanovolts) that the device table gives for one stored raw
// code, as the derivation of a whole block would; empty when the value is
// not a 24-bit code inside the rails or the table gives none.
std::optional<ElectricalTableConversion::Value> electricalVoltageOf(double code,
                                                                    const ElectricalTableConversion& table);

// Whether the values of a point table (the second of each pair, in table
// order) never decrease or never increase; fewer than two points count.
bool hasMonotoneValues(const std::vector<ScalePoint>& points);

} // namespace tovrin::desktop
