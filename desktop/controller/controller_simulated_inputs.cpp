/*
 * Lets the user set and read back the signal the simulator feeds to the selected channel. Both
 * setters pass the same idle check and turn its exception into a reported error and a false
 * result. The getters need no idle state and return an empty optional when the selected channel is
 * of another kind or no simulator is in use.
 */
#include "desktop/controller/controller.h"

#include "core/translation.h"

#include <stdexcept>

namespace tovrin::desktop {

// The setters reach the simulator through its own atomics and lock while the
// worker reads it, and emit nothing: the next refresh shows the effect.

namespace {

// Tests the pointer first, so a setter may use simulator_ once this returns. Activity is judged by
// the last polled snapshot, not by asking the engine.
void requireSimulatorIdleForInput(const Simulator* simulator, const AcquisitionSnapshot& snapshot) {
    if (!simulator || snapshot.capture.active) {
        throw std::logic_error(trStdString("模拟电压只可在未采点时调整"));
    }
}

} // namespace

bool Controller::setSimulatedVoltage(double volts) {
    try {
        requireSimulatorIdleForInput(simulator_, snapshot_);
        simulator_->setSimulatedVoltage(selectedChannelId_, volts);
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

bool Controller::setSimulatedIepe(double rmsVolts, double frequencyHz) {
    try {
        requireSimulatorIdleForInput(simulator_, snapshot_);
        simulator_->setSimulatedIepe(selectedChannelId_, rmsVolts, frequencyHz);
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

std::optional<double> Controller::simulatedVoltage() const {
    const ChannelDescriptor* channel = selectedChannel();
    if (!channel || !simulator_ || channel->input != InputKind::voltage) {
        return std::nullopt;
    }
    return simulator_->simulatedVoltage(channel->id);
}

std::optional<double> Controller::simulatedIepe() const {
    const ChannelDescriptor* channel = selectedChannel();
    if (!channel || !simulator_ || channel->input != InputKind::iepe) {
        return std::nullopt;
    }
    // No value held for this channel reads as 0.0, which keeps it apart from the empty result for
    // a channel that is not IEPE.
    return simulator_->simulatedIepeRms(channel->id).value_or(0.0);
}

} // namespace tovrin::desktop
