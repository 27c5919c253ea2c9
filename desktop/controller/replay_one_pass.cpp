/*
 * Both functions walk the block list in its given order and look channels up in the same table.
 * The check remembers where each channel's last block ended, throws on the first violation, and
 * afterwards examines the channels themselves. The pairing step refuses nothing for an unknown
 * channel: it passes such a block through unpaired, so rejecting bad recordings rests with the
 * check. Blocks handed in stay unchanged, because one that must carry a companion is copied first.
 */
#include "desktop/controller/replay_one_pass.h"

#include "core/sample_flags.h"
#include "core/translation.h"
#include "core/voltage_companion.h"

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>

namespace tovrin::desktop {

namespace {

// The device-computed voltage channel of a channel, when the metadata has one.
const ChannelDescriptor* deviceVoltageChannel(const ChannelTable& channels, const std::string& id) {
    const ChannelDescriptor* voltage = channels.find(id + kVoltageChannelSuffix);
    return voltage != nullptr && voltage->deviceCalculated ? voltage : nullptr;
}

// An infinity is refused even in a flagged block of a calculated channel; the exception covers NaN
// alone.
void checkSamplesFinite(const SampleBlock& block, const ChannelDescriptor& channel) {
    const auto* values = std::get_if<RealSamples>(&block.values);
    if (values == nullptr) {
        return; // raw codes are integers
    }
    // Calculated channels mark an unusable result as NaN in a block flagged so.
    const bool nanAllowed =
        (channel.calculated || channel.deviceCalculated) && (block.flags & SampleFlags::invalidValue) != 0;
    for (const double value : *values) {
        if (!std::isfinite(value) && !(nanAllowed && std::isnan(value))) {
            throw std::runtime_error("Non-finite recorded sample");
        }
    }
}

} // namespace

void checkOnePassRecording(const ChannelTable& channels, const std::vector<SampleBlockPtr>& blocks) {
    std::map<std::string, std::uint64_t> channelEnds;
    for (const SampleBlockPtr& block : blocks) {
        const ChannelDescriptor* channel = channels.find(block->channelId);
        if (channel == nullptr || !sameSampleRate(channel->rate, block->rate)) {
            throw std::runtime_error("Recorded blocks do not match metadata");
        }
        const std::uint64_t count = block->sampleCount();
        // Compared by subtraction because firstIndex + count could wrap around. With a count of 10
        // the highest accepted firstIndex is 2^64 - 11, whose end is exactly the largest 64-bit
        // value.
        if (block->firstIndex > std::numeric_limits<std::uint64_t>::max() - count) {
            throw std::runtime_error("Recorded sample index is invalid");
        }
        const auto previous = channelEnds.find(block->channelId);
        // Gaps are accepted, overlaps and steps backwards are not. After samples 0 to 99 the
        // stored end is 100, so a next block at 100 or 150 passes and one at 99 throws. Ends are
        // kept per channel, so channels may interleave freely.
        if (previous != channelEnds.end() && block->firstIndex < previous->second) {
            throw std::runtime_error("Recorded sample index is invalid");
        }
        channelEnds[block->channelId] = block->firstIndex + count;
        checkSamplesFinite(*block, *channel);
    }
    // A scale on the input voltage needs the device's table for that voltage,
    // whichever chop setting the table was made with.
    for (const ChannelDescriptor& channel : channels) {
        // This goes by channels, not blocks, so a scaled channel without a single recorded block
        // must meet the rule too.
        if (!channel.scale.voltageInput) {
            continue;
        }
        const ChannelDescriptor* voltage = deviceVoltageChannel(channels, channel.id);
        if (voltage == nullptr || !voltage->deviceElectrical || !sameSampleRate(voltage->rate, channel.rate)) {
            throw std::runtime_error(trStdString("记录缺少对应的固件校准电压通道"));
        }
    }
}

std::vector<SampleBlockPtr> attachVoltageCompanions(const ChannelTable& channels,
                                                    const std::vector<SampleBlockPtr>& blocks) {
    std::vector<SampleBlockPtr> result;
    result.reserve(blocks.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const SampleBlockPtr& block = blocks[i];
        const ChannelDescriptor* channel = channels.find(block->channelId);
        const ChannelDescriptor* voltage =
            channel != nullptr ? deviceVoltageChannel(channels, block->channelId) : nullptr;
        if (voltage == nullptr) {
            result.push_back(block);
            continue;
        }
        // Copies the block only when its scale reads the companion; otherwise the same pointer
        // goes on and the companion is dropped here.
        const auto carrying = [&](SampleBlockPtr companion) -> SampleBlockPtr {
            if (!channel->scale.voltageInput) {
                return block;
            }
            auto copy = std::make_shared<SampleBlock>(*block);
            copy->companion = std::move(companion);
            return copy;
        };
        if (i + 1 < blocks.size() && isVoltageCompanion(*block, *blocks[i + 1])) {
            result.push_back(carrying(blocks[i + 1])); // the companion keeps its own place next
            continue;
        }
        SampleBlockPtr derived = deriveVoltageBlock(*block, *channel, *voltage);
        // When no voltage can be derived, the block goes on alone, without a companion.
        if (derived == nullptr) {
            result.push_back(block);
            continue;
        }
        // This must come before the move below: it takes its own reference to the derived block,
        // which the move then empties.
        result.push_back(carrying(derived));
        result.push_back(std::move(derived));
    }
    return result;
}

} // namespace tovrin::desktop
