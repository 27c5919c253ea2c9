#pragma once

// What the window reads of the controller once per refresh, handed to each
// part of the screen in the refresh's order. The pointers refer to the
// controller's own state and are valid only during the refresh that made the
// tick; parts copy what they must keep. Parts fill their own share of a
// refresh from it and set a text, style or enable state only when it changed.

#include "core/channel_descriptor.h"
#include "desktop/controller/acquisition_task_definition.h"
#include "desktop/controller/connected_device.h"
#include "desktop/window/workspace_numbering.h"
#include "engine/acquisition_snapshot.h"

#include <vector>

namespace tovrin::desktop {

struct WindowTick {
    const tovrin::AcquisitionSnapshot* snapshot = nullptr;                  // the latest acquisition snapshot
    const std::vector<tovrin::ChannelDescriptor>* allChannels = nullptr;    // every channel (Controller::channels)
    const std::vector<tovrin::ChannelDescriptor>* listedChannels = nullptr; // without device-calculated ones (visibleChannels)
    const tovrin::ChannelDescriptor* selected = nullptr;                    // the selected channel, or none
    const TaskRuntimeStatus* taskSummary = nullptr;                 // the acquisition tasks combined

    bool realDevices = false;  // real instruments rather than the simulator
    bool multiSimulation = false; // the simulator runs several devices
    bool idle = false;         // Controller::isIdle
    bool running = false;      // snapshot->running
    bool taskActive = false;   // any acquisition task runs
    int recordingState = 0;    // manual recording: 0 idle, 1 recording, 2 finishing, 3 finished, 4 failed
    int taskRecorderState = 0; // tasks combined: 0 idle … 6 failed
    int page = kLivePage;      // the current page of "workspaces"
    bool displayFrozen = false;
    bool pendingSettings = false; // input configurations or bridge nameplate drafts wait
    bool calibrationBusy = false; // the calibration panel has a session or capture in progress
    bool darkTheme = false;

    // The header's device controls and the reading actions.
    std::vector<DeviceListEntry> devices; // Controller::deviceList
    bool canZero = false;                 // Controller::canZero
    bool preheatSupported = false;        // Controller::supportsExcitationPreheat
    bool preheatEnabled = false;          // Controller::excitationPreheatEnabled
};

} // namespace tovrin::desktop
