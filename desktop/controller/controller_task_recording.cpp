// Acquisition tasks: what a task waits for before it records, its automatic
// zeroing, and the start of its engine task.

#include "desktop/controller/controller.h"

#include "core/translation.h"
#include "desktop/controller/task_definition_checks.h"
#include "desktop/controller/task_end_texts.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace tovrin::desktop {

namespace {

// Every channel a task refers to, in order: its recorded channels and, for a
// trigger task, its trigger channel and the channels of its conditions.
std::vector<std::string> referencedChannels(const AcquisitionTaskDefinition& definition) {
    std::vector<std::string> ids = definition.channels;
    if (definition.mode == AcquisitionTaskMode::trigger) {
        // The trigger channel is added even when it is empty, and a channel that is both recorded
        // and used in a condition appears twice. Callers therefore skip empty ids and gather the
        // rest through addOnce.
        ids.push_back(definition.triggerChannel);
        for (const TriggerCondition& condition : definition.triggerConditions) {
            ids.push_back(condition.channel);
        }
        for (const TriggerCondition& condition : definition.endConditions) {
            ids.push_back(condition.channel);
        }
    }
    return ids;
}


// Keeps the order of first insertion, so adding A, B, A gives A, B. The search is linear.
void addOnce(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
        ids.push_back(id);
    }
}

// Zeroing works by changing the offset in a channel's own scale, so calculated channels and
// channels without a valid scale are left out. zeroQueuedChannels asks again just before it
// writes, because the answer can change while the zeroing window runs.
bool isZeroable(const ChannelDescriptor& channel) {
    return !channel.calculated && channel.scale.valid;
}

// Turns the stored definition into the engine's trigger settings. The end time arrives already
// converted to the steady clock, and an empty value means the task has no end time.
TriggerSettings triggerSettingsOf(const AcquisitionTaskDefinition& definition,
                                  std::optional<SteadyClock::TimePoint> endsAt) {
    TriggerSettings trigger;
    trigger.triggerConditions = effectiveTriggerConditions(definition);
    // With no trigger channel named, the first effective condition supplies it. front() needs a
    // non-empty list, so a definition without a trigger channel must yield at least one effective
    // condition.
    trigger.triggerChannel =
        definition.triggerChannel.empty() ? trigger.triggerConditions.front().channel : definition.triggerChannel;
    trigger.condition = definition.condition;
    trigger.threshold = definition.threshold;
    trigger.upperThreshold = definition.upperThreshold;
    trigger.holdSeconds = definition.holdSeconds;
    trigger.preSeconds = definition.preSeconds;
    trigger.postSeconds = definition.postSeconds;
    trigger.repeatCount = definition.repeatCount;
    trigger.endsAt = endsAt;
    // The cast carries the bare number across, so both enums must number their end conditions
    // alike. Reordering one of them alone would silently select another condition.
    trigger.endCondition = static_cast<EndCondition>(definition.endCondition);
    trigger.endThreshold = definition.endThreshold;
    trigger.triggerLogic = definition.triggerLogic;
    trigger.triggerMinMatchCount = definition.triggerMinMatchCount;
    trigger.triggerExpression = definition.triggerExpression;
    trigger.endConditions = definition.endConditions;
    trigger.endLogic = definition.endLogic;
    trigger.endMinMatchCount = definition.endMinMatchCount;
    trigger.endExpression = definition.endExpression;
    trigger.endHoldSeconds = definition.endHoldSeconds;
    trigger.endPostSeconds = definition.endPostSeconds;
    return trigger;
}

} // namespace

