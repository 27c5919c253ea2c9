#pragma once

#include "core/sample_rate.h"

namespace tovrin {

// sameSampleRate, without reducing the fractions when the parts are equal,
// as they are for every block of a steady stream; checked per block and
// window of every derived channel.
inline bool sameSteadyRate(const SampleRate& a, const SampleRate& b) {
    return (a.numerator == b.numerator && a.denominator == b.denominator) || sameSampleRate(a, b);
}

} // namespace tovrin
