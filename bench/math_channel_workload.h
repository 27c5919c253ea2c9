// The calculated-channel workload shared by the benchmarks: four bridge
// channels of one instrument clock, sixteen calculated channels and sixteen
// filter channels over them, and their raw sample blocks.
#pragma once

#include "core/channel_descriptor.h"
#include "core/math_channel_definition.h"
#include "core/sample_block.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

// Builds the description of input k; the id made here is what `mathDefinitions` uses for its
// inputs and `bridgeBlock` stamps on its blocks, so the three must change together.
inline tovrin::ChannelDescriptor bridgeInput(int k, std::uint64_t rateHz) {
    tovrin::ChannelDescriptor channel;
    channel.id = "dev1/ai" + std::to_string(k);
    channel.name = "AI" + std::to_string(k);
    channel.deviceId = "dev1";
    channel.deviceName = "VMT620 · COM3";
    channel.groupId = "dev1";
    channel.clockId = "dev1";
    channel.rate = tovrin::SampleRate{rateHz, 1};
    channel.gain = 32;
    channel.bridgeLimitMvPerV = 3.0;
    channel.sensor.unit = "kN";
    channel.scale.revision = tovrin::kScaleNameplateRatiometric;
    channel.scale.valid = true;
    // Factor and offset both depend on k, so equal codes give different values per channel: k = 1
    // has 2.0e-5 and 0.01, k = 4 has 5.0e-5 and 0.04.
    channel.scale.factor = 1.0e-5 * (k + 1);
    channel.scale.offset = 0.01 * k;
    return channel;
}

inline std::vector<tovrin::ChannelDescriptor> bridgeInputs(std::uint64_t rateHz) {
    std::vector<tovrin::ChannelDescriptor> inputs;
    for (int k = 1; k <= 4; ++k) {
        inputs.push_back(bridgeInput(k, rateHz));
    }
    return inputs;
}

inline std::vector<tovrin::MathChannelDefinition> mathDefinitions() {
    // The bracketed and bare AI names repeat the channel names set in `bridgeInput`, while x and y
    // stand for each definition's own inputs. The loop below reads all 16 entries; a shorter list
    // would leave null pointers to be turned into strings.
    const char* formulas[16] = {
        "x * 2",          "x + y",          "[AI1] - [AI2]",    "avg(x, 100)",
        "rms(x, 480)",    "abs(x) + 1",     "sqrt(abs(x))",     "lowpass(x, 50)",
        "diff(x)",        "integral(x)",    "mean(AI1, AI2, AI3, AI4)", "max(AI1, AI3)",
        "x * x + y",      "sin(x) * cos(y)", "(x - y) / 2",     "AI1 + AI2 + AI3 + AI4",
    };
    std::vector<tovrin::MathChannelDefinition> defs;
    for (int i = 0; i < 16; ++i) {
        tovrin::MathChannelDefinition d;
        d.id = "math/c" + std::to_string(i);
        d.name = "calc " + std::to_string(i);
        d.expression = formulas[i];
        d.inputX = "dev1/ai" + std::to_string(1 + i % 4);
        // The second input is the next channel, wrapping at four: i = 2 pairs ai3 with ai4, i = 3
        // pairs ai4 with ai1.
        d.inputY = "dev1/ai" + std::to_string(1 + (i + 1) % 4);
        d.unit = "kN";
        defs.push_back(d);
    }
    const std::uint32_t divisors[3] = {1, 2, 4};
    for (int i = 0; i < 16; ++i) {
        tovrin::MathChannelDefinition d;
        d.id = "math/f" + std::to_string(i);
        d.name = "filter " + std::to_string(i);
        d.expression = std::string(1, 'x'); // a literal here trips a false -Wrestrict of GCC 12
        d.inputX = "dev1/ai" + std::to_string(1 + i % 4);
        // Divisors cycle by three and inputs by four, so the pairs repeat after twelve: i = 12 is
        // again ai1 with divisor 1.
        d.lowPass = tovrin::LowPassSettings{divisors[i % 3], 0.0};
        defs.push_back(d);
    }
    return defs;
}

// count samples of bridge channel k from index first: a sine of 5 + k Hz.
inline tovrin::SampleBlockPtr bridgeBlock(int k, std::uint64_t first, std::uint64_t count, std::uint64_t rateHz) {
    auto block = std::make_shared<tovrin::SampleBlock>();
    block->channelId = "dev1/ai" + std::to_string(k);
    block->firstIndex = first;
    block->rate = tovrin::SampleRate{rateHz, 1};
    tovrin::RawSamples codes(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Time comes from the absolute index, so blocks with consecutive `first` values join
        // without a phase jump; rateHz must not be zero.
        const double t = static_cast<double>(first + i) / static_cast<double>(rateHz);
        // The peak for k = 4 is 204000, well inside 32 bits; the cast drops the fraction.
        codes[i] = static_cast<std::int32_t>(200000.0 * std::sin(2.0 * M_PI * (5.0 + k) * t) + 1000.0 * k);
    }
    block->values = std::move(codes);
    return block;
}

} // namespace bench
