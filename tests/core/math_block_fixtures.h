// Small builders of sample blocks and channels for the calculated and
// filtered channel tests.
#pragma once

#include "core/channel_descriptor.h"
#include "core/sample_block.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tovrin::testing {

// A raw block whose sample at absolute index k holds code(k).
inline SampleBlockPtr rawBlock(const std::string& id, std::uint64_t first, std::uint64_t count,
                               const std::function<std::int32_t(std::uint64_t)>& code,
                               std::uint32_t flags = 0, SampleRate rate = SampleRate{4800, 1}) {
    auto block = std::make_shared<SampleBlock>();
    block->channelId = id;
    block->firstIndex = first;
    block->rate = rate;
    block->flags = flags;
    RawSamples samples(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        samples[i] = code(first + i);
    }
    block->values = std::move(samples);
    return block;
}

// A raw block holding its own absolute indices as codes.
inline SampleBlockPtr indexBlock(const std::string& id, std::uint64_t first, std::uint64_t count,
                                 std::uint32_t flags = 0, SampleRate rate = SampleRate{4800, 1}) {
    return rawBlock(id, first, count, [](std::uint64_t k) { return static_cast<std::int32_t>(k); }, flags, rate);
}

// A bridge channel of one simulated instrument with a valid linear scale.
inline ChannelDescriptor bridgeChannel(const std::string& id, const std::string& name, double factor = 1.0,
                                       SampleRate rate = SampleRate{4800, 1}, const std::string& clock = "dev1") {
    ChannelDescriptor channel;
    channel.id = id;
    channel.name = name;
    channel.deviceId = clock;
    channel.deviceName = "Sim " + clock;
    channel.groupId = clock;
    channel.clockId = clock;
    channel.rate = rate;
    channel.supportedRates = {rate};
    channel.supportedGains = {32};
    channel.sensor.unit = "kN";
    channel.scale.revision = "test-linear";
    channel.scale.valid = true;
    channel.scale.factor = factor;
    return channel;
}

} // namespace tovrin::testing
