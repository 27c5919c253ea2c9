#pragma once

// The recordings of one acquisition task. The engine keeps one recorder per
// task, each with a recording writer of its own, and hands it every block its
// worker processes while the task is active. A timed start records one window
// of the acquisition time base [start, end) into a file named
// "<prefix>-<n>.tov". The recorder has no thread and no lock: every call comes
// under the engine's mutex.

#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "core/steady_clock.h"
#include "engine/task_recorder_buffers.h"
#include "engine/task_recorder_types.h"
#include "engine/trigger_condition.h"
#include "engine/trigger_expression.h"
#include "engine/trigger_settings.h"
#include "engine/utc_clock.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovrin {

class RecordingWriter;

class TaskRecorder {
public:
    using CompiledExpression = CompiledTriggerExpression;

    // The writer outlives the recorder (the engine owns both); both clocks
    // are those of the engine.
    TaskRecorder(RecordingWriter& writer, SteadyClockPtr steadyClock, UtcClock utcClock = systemUtcClock());
    TaskRecorder(const TaskRecorder&) = delete;
    TaskRecorder& operator=(const TaskRecorder&) = delete;

    // Prepares the task and opens its file at once for the window from
    // `startTime` (seconds of acquisition time) lasting `durationSeconds`, or
    // open-ended when not `limited`. Refusals (a busy task or writer, a bad
    // duration, folder, prefix, metadata or channel) throw and leave the
    // recorder as it was; when the writer cannot start, the task fails with
    // the writer's text and the error is passed on.
    void startTimed(TaskRecordingSettings settings, const std::vector<ChannelDescriptor>& channelTable,
                    double durationSeconds, bool limited, double startTime);

    // New metadata for the next file of a waiting trigger task; false, with
    // nothing changed, in any other state or for an empty text.
    bool replaceMetadata(std::string metadataJson);

    bool isActive();
    TaskStatus status();

    // One processed block. `pairedVoltageCompanion`: the engine verified it as
    // the "/voltage" block of the raw block before it.
    void ingestBlock(const SampleBlockPtr& block, bool pairedVoltageCompanion);

    // The time-driven step, once per worker iteration: completion and timeouts.
    void poll();

    // Ends an open-ended recording and keeps its file; nothing for a finite window.
    void finish();
    // Ends the task; with a reason it fails with it. A file still being written
    // is left incomplete, one being closed is kept.
    void stop(const std::string& reason);
    void fail(const std::string& reason);

private:
    // Follows the writer while a file is open or closing.
    void refreshState();
    void prepareTask(TaskRecordingSettings settings, const std::vector<ChannelDescriptor>& channelTable);
    void openRecording(double windowStart, double windowEnd);
    std::string nextFilePath() const;
    void writeWindowPart(const SampleBlockPtr& block);
    void noteChannelProgress(ChannelBuffer& channel, const SampleBlock& block, double lastTime);
    bool everyChannelReached(double time) const;
    // After a file of a trigger task: each condition must be seen not holding
    // before the next trigger.
    void rearm();
    void clearBuffers();
    bool endsAtPassed() const;

    RecordingWriter& writer_;
    const SteadyClockPtr clock_;
    const UtcClock utcClock_;

    TaskState state_ = TaskState::Idle;
    std::uint64_t finishedFiles_ = 0;
    std::string currentFile_;
    std::string message_;
    TaskRecordingSettings settings_;

    std::optional<TriggerSettings> trigger_; // trigger tasks only
    std::vector<ConditionState> triggerStates_;
    std::vector<GroupState> triggerGroups_;
    CompiledExpression triggerProgram_;
    std::vector<ConditionState> endStates_;
    std::vector<GroupState> endGroups_;
    CompiledExpression endProgram_;
    TriggerLogic endLogic_ = TriggerLogic::any;
    std::uint32_t endMinMatchCount_ = 1;
    std::unordered_map<std::string, std::optional<double>> endChannelTimes_;

    std::unordered_map<std::string, ChannelBuffer> channels_; // the recorded channels
    std::uint64_t bufferedBytes_ = 0;
    std::uint64_t blockSequence_ = 0;
    bool comboArmed_ = false;
    bool receivedSamples_ = false; // a sample went into the current file
    bool stopRequested_ = false;   // end the task once the closing file is closed
    bool deviceElectricalMetadata_ = false;
    std::optional<double> comboSince_;
    std::optional<double> triggerTime_;
    std::optional<double> endTriggerTime_;
    std::optional<double> endSince_;
    std::optional<double> latestConditionTime_;

    double windowStart_ = 0.0; // samples with windowStart <= t < windowEnd go into the file
    double windowEnd_ = 0.0;
    double completionTimeout_ = 0.0; // seconds of steady time for every channel to reach windowEnd
    SteadyClock::TimePoint completionClockStart_{};
    SteadyClock::TimePoint triggerDetectedAt_{};
};

} // namespace tovrin
