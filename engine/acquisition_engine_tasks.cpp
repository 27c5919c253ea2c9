/*
 * Keeps the named recording tasks in tasks_, each a writer paired with the recorder that feeds it,
 * and starts, stops and queries them. A start checks the engine's state, works out the channel
 * list, finds or creates the entry, starts the recorder and only then stores the list. Helpers and
 * queries that read tasks_ without locking rely on a caller that holds mutex_. Waiting for a
 * writer happens with the mutex released, because the worker takes the same mutex in every
 * iteration.
 */
#include "engine/acquisition_engine.h"
#include "engine/writer_clock.h"
#include "engine/task_status_fold.h"

#include <stdexcept>

namespace tovrin {

namespace {

// One text covers both causes tested together in refuseTaskStart: no running preview, or a
// calibration capture still active.
constexpr const char* kNeedsPreview = "请先启动预览，并退出校准采点，再启动采集任务。";
constexpr const char* kNeedsNoManualRecording = "请先停止手动记录，再启动采集任务。";

} // namespace

// The entry is made on a name's first start and reused by later ones, writer included, until
// removeTask erases it.
AcquisitionEngine::TaskEntry& AcquisitionEngine::taskEntry(const std::string& name) {
    auto found = tasks_.find(name);
    if (found == tasks_.end()) {
        TaskEntry entry;
        entry.writer = std::make_shared<RecordingWriter>(kWriterQueueBytes, writerClock(clock_), recordingWrite_);
        // The recorder is built on the writer itself, not on the pointer: moving the entry into
        // the map leaves the writer at its address.
        entry.recorder = std::make_unique<TaskRecorder>(*entry.writer, clock_, utcClock_);
        found = tasks_.emplace(name, std::move(entry)).first;
    }
    return found->second;
}

// Called before taskEntry, so that a refused start leaves no new entry behind.
void AcquisitionEngine::refuseTaskStart() const {
    if (!running_ || capture_.active) {
        throw std::logic_error(kNeedsPreview);
    }
    if (writerBusy()) {
        throw std::logic_error(kNeedsNoManualRecording);
    }
}

std::vector<std::string> AcquisitionEngine::recordedChannelsOf(const TaskRecordingSettings& settings) const {
    // The recorder takes the device's voltage channel along with each
    // recorded channel that has one.
    std::vector<std::string> recorded = settings.channelIds;
    // Walks the settings' list and not the copy, which push_back may reallocate during the loop.
    for (const std::string& id : settings.channelIds) {
        const ChannelDescriptor* companion = channelById(id + kVoltageChannelSuffix);
        if (companion && companion->deviceCalculated) {
            recorded.push_back(companion->id);
        }
    }
    return recorded;
}

void AcquisitionEngine::startTimedTask(const std::string& name, TaskRecordingSettings settings,
                                       double durationSeconds, bool limited) {
    const std::lock_guard lock(mutex_);
    refuseTaskStart();
    // Seconds into the run: 2,500,000,000 ns after startTime_ gives 2.5. Until the worker has set
    // startTime_, the value is 0.
    const double elapsed =
        started_ ? static_cast<double>(steadyNanoseconds(clock_->now()) - startTime_) / 1e9 : 0.0;
    // Taken before the settings are moved into the recorder.
    std::vector<std::string> recorded = recordedChannelsOf(settings);
    TaskEntry& entry = taskEntry(name);
    entry.recorder->startTimed(std::move(settings), channels_, durationSeconds, limited, elapsed);
    // Stored after the start, so that a start that throws leaves the previous list in place.
    entry.recordedChannels = std::move(recorded);
}

void AcquisitionEngine::startTriggeredTask(const std::string& name, TaskRecordingSettings settings,
                                           TriggerSettings trigger) {
    const std::lock_guard lock(mutex_);
    refuseTaskStart();
    std::vector<std::string> recorded = recordedChannelsOf(settings);
    TaskEntry& entry = taskEntry(name);
    entry.recorder->startTriggered(std::move(settings), std::move(trigger), channels_);
    entry.recordedChannels = std::move(recorded);
}

bool AcquisitionEngine::updateTaskMetadata(const std::string& name, std::string metadataJson) {
    const std::lock_guard lock(mutex_);
    const auto found = tasks_.find(name);
    // An unknown name gives false without reaching a recorder.
    return found != tasks_.end() && found->second.recorder->replaceMetadata(std::move(metadataJson));
}

void AcquisitionEngine::stopAllTasks() {
    const std::lock_guard lock(mutex_);
    stopTasks(std::string());
}

void AcquisitionEngine::stopTask(const std::string& name) {
    const std::lock_guard lock(mutex_);
    if (const auto found = tasks_.find(name); found != tasks_.end()) {
        found->second.recorder->stop(std::string());
    }
}

void AcquisitionEngine::finishAllTasks() {
    const std::lock_guard lock(mutex_);
    for (auto& [name, entry] : tasks_) {
        entry.recorder->finish();
    }
}

void AcquisitionEngine::finishTask(const std::string& name) {
    const std::lock_guard lock(mutex_);
    if (const auto found = tasks_.find(name); found != tasks_.end()) {
        found->second.recorder->finish();
    }
}

void AcquisitionEngine::waitForTask(const std::string& name) {
    std::shared_ptr<RecordingWriter> writer;
    {
        const std::lock_guard lock(mutex_);
        if (const auto found = tasks_.find(name); found != tasks_.end()) {
            // The shared copy keeps the writer alive if removeTask erases the entry during the
            // wait.
            writer = found->second.writer;
        }
    }
    // Outside the mutex: the worker keeps feeding while the file is closed.
    // (Not a join: the worker may start the task's next file meanwhile.)
    if (writer) {
        writer->waitUntilClosed();
    }
}

void AcquisitionEngine::removeTask(const std::string& name) {
    std::shared_ptr<RecordingWriter> writer;
    {
        const std::lock_guard lock(mutex_);
        const auto found = tasks_.find(name);
        if (found == tasks_.end()) {
            return;
        }
        // Stopped under the mutex before the join, which waits without it.
        found->second.recorder->stop(std::string());
        writer = found->second.writer;
    }
    writer->join();
    const std::lock_guard lock(mutex_);
    // Erased by name, since the map may have changed during the join; a name already gone is no
    // error.
    tasks_.erase(name);
}

bool AcquisitionEngine::isChannelInTaskRecording(const std::string& channelId) const {
    // A scale change reaches a formula channel through its inputs, so any
    // recorded formula channel holds every channel while formulas run.
    const bool formulasRun = mathChannels_ && !mathDefinitions_.empty();
    for (const auto& [name, entry] : tasks_) {
        const TaskState state = entry.recorder->status().state;
        // A task that is still finalizing counts as recording.
        if (state != TaskState::Recording && state != TaskState::Finalizing) {
            continue;
        }
        for (const std::string& id : entry.recordedChannels) {
            if (id == channelId) {
                return true;
            }
            if (formulasRun) {
                const ChannelDescriptor* channel = channelById(id);
                // A device-calculated channel is no formula channel, so it matches by its own id
                // only.
                if (channel && channel->calculated && !channel->deviceCalculated) {
                    return true;
                }
            }
        }
    }
    return false;
}

TaskStatus AcquisitionEngine::combinedTaskStatus() const {
    std::vector<std::pair<std::string, TaskStatus>> statuses;
    statuses.reserve(tasks_.size());
    for (const auto& [name, entry] : tasks_) {
        // Each status is paired with its task's name for the combination.
        statuses.emplace_back(name, entry.recorder->status());
    }
    return combineTaskStatuses(statuses);
}

} // namespace tovrin
