#include "engine/utc_clock.h"

namespace tovrin {

UtcClock systemUtcClock() {
    return [] { return std::chrono::system_clock::now(); };
}

} // namespace tovrin