// Either starts the recording at once or fills the zeroing queue and moves the task to
// AutoZeroing, where stepAutoZeroingTask takes over. It may end and erase the task when the start
// is refused, so callers must not use its settings afterwards.
void Controller::decideTaskZeroing(const std::string& taskId, bool fromWaiting) {
    AcquisitionTaskSettings& settings = taskSettings_.at(taskId);
    const AcquisitionTaskDefinition& definition = settings.definition;
    // autoZeroDone lasts as long as the task's settings, so a periodic task zeroes before its
    // first recording and later rounds start directly.
    if ((definition.autoZeroChannels.empty() && !definition.autoZeroAll) || settings.autoZeroDone) {
        startTaskRecording(taskId);
        return;
    }
    settings.autoZeroQueue.clear();
    // An explicit channel list takes precedence over autoZeroAll. Reaching this branch with an
    // empty list means autoZeroAll is set, and every candidate then shares the definition's one
    // window length.
    if (definition.autoZeroChannels.empty()) {
        for (const std::string& id : autoZeroCandidateChannels(settings)) {
            settings.autoZeroQueue.push_back(AutoZeroChannel{id, definition.autoZeroSeconds});
        }
    } else {
        std::vector<std::string> queued;
        for (const AutoZeroChannel& entry : definition.autoZeroChannels) {
            const ChannelDescriptor* channel = channels_.find(entry.channelId);
            // Unknown and non-zeroable entries are dropped without a message. Of duplicates the
            // first wins: channel B listed with 2 s and again with 5 s is zeroed over 2 s. A
            // second entry would subtract its mean from the offset again.
            if (channel && isZeroable(*channel) &&
                std::find(queued.begin(), queued.end(), entry.channelId) == queued.end()) {
                queued.push_back(entry.channelId);
                settings.autoZeroQueue.push_back(entry);
            }
        }
    }
    // Nothing is left to zero, so the step counts as done and the recording starts without waiting
    // for a window.
    if (settings.autoZeroQueue.empty()) {
        settings.autoZeroDone = true;
        startTaskRecording(taskId);
        return;
    }
    // The reset names no task and would also clear the figures other tasks rely on, so it needs
    // this to be the sole task. Coming from Stabilising, the caller has already done it, hence the
    // flag.
    if (fromWaiting && taskSettings_.size() == 1) {
        engine_->resetStatistics();
    }
    settings.phase = TaskPhase::AutoZeroing;
    settings.autoZeroTimer.start(taskSteadyNow());
    setTaskStatusText(taskId, desktop::tr("正在自动调零…"));
}

// Returns an empty optional when some channel has no usable value yet; no scale has been touched
// then and the caller tries again on a later tick. Otherwise it tells whether at least one offset
// was changed.
std::optional<bool> Controller::zeroQueuedChannels(const AcquisitionTaskSettings& settings) {
    // Every value is taken before any scale changes: with calculated
    // channels a scale change restarts every channel's statistics.
    std::vector<double> values;
    for (const AutoZeroChannel& entry : settings.autoZeroQueue) {
        const WindowStatistics statistics = engine_->windowStatistics(entry.channelId, entry.seconds);
        if (statistics.count != 0 && std::isfinite(statistics.mean)) {
            values.push_back(statistics.mean);
            continue;
        }
        // Without a finite mean for the window, the channel's latest live value stands in. It must
        // come from a channel with samples, no notice and a finite value, or the whole attempt is
        // put off.
        const auto live = std::find_if(snapshot_.channels.begin(), snapshot_.channels.end(),
                                       [&](const ChannelLiveStatus& s) { return s.id == entry.channelId; });
        if (live == snapshot_.channels.end() || live->samples == 0 || !live->notice.empty() ||
            !std::isfinite(live->lastValue)) {
            return std::nullopt;
        }
        values.push_back(live->lastValue);
    }
    bool zeroed = false;
    // values[i] belongs to autoZeroQueue[i], because the loop above adds exactly one value per
    // entry or returns. Skipping a channel here keeps that pairing intact.
    for (std::size_t i = 0; i < settings.autoZeroQueue.size(); ++i) {
        const ChannelDescriptor* channel = channels_.find(settings.autoZeroQueue[i].channelId);
        if (!channel || !isZeroable(*channel)) {
            continue;
        }
        ChannelScale scale = channel->scale;
        // The mean is taken off the offset already in force rather than replacing it: an offset of
        // 1.0 with a mean of 2.5 becomes -1.5.
        scale.offset -= values[i];
        engine_->setChannelScale(channel->id, scale, std::nullopt, std::nullopt);
        zeroed = true;
    }
    return zeroed;
}

// A task whose very first recording is refused never ran, so it is not
// "interrupted"; a later refusal interrupts it.
void Controller::startTaskRecording(const std::string& taskId) {
    try {
        startEngineTask(taskId);
    } catch (const std::exception& error) {
        if (taskSettings_.at(taskId).recordingStarted) {
            // stepAcquisitionTask catches this and ends the task as interrupted.
            throw;
        }
        // This erases the task's settings, so the return below must come before the lookup that
        // follows the try block.
        finishAcquisitionTask(taskId, notStartedMessage(taskErrorText(error)), true);
        return;
    }
    taskSettings_.at(taskId).recordingStarted = true;
}

