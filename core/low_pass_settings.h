#pragma once

#include <cstdint>

namespace tovrin {

// Low-pass settings of a filter channel: keep every sample, every second or
// every fourth (divisor 1, 2 or 4) after filtering at cutoffHz (0: automatic,
// a quarter of the output rate).
struct LowPassSettings {
    std::uint32_t divisor = 1;
    double cutoffHz = 0.0;
};

} // namespace tovrin
