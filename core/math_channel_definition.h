#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// Low-pass settings of a filter channel.
struct LowPassSettings {
    std::uint32_t divisor = 1; // keep every sample, every second or every fourth (1, 2, 4)
    double cutoffHz = 0.0;     // 0: automatic
};

// Binds a symbol used in a formula to a channel id.
struct MathChannelInput {
    std::string symbol;
    std::string channelId;
};

// One calculated or filtered channel; a definition with low-pass settings is a
// filter channel, every other one a calculated channel.
struct MathChannelDefinition {
    std::string id; // begins with "math/"
    std::string name;
    std::string inputX;
    std::string inputY;
    std::string expression;
    std::string unit;
    bool enabled = true;
    std::optional<LowPassSettings> lowPass;
    std::vector<MathChannelInput> inputs;
};

} // namespace tovrin
