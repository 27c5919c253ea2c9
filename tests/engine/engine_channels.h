// The channel table most engine tests run on, and block builders beyond the
// calculated-channel fixtures.
#pragma once

#include "core/math_channel_definition.h"
#include "core/sample_flags.h"
#include "tests/core/math_block_fixtures.h"

#include <optional>
#include <string>
#include <vector>

namespace testsupport {

inline const std::string kBridgeA = "dev/a";
inline const std::string kBridgeB = "dev/b";
inline const std::string kVoltageOfA = "dev/a/voltage";
inline const std::string kVoltageInput = "dev/v";
inline const std::string kFormula = "math/q";

// Code beyond which the bridge channels are over their input range
// (gain 32, 3 mV/V): 32 * 2^23 * 3 / 1000.
inline constexpr std::int32_t kBridgeLimitCode = 805306;

// Two bridge channels, the device voltage of the first, and a voltage input
// whose scale takes the voltage companion.
inline std::vector<tovrin::ChannelDescriptor> engineChannels() {
    using tovrin::testing::bridgeChannel;
    tovrin::ChannelDescriptor a = bridgeChannel(kBridgeA, "A", 0.5);
    a.bridgeLimitMvPerV = 3.0;
    tovrin::ChannelDescriptor b = bridgeChannel(kBridgeB, "B", 1.0);
    tovrin::ChannelDescriptor voltage = bridgeChannel(kVoltageOfA, "A voltage");
    voltage.calculated = true;
    voltage.deviceCalculated = true;
    voltage.scale = {};
    tovrin::ChannelDescriptor input = bridgeChannel(kVoltageInput, "V");
    input.input = tovrin::InputKind::voltage;
    input.scale.voltageInput = true;
    return {a, b, voltage, input};
}

// The engine channels with an electrical table on the device voltage of A,
// against which A's voltage blocks can be verified.
inline std::vector<tovrin::ChannelDescriptor> channelsWithElectricalTable() {
    std::vector<tovrin::ChannelDescriptor> channels = engineChannels();
    tovrin::DeviceElectricalTable table;
    table.gain = channels[0].gain;
    table.points = {{-8000000.0, -100000.0}, {8000000.0, 100000.0}};
    channels[2].deviceElectricalByChop = true;
    channels[2].deviceElectrical = table;
    return channels;
}

// The calculated channel x / y over the two bridge channels.
inline tovrin::MathChannelDefinition quotientOfBridges() {
    tovrin::MathChannelDefinition d;
    d.id = kFormula;
    d.name = "Q";
    d.expression = "x / y";
    d.inputX = kBridgeA;
    d.inputY = kBridgeB;
    return d;
}

// A block of doubles starting at index first.
inline tovrin::SampleBlockPtr realBlock(const std::string& id, std::uint64_t first, std::vector<double> values,
                                        tovrin::SampleBlockPtr companion = nullptr) {
    auto block = std::make_shared<tovrin::SampleBlock>();
    block->channelId = id;
    block->firstIndex = first;
    block->rate = tovrin::SampleRate{4800, 1};
    block->values = std::move(values);
    block->companion = std::move(companion);
    return block;
}

// A copy of a block with other timing or flags.
inline tovrin::SampleBlockPtr anchored(const tovrin::SampleBlockPtr& block, double anchor) {
    auto copy = std::make_shared<tovrin::SampleBlock>(*block);
    copy->timeAnchor = anchor;
    return copy;
}
inline tovrin::SampleBlockPtr withRate(const tovrin::SampleBlockPtr& block, tovrin::SampleRate rate) {
    auto copy = std::make_shared<tovrin::SampleBlock>(*block);
    copy->rate = rate;
    return copy;
}
inline tovrin::SampleBlockPtr flagged(const tovrin::SampleBlockPtr& block, std::uint32_t flags) {
    auto copy = std::make_shared<tovrin::SampleBlock>(*block);
    copy->flags = flags;
    return copy;
}

} // namespace testsupport
