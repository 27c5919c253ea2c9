/*
 * Replaces the current engine with one running on simulated devices, then rebuilds the controller
 * state that depends on it: nameplates, processing, channel settings, stored bridge calibrations,
 * selection and snapshot. The signals go out last, once all of that agrees. It serves user
 * switches as well as the wake handling, which falls back to a simulated device before
 * reconnecting.
 */
#include "desktop/controller/controller.h"

#include "core/translation.h"

namespace tovrin::desktop {

bool Controller::useSimulatedDevices(bool multi) {
    // Without an engine there is nothing to stop, so a first call passes.
    if (engine_ && !isIdle()) {
        emit message(desktop::tr("请先停止采集并等待记录结束"));
        return false;
    }
    try {
        if (realDevices_) {
            forgetConnectedDevices();
            // Logged while realDevices_ and deviceDescription_ still describe the instrument;
            // after the assignments below the line would carry the simulator's label.
            logSessionEvent("device_disconnected");
        }
        SimulatedDevices devices = services_.simulatedDevices(multi);
        // Taken before ownership moves into the engine, which keeps the source alive from then on.
        DataSource* source = devices.source.get();
        auto engine = std::make_unique<AcquisitionEngine>(std::move(devices.source), devices.clock, UtcClock{},
                                                          services_.recordingWrite);
        // The old engine, and with it any instrument source, goes here.
        engine_ = std::move(engine);
        settledSnapshots_.reset();
        source_ = source;
        simulator_ = devices.simulator;

        for (const ChannelDescriptor& channel : engine_->channels()) {
            if (channel.input == InputKind::bridge) {
                restoreSimulatedBridgeNameplate(channel);
            } else if ((channel.input == InputKind::iepe || channel.input == InputKind::voltage) &&
                       !channel.calculated) {
                restoreVoltageSensorNameplate(channel);
            }
        }
        loadChannelProcessing();

        multiDevice_ = multi;
        realDevices_ = false;
        clearDeviceConnectionState();
        maxCalibrationPoints_ = 11;
        deviceDescription_.clear();
        rawCodeBasis_.clear();

        loadChannelSettings();
        // A copy, so the loop does not depend on channels_ staying unchanged while calibrations
        // are applied.
        const std::vector<ChannelDescriptor> listed = channels_;
        for (const ChannelDescriptor& channel : listed) {
            if (channel.input == InputKind::bridge && !channel.calculated) {
                // The stored calibration is applied to the selected channel, so each bridge is
                // selected in turn; the first listed channel becomes the real selection
                // afterwards.
                selectedChannelId_ = channel.id;
                applyStoredCalibration(false);
            }
        }
        loadChannelSettings();
        selectedChannelId_ = channels_.empty() ? std::string() : channels_.front().id;
        dropSavedCalibrationView();

        snapshot_ = pollEngine();
        emit channelsChanged();
        emit selectionChanged();
        emit updated();
        return true;
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
}

} // namespace tovrin::desktop
