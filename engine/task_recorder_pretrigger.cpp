// The blocks a trigger task keeps for the time before a trigger, and the
// triggered file: checking that the buffer covers the pre-trigger time,
// waiting for late channels, opening the file around the trigger and writing
// the buffered samples into it.
#include "engine/task_recorder.h"
#include "engine/task_recorder_messages.h"
#include "engine/task_recorder_window.h"
#include "recording/recording_writer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace tovrin {
namespace {

// How long a trigger may wait for a channel that has not yet delivered up to it.
constexpr std::chrono::seconds kPreTriggerWait{6};
constexpr double kInfinity = std::numeric_limits<double>::infinity();

double firstTime(const BufferedBlock& buffered) {
    return sampleTimestamp(*buffered.block, 0);
}

} // namespace

void TaskRecorder::noteConditionChannel(std::string_view channelId, double lastTime) {
    const TriggerChannelIndex::Entry* on = conditionChannels_.find(channelId);
    if (!on) {
        return;
    }
    latestConditionTime_ = latestConditionTime_ ? std::max(*latestConditionTime_, lastTime) : lastTime;
    if (on->endConditions.empty()) {
        return;
    }
    const auto end = endChannelTimes_.find(std::string(channelId));
    if (end != endChannelTimes_.end()) {
        end->second = lastTime;
    }
}

// A buffered block counts what the writer's queue would count for it.
void TaskRecorder::bufferBlock(ChannelBuffer& channel, const SampleBlockPtr& block) {
    ++blockSequence_;
    channel.blocks.push_back(BufferedBlock{blockSequence_, block, 0});
    bufferedBytes_ += RecordingWriter::queueCost(*block);
}

void TaskRecorder::trimPreTriggerBuffer() {
    if (!trigger_) {
        return;
    }
    const double kept = trigger_->preSeconds + trigger_->holdSeconds;
    const bool keepUnwritten = state_ == TaskState::Recording && hasEndConditions();
    for (auto& [id, channel] : channels_) {
        if (channel.blocks.size() < 2) {
            continue;
        }
        double cutoff =
            std::min(latestConditionTime_.value_or(0.0), channel.lastSampleTime.value_or(0.0)) - kept;
        if (triggerTime_) {
            cutoff = std::min(cutoff, *triggerTime_ - trigger_->preSeconds);
        }
        // The newest block always stays: it tells where the stream stands.
        while (channel.blocks.size() >= 2) {
            const BufferedBlock& oldest = channel.blocks.front();
            if (keepUnwritten && oldest.writtenCount < oldest.block->sampleCount()) {
                break;
            }
            if (firstTime(channel.blocks[1]) > cutoff) {
                break;
            }
            bufferedBytes_ -= RecordingWriter::queueCost(*oldest.block);
            channel.blocks.pop_front();
        }
    }
    if (bufferedBytes_ > kPreTriggerBudgetBytes) {
        fail(task_messages::kPreTriggerBufferTooSmall);
    }
}

// Every recorded channel must reach back, without a break, to just after the
// start of the pre-trigger time.
bool TaskRecorder::preTriggerCovered(double triggerTime) const {
    const double t0 = triggerTime - trigger_->preSeconds + kTriggerTimeSlack;
    return std::none_of(channels_.begin(), channels_.end(), [&](const auto& entry) {
        const ChannelBuffer& channel = entry.second;
        return (channel.continuousSince && *channel.continuousSince > t0) ||
               (!channel.blocks.empty() && firstTime(channel.blocks.front()) > t0);
    });
}

bool TaskRecorder::everyChannelDeliveredUpTo(double time) const {
    return std::all_of(channels_.begin(), channels_.end(), [&](const auto& entry) {
        return entry.second.lastSampleTime && *entry.second.lastSampleTime >= time;
    });
}

void TaskRecorder::pollWaitingForTrigger() {
    if (triggerTime_ && trigger_->preSeconds > 0.0) {
        if (!preTriggerCovered(*triggerTime_)) {
            // The firing condition was disarmed when it fired, so it must
            // drop and hold again before the next trigger.
            triggerTime_.reset();
            endTriggerTime_.reset();
            endSince_.reset();
        } else if (!everyChannelDeliveredUpTo(*triggerTime_)) {
            // Still waiting: the caller trims the buffer, which keeps the
            // pre-trigger time of the pending trigger.
            if (clock_->now() - triggerDetectedAt_ > kPreTriggerWait) {
                fail(task_messages::kPreTriggerDataMissing);
            }
            return;
        }
    }
    if (triggerTime_) {
        openTriggeredFile();
        return;
    }
    if (endsAtPassed()) {
        state_ = TaskState::Completed;
        clearBuffers();
    }
}

