#pragma once

// The recordings of one acquisition task. The engine keeps one recorder per
// task, each with a recording writer of its own, and hands it every block its
// worker processes while the task is active. A timed start records one window
// of the acquisition time base [start, end) into a file named
// "<prefix>-<n>.tov". A triggered start waits for its start conditions,
// keeping the recent blocks for the time before a trigger, and writes one
// numbered file around each trigger. The recorder has no thread and no lock:
// every call comes under the engine's mutex.

#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "core/sample_block.h"
#include "core/steady_clock.h"
#include "engine/task_recorder_buffers.h"
#include "engine/task_recorder_types.h"
#include "engine/trigger_channel_index.h"
#include "engine/trigger_condition.h"
#include "engine/trigger_expression.h"
#include "engine/trigger_settings.h"
#include "engine/utc_clock.h"

#include <optional>
#include <utility>
#include <string>
#include <string_view>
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
    void startTimed(TaskRecordingSettings settings, const ChannelTable& channelTable,
                    double durationSeconds, bool limited, double startTime);

    // Validates the trigger settings, prepares the task and arms it. Refusals
    // throw invalid_argument with their message (the busy refusal of any start
    // stays a logic_error) and leave the recorder as it was, except a
    // pre-trigger time the buffer cannot hold, which also fails the task.
    void startTriggered(TaskRecordingSettings settings, TriggerSettings trigger,
                        const ChannelTable& channelTable);

    // Whether the engine must hand this task the samples of the channel: an
    // active trigger task with a start or end condition on it.
    bool watchesChannel(std::string_view channelId) const;

    // One sample of a condition channel, in the order the worker produces
    // them and before the block itself is ingested. `usable`: finite, not over
    // range, from a block not flagged invalid; `afterGap`: the sample follows
    // a discontinuity. Before a trigger it feeds the start conditions, after
    // it the end conditions.
    void evaluateTrigger(std::string_view channelId, bool usable, bool afterGap, double value, double time);
    // The samples of one block of the channel: exactly evaluateTrigger for
    // each in turn, with the channel's conditions looked up once.
    void evaluateTriggerRun(std::string_view channelId, const ConditionSampleRun& samples);

    // New metadata for the next file of a waiting trigger task; false, with
    // nothing changed, in any other state or for an empty text.
    bool replaceMetadata(std::string metadataJson);

    bool isActive();
    TaskStatus status();

    // One processed block. `pairedVoltageCompanion`: the engine verified it as
    // the "/voltage" block of the raw block before it.
    void ingestBlock(const SampleBlockPtr& block, bool pairedVoltageCompanion);

    // The time-driven step, once per worker iteration: opening the file of a
    // pending trigger, completion and timeouts, trimming the pre-trigger buffer.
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
    void prepareTask(TaskRecordingSettings settings, const ChannelTable& channelTable);
    void openRecording(double windowStart, double windowEnd);
    std::string nextFilePath() const;
    // The first sample of the block inside the current file's window.
    std::uint64_t windowFrom(const ChannelBuffer& channel, const SampleBlock& block) const;
    void writeWindowPart(const ChannelBuffer& channel, const SampleBlockPtr& block);
    void noteChannelProgress(ChannelBuffer& channel, const SampleBlock& block, double lastTime);
    bool everyChannelReached(double time) const;
    void closeCompleteWindow();
    // After a file of a trigger task: each condition must be seen not holding
    // before the next trigger.
    void rearm();
    void clearBuffers();
    bool endsAtPassed() const;

    // Trigger detection (task_recorder_trigger.cpp).
    bool evaluatesTriggers() const;
    void evaluateSample(const TriggerChannelIndex::Entry& on, const ConditionSample& sample);
    void evaluateEndConditions(const TriggerChannelIndex::Entry& on, const ConditionSample& sample);
    void trackEndValuesBeforeTrigger(const TriggerChannelIndex::Entry& on, const ConditionSample& sample);
    void disarmChannel(const TriggerChannelIndex::Entry& on);
    void evaluateSingleConditions(const TriggerChannelIndex::Entry& on, const ConditionSample& sample);
    void evaluateCombinedConditions(const TriggerChannelIndex::Entry& on, const ConditionSample& sample);
    void holdCombination(double time);
    void evaluateGroups(double time);
    bool startCombinationHolds() const;
    bool startHistoryReaches(double since) const;
    bool endCombinationHolds() const;
    bool usesSinglePath() const;
    bool mayFire() const;
    // Whether a trigger now would be one lost to the file being closed.
    bool countsMissedTriggers() const;
    // Takes the trigger, or counts it as missed while a file is being closed.
    void fire(double since);

    // Pre-trigger buffer and triggered files (task_recorder_pretrigger.cpp).
    void noteConditionChannel(std::string_view channelId, double lastTime);
    void bufferBlock(ChannelBuffer& channel, const SampleBlockPtr& block);
    void trimPreTriggerBuffer();
    // Opens the file of a pending trigger once the buffer can serve it; the
    // caller trims the buffer afterwards unless a file was opened.
    void pollWaitingForTrigger();
    bool preTriggerCovered(double triggerTime) const;
    bool everyChannelDeliveredUpTo(double time) const;
    void openTriggeredFile();
    void fixWindowFirstSamples(double trigger);
    // Returns false when the step ended (the file was finished).
    bool pollTriggeredRecording();
    void flushBufferedBlocks();
    void writeBufferedBlocks(double limit);
    bool hasEndConditions() const { return !endStates_.empty(); }
    bool endChannelsReached(double time) const;

    RecordingWriter& writer_;
    const SteadyClockPtr clock_;
    const UtcClock utcClock_;

    TaskState state_ = TaskState::Idle;
    std::uint64_t finishedFiles_ = 0;
    std::string currentFile_;
    std::string message_;
    std::optional<RecordingFileError> fileError_;
    std::optional<RecordingWriter::Status> writeFailure_;
    std::uint64_t missedTriggers_ = 0;
    std::string incompleteFile_;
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

    // Samples with windowStart <= t < windowEnd go into the file; a channel's
    // windowFirstIndex, when set, takes the place of windowStart.
    double windowStart_ = 0.0;
    double windowEnd_ = 0.0;
    double completionTimeout_ = 0.0; // seconds of steady time for every channel to reach windowEnd
    SteadyClock::TimePoint completionClockStart_{};
    SteadyClock::TimePoint triggerDetectedAt_{};

    TriggerChannelIndex conditionChannels_; // built with the condition states
    // Start conditions that are satisfied and have samples, kept up to date
    // sample by sample so that "all" and "at least n" need not count them.
    std::size_t holdingStartConditions_ = 0;
    // Reused while writing buffered blocks: each with its channel.
    std::vector<std::pair<BufferedBlock*, const ChannelBuffer*>> writeOrder_;
};

} // namespace tovrin
