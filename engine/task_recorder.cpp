/*
 * Moves a recording task through its states by polling its writer rather than being called back.
 * Queries and stop() first run refreshState(), which turns a failed writer into a failed task and
 * a finished file into either the end of the task or a rearmed trigger. finish() and stop() may
 * only leave a request in stopRequested_ and message_, which refreshState() settles once the file
 * is closed.
 */
#include "engine/task_recorder.h"

#include "engine/device_electrical_metadata.h"
#include "engine/task_recorder_messages.h"
#include "recording/recording_writer.h"

#include <limits>

namespace tovrin {

TaskRecorder::TaskRecorder(RecordingWriter& writer, SteadyClockPtr steadyClock, UtcClock utcClock)
    : writer_(writer), clock_(std::move(steadyClock)), utcClock_(std::move(utcClock)) {}

bool TaskRecorder::isActive() {
    refreshState();
    return isActiveTaskState(state_);
}

TaskStatus TaskRecorder::status() {
    refreshState();
    return TaskStatus{state_,      finishedFiles_, currentFile_, message_, fileError_, writeFailure_, incompleteFile_,
                      missedTriggers_};
}

bool TaskRecorder::endsAtPassed() const {
    return trigger_ && trigger_->endsAt && clock_->now() >= *trigger_->endsAt;
}

void TaskRecorder::refreshState() {
    if (state_ != TaskState::Recording && state_ != TaskState::Finalizing) {
        return;
    }
    const RecordingWriter::Status writer = writer_.status();
    if (writer.state == RecordingWriter::State::Failed) {
        if (writer.systemError != 0) {
            writeFailure_ = writer;
        }
        fail(writer.error);
        return;
    }
    // Finished counts only in Finalizing; both ways out below leave that state, so each file is
    // counted once.
    if (writer.state != RecordingWriter::State::Finished || state_ != TaskState::Finalizing) {
        return;
    }
    ++finishedFiles_;
    // With repeatCount 3, the third finished file gives 3 >= 3 and completes the task; 0 sets no
    // limit.
    const bool repeatsDone =
        trigger_ && trigger_->repeatCount != 0 && finishedFiles_ >= trigger_->repeatCount;
    if (stopRequested_ || !trigger_ || endsAtPassed() || repeatsDone) {
        if (!stopRequested_) {
            state_ = TaskState::Completed;
        } else {
            // A message here is the reason given to stop() while the file was closing, so the task
            // fails although that file is kept.
            state_ = message_.empty() ? TaskState::Stopped : TaskState::Failed;
        }
        clearBuffers();
        return;
    }
    rearm();
}

void TaskRecorder::rearm() {
    comboArmed_ = false;
    comboSince_.reset();
    endTriggerTime_.reset();
    endSince_.reset();
    // Start conditions keep their satisfied value, which holdingStartConditions_ counts; clearing
    // it here alone would put that count out of step.
    for (ConditionState& condition : triggerStates_) {
        condition.armed = false;
        condition.edgeLatched = false;
        condition.satisfiedSince.reset();
    }
    for (GroupState& group : triggerGroups_) {
        group.armed = false;
        group.satisfiedSince.reset();
    }
    for (ConditionState& condition : endStates_) {
        condition.satisfied = false;
        condition.edgeLatched = false;
        condition.lastSampleTime.reset();
    }
    state_ = TaskState::WaitingForTrigger;
}

void TaskRecorder::clearBuffers() {
    for (auto& [id, channel] : channels_) {
        channel.blocks.clear();
    }
    bufferedBytes_ = 0;
}

void TaskRecorder::finish() {
    // An infinite windowEnd_ marks an open-ended recording.
    if (state_ != TaskState::Recording || windowEnd_ != std::numeric_limits<double>::infinity()) {
        return;
    }
    if (!receivedSamples_) {
        fail(task_messages::kNoSamplesInWindow);
        return;
    }
    // A trigger task past its end time completes by itself after this file.
    if (!endsAtPassed()) {
        stopRequested_ = true;
    }
    writer_.stop();
    state_ = TaskState::Finalizing;
}

void TaskRecorder::stop(const std::string& reason) {
    // Counts a file that has just closed first, so a task that thereby completed is not turned
    // into a stopped one.
    refreshState();
    if (!isActiveTaskState(state_)) {
        return;
    }
    if (state_ == TaskState::Finalizing) {
        stopRequested_ = true;
        if (!reason.empty()) {
            message_ = reason;
        }
        return;
    }
    if (!reason.empty()) {
        fail(reason);
        return;
    }
    if (state_ == TaskState::Recording) {
        writer_.fail(task_messages::kStoppedIncomplete);
        incompleteFile_ = currentFile_;
    }
    state_ = TaskState::Stopped;
    clearBuffers();
}

void TaskRecorder::fail(const std::string& reason) {
    // Must be tested before state_ is overwritten, as only an open file is left incomplete.
    if (state_ == TaskState::Recording) {
        writer_.fail(reason);
        incompleteFile_ = currentFile_;
    }
    state_ = TaskState::Failed;
    message_ = reason;
    clearBuffers();
}

bool TaskRecorder::replaceMetadata(std::string metadataJson) {
    if (state_ != TaskState::WaitingForTrigger || metadataJson.empty()) {
        return false;
    }
    // Reads the text before the move below empties it.
    deviceElectricalMetadata_ = metadataHasDeviceElectrical(metadataJson);
    settings_.metadataJson = std::move(metadataJson);
    return true;
}

} // namespace tovrin
