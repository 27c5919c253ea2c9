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

} // namespace tovrin
