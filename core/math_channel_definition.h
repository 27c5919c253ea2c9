#pragma once

#include "core/low_pass_settings.h"

#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// An explicit binding of a formula symbol to a channel id.
struct MathChannelInput {
    std::string symbol;
    std::string channelId;
};

// One calculated or filtered channel as the user defines it. A definition
// with low-pass settings is a filter channel, every other one a calculated
// channel. Stored as JSON under these field names.
struct MathChannelDefinition {
    std::string id;         // "math/..."
    std::string name;
    std::string inputX;     // what a bare x means; the filtered channel of a filter
    std::string inputY;     // what a bare y means; empty for a filter
    std::string expression; // validated only for a filter ("x")
    std::string unit;
    bool enabled = true;
    std::optional<LowPassSettings> lowPass;
    std::vector<MathChannelInput> inputs;

    bool isFilter() const { return lowPass.has_value(); }
};

} // namespace tovrin
