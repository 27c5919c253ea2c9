#include "engine/acquisition_engine.h"

// The places where the acquisition tasks join the worker loop, the display
// poll, the recording and the configuration. Until the task registry exists
// no task is registered, so each place has nothing to do; they keep their
// positions so that the tasks slot in without moving the callers' steps.

namespace tovrin {

bool AcquisitionEngine::anyTaskFinalizing() const {
    return false;
}

bool AcquisitionEngine::anyTaskActive() const {
    return false;
}

bool AcquisitionEngine::isChannelInTaskRecording(const std::string& /*channelId*/) const {
    return false;
}

bool AcquisitionEngine::anyTaskWatches(const SampleBlock& /*block*/) {
    return false;
}

void AcquisitionEngine::evaluateTriggers(const SampleBlock& /*block*/, bool /*usable*/, bool /*afterGap*/,
                                         double /*value*/, double /*time*/) {}

bool AcquisitionEngine::routeToActiveTasks(const SampleBlockPtr& /*block*/, bool /*verified*/) {
    return false; // no task active: the manual writer takes the block
}

void AcquisitionEngine::pollTasks(SteadyClock::TimePoint /*now*/) {}

void AcquisitionEngine::stopTasks(const std::string& /*message*/) {}

std::vector<std::shared_ptr<RecordingWriter>> AcquisitionEngine::taskWritersLocked() const {
    return {};
}

void AcquisitionEngine::fillTaskStates(AcquisitionSnapshot& /*target*/) const {}

} // namespace tovrin
