#pragma once

// Wall-clock time in UTC, injectable so that tests can fix the instants
// written into recording metadata.

#include <chrono>
#include <functional>

namespace tovrin {

using UtcClock = std::function<std::chrono::system_clock::time_point()>;

// The host's system clock.
UtcClock systemUtcClock();

} // namespace tovrin
