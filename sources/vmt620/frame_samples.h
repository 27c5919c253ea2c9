#pragma once

// How many samples the instrument puts into one sample frame, and so into
// one block of its bridge channel.

#include "sources/vmt620/sample_frame.h"

#include <cstdint>

namespace tovrin::vmt620 {

// Below this rate frames come from the chopped bank and carry one sample each.
inline constexpr double kSlowRateHz = 60.0;

// The samples of a full frame at `rateHz`: every raw slot, or every
// electrical slot on firmware that sends electrical values.
constexpr std::uint64_t fullFrameSamples(double rateHz, bool electricalFrames) {
    if (rateHz < kSlowRateHz) {
        return 1;
    }
    return electricalFrames ? kElectricalSampleSlots : kRawSampleSlots;
}

} // namespace tovrin::vmt620
