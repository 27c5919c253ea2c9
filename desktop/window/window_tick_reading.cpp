/*
 * Gathers one refresh's inputs from the controller, the window state and two pages into a single
 * WindowTick, copying flags and the device list but only pointing at the larger controller data.
 */
#include "desktop/window/window_tick_reading.h"

#include "desktop/controller/controller.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/calibration_panel.h"
#include "desktop/window/calibration_page.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/window_parts.h"
#include "desktop/window/window_state.h"

namespace tovrin::desktop {

WindowTick readWindowTick(const Controller& controller, const WindowState& state, const WindowParts& parts) {
    // Bound by reference because the tick keeps this address after the function returns; a local
    // copy would leave it dangling.
    const AcquisitionSnapshot& snapshot = controller.snapshot();
    const TaskRuntimeStatus& tasks = controller.taskSummary();
    WindowTick tick;
    tick.snapshot = &snapshot;
    tick.allChannels = &controller.channels();
    tick.listedChannels = &controller.visibleChannels();
    tick.selected = controller.selectedChannel();
    tick.taskSummary = &tasks;

    tick.realDevices = controller.realDevices();
    // Real instruments rule this out: with realDevices true it stays false even when multiDevice()
    // is true.
    tick.multiSimulation = !tick.realDevices && controller.multiDevice();
    tick.idle = controller.isIdle();
    tick.running = snapshot.running;
    tick.taskActive = tasks.running;
    // The toolbar compares this number with its own constants, such as 2 while a file is being
    // finished, so renumbering the states would change which buttons are enabled.
    tick.recordingState = static_cast<int>(snapshot.recording.state);
    tick.taskRecorderState = static_cast<int>(snapshot.task.state);
    tick.page = state.page;
    tick.displayFrozen = state.displayFrozen;
    tick.pendingSettings = parts.configurationPage != nullptr && parts.configurationPage->hasPendingSettings();
    tick.calibrationBusy = parts.calibrationPage != nullptr && parts.calibrationPage->calibrationPanel()->isBusy();
    tick.darkTheme = isDarkTheme();

    tick.devices = controller.deviceList();
    tick.canZero = controller.canZero();
    tick.preheatSupported = controller.supportsExcitationPreheat();
    tick.preheatEnabled = tick.preheatSupported && controller.excitationPreheatEnabled();
    return tick;
}

} // namespace tovrin::desktop
