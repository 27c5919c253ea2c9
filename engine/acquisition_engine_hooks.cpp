#include "engine/acquisition_engine.h"

// The places where the acquisition tasks and the calibration-point capture
// join the worker loop and the display poll. Until those features exist no
// task is registered and no capture can be started, so each place has
// nothing to do; they keep their positions in the loop so that the features
// slot in without moving the loop's steps.

namespace tovrin {

bool AcquisitionEngine::anyTaskFinalizing() const {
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

void AcquisitionEngine::captureSample(double /*raw*/, double /*value*/, bool /*inputOverRange*/, bool /*alarm*/,
                                      std::uint32_t /*flags*/, bool /*indexJump*/) {}

void AcquisitionEngine::checkCaptureDeadline(SteadyClock::TimePoint /*now*/) {}

} // namespace tovrin
