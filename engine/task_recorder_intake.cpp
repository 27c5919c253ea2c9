// Blocks into the current file, and the time-driven completion checks.
#include "engine/task_recorder.h"
#include "engine/task_recorder_messages.h"
#include "engine/task_recorder_window.h"
#include "recording/recording_writer.h"

#include <chrono>

namespace tovrin {

void TaskRecorder::noteChannelProgress(ChannelBuffer& channel, const SampleBlock& block, double lastTime) {
    if (!channel.lastSampleTime || block.firstIndex != channel.nextIndex ||
        (block.flags & SampleFlags::gap) != 0) {
        channel.continuousSince = sampleTimestamp(block, 0);
    }
    channel.lastSampleTime = lastTime;
    channel.nextIndex = block.firstIndex + block.sampleCount();
}

void TaskRecorder::ingestBlock(const SampleBlockPtr& block, bool pairedVoltageCompanion) {
    refreshState();
    if (!isActiveTaskState(state_) || !block || block->sampleCount() == 0) {
        return;
    }
    const double lastTime = sampleTimestamp(*block, block->sampleCount() - 1);
    if (trigger_) {
        noteConditionChannel(block->channelId, lastTime);
    }
    const auto channel = channels_.find(block->channelId);
    if (channel == channels_.end()) {
        return;
    }
    noteChannelProgress(channel->second, *block, lastTime);
    // With a device table in the metadata a reader derives the verified
    // voltage block from the raw codes again, so the file need not carry it.
    if (pairedVoltageCompanion && deviceElectricalMetadata_) {
        return;
    }
    // A trigger task keeps every block, also while a file is open: the blocks
    // after one file feed the pre-trigger time of the next.
    if (trigger_) {
        bufferBlock(channel->second, block);
    }
    if (state_ == TaskState::Recording && (!trigger_ || !hasEndConditions())) {
        writeWindowPart(channel->second, block);
    }
}

std::uint64_t TaskRecorder::windowFrom(const ChannelBuffer& channel, const SampleBlock& block) const {
    if (!channel.windowFirstIndex) {
        return firstSampleAtOrAfter(block, windowStart_);
    }
    const std::uint64_t first = *channel.windowFirstIndex;
    return first <= block.firstIndex ? 0 : std::min(first - block.firstIndex, block.sampleCount());
}

void TaskRecorder::writeWindowPart(const ChannelBuffer& channel, const SampleBlockPtr& block) {
    const std::uint64_t from = windowFrom(channel, *block);
    const std::uint64_t to = firstSampleAtOrAfter(*block, windowEnd_);
    if (from >= to) {
        return;
    }
    writer_.push(sliceBlock(block, from, to));
    receivedSamples_ = true;
}

bool TaskRecorder::everyChannelReached(double time) const {
    for (const auto& [id, channel] : channels_) {
        if (!channel.lastSampleTime || *channel.lastSampleTime < time) {
            return false;
        }
    }
    return true;
}

void TaskRecorder::poll() {
    refreshState();
    if (trigger_ && state_ == TaskState::WaitingForTrigger) {
        pollWaitingForTrigger();
    }
    if (state_ != TaskState::Recording) {
        trimPreTriggerBuffer();
        return;
    }
    if (trigger_ && !pollTriggeredRecording()) {
        return;
    }
    const std::chrono::duration<double> waited = clock_->now() - completionClockStart_;
    const bool timedOut = waited.count() > completionTimeout_;
    if (everyChannelReached(windowEnd_)) {
        // Samples held back for end conditions that can no longer cut the
        // file must not be lost: the file waits for the end-condition
        // channels, at most until the completion timeout, then takes them.
        if (trigger_ && hasEndConditions() && !endTriggerTime_ && !endChannelsReached(windowEnd_)) {
            if (!timedOut) {
                trimPreTriggerBuffer();
                return;
            }
            writeBufferedBlocks(windowEnd_);
        }
        closeCompleteWindow();
        return;
    }
    if (timedOut) {
        fail(task_messages::kChannelsShortAtWindowEnd);
        return;
    }
    trimPreTriggerBuffer();
}

void TaskRecorder::closeCompleteWindow() {
    if (!receivedSamples_) {
        fail(task_messages::kNoSamplesInWindow);
        return;
    }
    writer_.stop();
    state_ = TaskState::Finalizing;
}

} // namespace tovrin
