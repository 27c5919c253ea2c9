// The window's answer to a new channel list and to every controller update.
// Both read the controller once into a WindowTick and hand it to the parts
// in a fixed order: the enable states are settled before the frozen test, so
// that a frozen display still gets correct buttons, and the live views are
// fed last.
#include "desktop/window/main_window.h"

#include "desktop/displays/plot_deck.h"
#include "desktop/panels/acquisition_task_panel.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/calibration_page.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/live_page.h"
#include "desktop/window/status_dock.h"
#include "desktop/window/window_tick_reading.h"
#include "desktop/window/window_toolbar.h"

#include <QPushButton>

namespace tovrin::desktop {

namespace {

// The manual recording's writer states that hold the channel's name.
constexpr int kRecording = 1;
constexpr int kFinishingFile = 2;

} // namespace

void MainWindow::syncChannels() {
    const WindowTick tick = readWindowTick(*controller_, state_, parts_);
    ConfigurationPage& configuration = *parts_.configurationPage;
    configuration.syncChannelModel(tick);
    if (tick.page != kReplayPage) {
        resetStatusModel();
    }
    configuration.pruneDrafts(tick);
    rebuildDeviceTree();
    rebuildChannelConfigTable();
    parts_.livePlotDeck->setPlotChannels(*tick.allChannels, controller_->selectedChannelId());
}

void MainWindow::refresh() {
    WindowTick tick = readWindowTick(*controller_, state_, parts_);
    ConfigurationPage& configuration = *parts_.configurationPage;
    WindowToolbar& toolbar = *parts_.toolbar;
    LivePage& live = *parts_.livePage;

    parts_.statusDock->refreshCurveColours(tick, parts_.livePlotDeck->curveColors());
    updateInspector();
    live.refreshBadge(tick);
    live.refreshTaskHint(tick);
    configuration.acquisitionTaskPanel()->setSettingsPending(tick.pendingSettings);

    toolbar.refreshDeviceControls(tick);
    if (QPushButton* rename = configuration.renameChannel()) {
        rename->setEnabled(tick.recordingState != kRecording && tick.recordingState != kFinishingFile &&
                           !tick.taskActive);
    }
    toolbar.updateDeviceSelector(tick.devices, tick.realDevices, tick.multiSimulation);
    toolbar.refreshAcquisitionActions(tick);

    if (!tick.running && state_.displayFrozen) {
        leaveFrozenDisplay();
        tick.displayFrozen = false;
    }
    toolbar.refreshReadingActions(tick);
    configuration.refreshEditors(tick);
    if (parts_.calibrationPage != nullptr) {
        parts_.calibrationPage->refreshAvailability(tick);
    }
    refreshStatusPanel();
    if (state_.displayFrozen) {
        return;
    }

    if (tick.snapshot != nullptr) {
        configuration.configModel()->updateValues(*tick.snapshot, false);
    }
    parts_.statusDock->refreshValues(tick);
    live.refreshLiveViews(tick);
}

} // namespace tovrin::desktop