void TaskRecorder::openTriggeredFile() {
    const double trigger = *triggerTime_;
    const double end = trigger_->postSeconds ? trigger + *trigger_->postSeconds : kInfinity;
    fixWindowFirstSamples(trigger);
    // The window's start time only bounds a channel whose trigger sample has
    // not come yet, which waits for it only without a pre-trigger time.
    try {
        openRecording(trigger - trigger_->preSeconds - kTriggerTimeSlack, end);
    } catch (const RecordingFileError& refusal) {
        fileError_ = refusal;
        fail(refusal.what());
        return;
    } catch (const std::exception& failure) {
        fail(failure.what());
        return;
    }
    for (auto& [id, channel] : channels_) {
        for (BufferedBlock& buffered : channel.blocks) {
            buffered.writtenCount = 0;
        }
    }
    if (!hasEndConditions()) {
        writeBufferedBlocks(windowEnd_);
    }
    triggerTime_.reset();
}

// Each channel's file begins the pre-trigger time in whole samples before its
// sample at the trigger, counted in stream indices: trigger - pre in floating
// point can miss the sample exactly that far back on either side.
void TaskRecorder::fixWindowFirstSamples(double trigger) {
    for (auto& [id, channel] : channels_) {
        channel.windowFirstIndex.reset();
        for (const BufferedBlock& buffered : channel.blocks) {
            const SampleBlock& block = *buffered.block;
            const std::uint64_t atTrigger = firstSampleAtOrAfter(block, trigger - kTriggerTimeSlack);
            if (atTrigger < block.sampleCount()) {
                const std::uint64_t index = block.firstIndex + atTrigger;
                // An instrument's blocks carry the period it measured.
                const double rateHz = block.samplePeriod ? 1.0 / *block.samplePeriod : sampleRateHz(block.rate);
                const std::uint64_t pre = wholeSamplesWithin(trigger_->preSeconds, rateHz);
                channel.windowFirstIndex = index - std::min(pre, index);
                break;
            }
        }
    }
}

bool TaskRecorder::pollTriggeredRecording() {
    if (endTriggerTime_ && *endTriggerTime_ + trigger_->endPostSeconds < windowEnd_) {
        windowEnd_ = *endTriggerTime_ + trigger_->endPostSeconds;
        completionClockStart_ = clock_->now();
        completionTimeout_ = std::max(trigger_->endPostSeconds, 0.0) + 6.0;
    }
    if (hasEndConditions()) {
        flushBufferedBlocks();
    }
    if (!trigger_->postSeconds && endsAtPassed() && windowEnd_ == kInfinity) {
        finish();
        return false;
    }
    return true;
}

// With end conditions the samples are held back until every end-condition
// channel has delivered up to them, so that an end trigger can still cut
// them off.
void TaskRecorder::flushBufferedBlocks() {
    double limit = windowEnd_;
    if (!endTriggerTime_) {
        double earliest = kInfinity;
        for (const auto& [id, time] : endChannelTimes_) {
            if (!time) {
                return;
            }
            earliest = std::min(earliest, *time);
        }
        limit = std::min(windowEnd_, std::nextafter(earliest, kInfinity));
    }
    writeBufferedBlocks(limit);
}

// Writes the unwritten buffered samples of the window below `limit`, every
// channel's blocks interleaved in arrival order.
void TaskRecorder::writeBufferedBlocks(double limit) {
    writeOrder_.clear();
    for (auto& [id, channel] : channels_) {
        for (BufferedBlock& buffered : channel.blocks) {
            if (buffered.writtenCount < buffered.block->sampleCount()) {
                writeOrder_.emplace_back(&buffered, &channel);
            }
        }
    }
    std::sort(writeOrder_.begin(), writeOrder_.end(),
              [](const auto& a, const auto& b) { return a.first->sequence < b.first->sequence; });
    for (const auto& [buffered, channel] : writeOrder_) {
        const SampleBlockPtr& block = buffered->block;
        const std::uint64_t count = block->sampleCount();
        const std::uint64_t from = std::max(buffered->writtenCount, windowFrom(*channel, *block));
        const std::uint64_t to = firstSampleAtOrAfter(*block, limit);
        if (from < to) {
            writer_.push(sliceBlock(block, from, to));
            receivedSamples_ = true;
        }
        buffered->writtenCount = limit == windowEnd_ ? count : std::max(to, from);
    }
    writeOrder_.clear();
}

bool TaskRecorder::endChannelsReached(double time) const {
    return std::all_of(endChannelTimes_.begin(), endChannelTimes_.end(),
                       [&](const auto& entry) { return entry.second && *entry.second >= time; });
}

} // namespace tovrin
