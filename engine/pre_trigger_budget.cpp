#include "engine/pre_trigger_budget.h"

#include "engine/task_recorder_buffers.h"
#include "recording/recording_writer.h"
#include "sources/simulator.h"
#include "sources/vmt620/frame_samples.h"

#include <limits>

namespace tovrin {
namespace {

// Blocks a channel keeps beyond its time: the one the cutoff falls into,
// the newest, and one more for a block that arrives just before a trim.
constexpr double kBlocksBeyondTheTime = 3.0;
// How far a condition channel may run behind the recorded ones, which keeps
// their buffers that much longer.
constexpr double kConditionLagSeconds = 0.5;

bool sendsElectricalFrames(const ChannelDescriptor& channel, const ChannelTable& table) {
    if (channel.deviceCalculated) {
        return true;
    }
    const ChannelDescriptor* companion = table.find(channel.id + kVoltageChannelSuffix);
    return companion != nullptr && companion->deviceCalculated;
}

} // namespace

double mostBlocksPerSecond(const ChannelDescriptor& channel, const ChannelTable& table) {
    if (channel.simulated) {
        return Simulator::mostBlocksPerSecond(channel.rate);
    }
    const double rateHz = sampleRateHz(channel.rate);
    return rateHz / static_cast<double>(vmt620::fullFrameSamples(rateHz, sendsElectricalFrames(channel, table)));
}

double preTriggerBufferCost(const std::vector<const ChannelDescriptor*>& channels, const ChannelTable& table,
                            double seconds) {
    double cost = 0.0;
    for (const ChannelDescriptor* channel : channels) {
        const double blocksPerSecond = mostBlocksPerSecond(*channel, table);
        if (!(blocksPerSecond > 0.0)) {
            continue;
        }
        const double samplesPerSecond = sampleRateHz(channel->rate);
        const double blockOverhead = static_cast<double>(RecordingWriter::queueCost(channel->id.size(), 0));
        const double perSecond = 8.0 * samplesPerSecond + blocksPerSecond * blockOverhead;
        cost += perSecond * (seconds + kConditionLagSeconds + kBlocksBeyondTheTime / blocksPerSecond);
    }
    return cost;
}

double longestBufferedSeconds(const std::vector<const ChannelDescriptor*>& channels, const ChannelTable& table) {
    // The cost grows in a straight line with the time: fixed + perSecond x seconds.
    const double fixed = preTriggerBufferCost(channels, table, 0.0);
    const double perSecond = preTriggerBufferCost(channels, table, 1.0) - fixed;
    if (perSecond <= 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    return (static_cast<double>(kPreTriggerBudgetBytes) - fixed) / perSecond;
}

} // namespace tovrin
