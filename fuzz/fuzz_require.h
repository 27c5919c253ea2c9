#pragma once

// A property a fuzz target checks: when it does not hold, the target aborts,
// which libFuzzer reports as a finding with the input that broke it.

#include <cstdlib>

namespace fuzzcheck {

inline void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace fuzzcheck
