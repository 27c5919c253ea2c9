#pragma once

// Something a data source found out while acquiring that the session log
// keeps: the log's event name, the device it concerns and its figures.

#include <string>
#include <utility>
#include <vector>

namespace tovrin {

struct SourceNote {
    std::string event;
    std::string deviceId;
    std::vector<std::pair<std::string, double>> figures;

    friend bool operator==(const SourceNote&, const SourceNote&) = default;
};

// A device's samples come further from their configured rate than the times
// follow (figures configuredRateHz, measuredRateHz, departurePpm), and the
// note that such a departure has ended.
inline constexpr char kRateBeyondLimitNote[] = "device_sample_rate_beyond_limit";
inline constexpr char kRateWithinLimitNote[] = "device_sample_rate_within_limit";

} // namespace tovrin