// Starts one engine task: the only one of most modes, or one round of a periodic task. The phase
// changes only after the engine has accepted the start, so a throw leaves the earlier phase and
// countFilesAtEnd adds no files for a recording that never began.
void Controller::startEngineTask(const std::string& taskId) {
    AcquisitionTaskSettings& settings = taskSettings_.at(taskId);
    const AcquisitionTaskDefinition& definition = settings.definition;
    checkTaskFolder(definition);
    // Built again for each recording, since zeroing or another scale change may have happened
    // after the task was set up.
    settings.metadataJson = buildTaskRecordingMetadata(settings);

    TaskRecordingSettings recording;
    recording.outputFolder = std::filesystem::path(definition.outputDirectory.toStdString());
    recording.filePrefix = settings.filePrefix.toStdString();
    if (definition.mode == AcquisitionTaskMode::periodic) {
        // Appended piece by piece: GCC 12 misreads a literal plus a string here as an overlapping copy.
        recording.filePrefix.push_back('_');
        // Rounds are numbered from the files already finished: with two finished, the third
        // round's prefix ends in _3. The count must therefore be brought up to date before the
        // next round starts.
        recording.filePrefix.append(std::to_string(taskStatuses_[taskId].finishedFiles + 1));
    }
    recording.metadataJson = settings.metadataJson.toStdString();
    recording.channelIds = definition.channels;

    const bool trigger = definition.mode == AcquisitionTaskMode::trigger;
    if (trigger) {
        std::optional<SteadyClock::TimePoint> endsAt;
        if (definition.endsAt.isValid()) {
            // The wall-clock end becomes a steady-clock moment: with 30 s left, it lies 30000 ms
            // after now. Once the engine has it, a change of the wall clock no longer moves it. An
            // end already past gives a moment before now.
            endsAt = taskSteadyNow() + std::chrono::milliseconds(taskUtcNow().msecsTo(definition.endsAt.toUTC()));
        }
        engine_->startTriggeredTask(taskId, std::move(recording), triggerSettingsOf(definition, endsAt));
        settings.phase = TaskPhase::TriggeredRecording;
    } else {
        // Normal mode ignores a duration even if one is set, and other modes without one are
        // open-ended too; the engine then gets 0.0 with the limit switched off.
        const bool limited = definition.mode != AcquisitionTaskMode::normal && definition.durationSeconds.has_value();
        const double duration = limited ? *definition.durationSeconds : 0.0;
        engine_->startTimedTask(taskId, std::move(recording), duration, limited);
        settings.phase = TaskPhase::TimedRecording;
    }
    retainedRecordingStatus_.reset();
    refreshAcquisition();
    setTaskStatusText(taskId, trigger ? desktop::tr("等待触发，自动休眠已暂停。") : desktop::tr("正在记录…"));
}

// The channels that must deliver samples before the task may go on. Without real devices the list
// is empty, and stepWaitingTask then skips the settling phase.
std::vector<std::string> Controller::taskDependencyChannels(const AcquisitionTaskSettings& settings) const {
    std::vector<std::string> ids;
    if (!realDevices_) {
        return ids;
    }
    bool everything = false;
    for (const std::string& id : referencedChannels(settings.definition)) {
        const ChannelDescriptor* channel = id.empty() ? nullptr : channels_.find(id);
        if (!channel || channel->simulated) {
            continue;
        }
        if (channel->calculated) {
            // The inputs of a calculated channel are not looked up here, so one such channel makes
            // the task wait for every physical channel.
            everything = true;
        } else {
            addOnce(ids, id);
        }
    }
    // The same full list applies when no physical channel was found, for example when the task
    // refers only to simulated ones. Channels already listed keep their place.
    if (everything || ids.empty()) {
        for (const ChannelDescriptor& channel : channels_) {
            if (!channel.simulated && !channel.calculated) {
                addOnce(ids, channel.id);
            }
        }
    }
    return ids;
}

// Unlike taskDependencyChannels, this accepts simulated channels and has no fallback: if nothing
// referenced can be zeroed, the result stays empty and zeroing is skipped. A calculated channel
// brings in every zeroable channel.
std::vector<std::string> Controller::autoZeroCandidateChannels(const AcquisitionTaskSettings& settings) const {
    std::vector<std::string> ids;
    bool everything = false;
    for (const std::string& id : referencedChannels(settings.definition)) {
        const ChannelDescriptor* channel = id.empty() ? nullptr : channels_.find(id);
        if (!channel) {
            continue;
        }
        if (channel->calculated) {
            everything = true;
        } else if (channel->scale.valid) {
            addOnce(ids, id);
        }
    }
    if (everything) {
        for (const ChannelDescriptor& channel : channels_) {
            if (isZeroable(channel)) {
                addOnce(ids, channel.id);
            }
        }
    }
    return ids;
}

// Each channel needs at least two samples in the latest snapshot, and one absent from it is not
// ready. An empty list counts as ready. The snapshot is not refreshed here, so callers do that
// first.
bool Controller::dependencyChannelsReady(const std::vector<std::string>& ids) const {
    return std::all_of(ids.begin(), ids.end(), [&](const std::string& id) {
        const auto live = std::find_if(snapshot_.channels.begin(), snapshot_.channels.end(),
                                       [&](const ChannelLiveStatus& s) { return s.id == id; });
        return live != snapshot_.channels.end() && live->samples > 1;
    });
}

} // namespace tovrin::desktop
