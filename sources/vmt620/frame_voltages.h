#pragma once

// The input voltages of an electrical sample frame: the instrument's own
// values where it marks them valid, a straight-line extension of its table
// for codes beyond the table, and NaN for everything else.

#include "core/channel_descriptor.h"
#include "sources/vmt620/sample_frame.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tovrin::vmt620 {

struct FrameVoltages {
    std::array<double, kElectricalSampleSlots> nanovolts{};
    // 0, SampleFlags::overRange or SampleFlags::invalidValue per sample.
    std::array<std::uint32_t, kElectricalSampleSlots> flags{};
};

// The first sampleCount (at most kElectricalSampleSlots) samples of frame.
// table: the device table when it may extend the instrument's values, else null.
FrameVoltages frameVoltages(const SampleFrame& frame, std::size_t sampleCount, const DeviceElectricalTable* table);

} // namespace tovrin::vmt620
