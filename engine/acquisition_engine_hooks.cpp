/*
 * Passes the engine's work on to the recorders in tasks_ and gathers their states for the display.
 * For the triggers of a sample block the order is fixed: anyTaskWatches() picks the watchers and
 * sizes the shared arrays, gatherTriggerSample() fills them, and evaluateTriggers() hands them to
 * the watchers.
 */
#include "engine/acquisition_engine.h"
#include "engine/task_status_fold.h"

// The places where the acquisition tasks join the worker loop, the display
// poll, the recording and the configuration. Every call into a task recorder
// comes under the engine mutex.

namespace tovrin {

// While this is true, start() refuses a new run and isIdle() stays false, so a device change is
// refused too.
bool AcquisitionEngine::anyTaskFinalizing() const {
    for (const auto& [name, entry] : tasks_) {
        if (entry.recorder->status().state == TaskState::Finalizing) {
            return true;
        }
    }
    return false;
}

bool AcquisitionEngine::anyTaskActive() const {
    for (const auto& [name, entry] : tasks_) {
        if (entry.recorder->isActive()) {
            return true;
        }
    }
    return false;
}

// The raw pointers in watchers_ belong to entries of tasks_ and hold only while those entries
// exist. Resizing does not clear old values, so the indexes handed to evaluateTriggers() must
// first be written by gatherTriggerSample().
bool AcquisitionEngine::anyTaskWatches(const SampleBlock& block) {
    watchers_.clear();
    for (auto& [name, entry] : tasks_) {
        if (entry.recorder->watchesChannel(block.channelId)) {
            watchers_.push_back(entry.recorder.get());
        }
    }
    if (!watchers_.empty()) {
        const std::size_t n = static_cast<std::size_t>(block.sampleCount());
        triggerSamples_.usable.resize(n);
        triggerSamples_.afterGap.resize(n);
        triggerSamples_.times.resize(n);
        triggerSamples_.values.resize(n);
    }
    return !watchers_.empty();
}

// There is no bounds check: i must be below the sample count of the block last given to
// anyTaskWatches(), and that call must have returned true.
void AcquisitionEngine::gatherTriggerSample(std::uint64_t i, bool usable, bool afterGap, double value, double time) {
    const auto k = static_cast<std::size_t>(i);
    triggerSamples_.usable[k] = usable ? 1 : 0;
    triggerSamples_.afterGap[k] = afterGap ? 1 : 0;
    triggerSamples_.times[k] = time;
    triggerSamples_.values[k] = value;
}

// count may be smaller than the block but not larger than the arrays. run only points into
// triggerSamples_, whose next resize may move the data.
void AcquisitionEngine::evaluateTriggers(const SampleBlock& block, std::uint64_t count) {
    const ConditionSampleRun run{triggerSamples_.usable.data(), triggerSamples_.afterGap.data(),
                                triggerSamples_.times.data(), triggerSamples_.values.data(),
                                static_cast<std::size_t>(count)};
    for (TaskRecorder* watcher : watchers_) {
        watcher->evaluateTriggerRun(block.channelId, run);
    }
}

bool AcquisitionEngine::routeToActiveTasks(const SampleBlockPtr& block, bool verified) {
    bool anyActive = false;
    for (auto& [name, entry] : tasks_) {
        if (entry.recorder->isActive()) {
            entry.recorder->ingestBlock(block, verified);
            anyActive = true;
        }
    }
    return anyActive; // when none is, the manual writer takes the block
}

void AcquisitionEngine::pollTasks(SteadyClock::TimePoint /*now*/) {
    for (auto& [name, entry] : tasks_) {
        entry.recorder->poll();
    }
}

void AcquisitionEngine::stopTasks(const std::string& message) {
    for (auto& [name, entry] : tasks_) {
        entry.recorder->stop(message);
    }
}

// The caller holds mutex_. Shared pointers are returned so that the writers can be joined after
// the mutex is released, even if a task entry goes meanwhile.
std::vector<std::shared_ptr<RecordingWriter>> AcquisitionEngine::taskWritersLocked() const {
    std::vector<std::shared_ptr<RecordingWriter>> writers;
    writers.reserve(tasks_.size());
    for (const auto& [name, entry] : tasks_) {
        writers.push_back(entry.writer);
    }
    return writers;
}

std::vector<std::pair<std::string, std::shared_ptr<RecordingWriter>>>
AcquisitionEngine::fillTaskStates(AcquisitionSnapshot& target) const {
    std::vector<std::pair<std::string, std::shared_ptr<RecordingWriter>>> writers;
    std::vector<std::pair<std::string, TaskStatus>> statuses;
    writers.reserve(tasks_.size());
    statuses.reserve(tasks_.size());
    target.taskStatuses.clear();
    for (const auto& [name, entry] : tasks_) {
        TaskStatus status = entry.recorder->status();
        // Copied here first, because the next line moves status away.
        target.taskStatuses[name] = status;
        statuses.emplace_back(name, std::move(status));
        writers.emplace_back(name, entry.writer);
    }
    target.task = combineTaskStatuses(statuses);
    return writers;
}

} // namespace tovrin
