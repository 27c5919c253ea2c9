// Which workspace is shown, and where a selection made in a channel table or
// the device tree goes: on the replay page to the replay channel, elsewhere
// through the selection guard to the controller.
#include "desktop/window/main_window.h"

#include "desktop/panels/calibration_panel.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/calibration_page.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/properties_dock.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/status_dock.h"
#include "desktop/window/window_toolbar.h"

#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

#include <algorithm>

namespace tovrin::desktop {

namespace {

void setVisibleIfChanged(QWidget* widget, bool visible) {
    if (widget != nullptr && widget->isVisibleTo(widget->parentWidget()) != visible) {
        widget->setVisible(visible);
    }
}

} // namespace

void MainWindow::showTabPage(int tab) {
    const int page = pageOfTab(tab);
    if (page >= 0 && parts_.workspaces != nullptr) {
        parts_.workspaces->setCurrentIndex(page);
    }
}

void MainWindow::workspacePageChanged(int page) {
    const bool replay = page == kReplayPage;
    resetStatusModel();
    if (!replay) {
        moveSelectionOffDeviceCalculated();
    }
    if (parts_.statusDock != nullptr) {
        parts_.statusDock->exportCsv()->setVisible(replay);
        if (!replay && parts_.configurationPage != nullptr) {
            parts_.statusDock->statusModel()->updateValues(parts_.configurationPage->configModel()->readings(), false);
        }
    }
    rebuildDeviceTree();
    if (parts_.toolbar != nullptr) {
        const WindowToolbar& toolbar = *parts_.toolbar;
        setVisibleIfChanged(toolbar.tareReading(), !replay);
        setVisibleIfChanged(toolbar.grossReading(), !replay);
        setVisibleIfChanged(toolbar.measurementDisplayActions(), page == kLivePage);
        setVisibleIfChanged(toolbar.replayDisplayActions(), replay);
        setVisibleIfChanged(toolbar.displayRow(), page == kLivePage || replay);
    }
    rebuildChannelConfigTable();
    if (page == kCalibrationPage) {
        selectCalibrationMethodTab();
        refresh();
        return;
    }
    refresh();
    if (replay && parts_.replayWorkspace != nullptr) {
        parts_.replayWorkspace->showRecordSnapshot();
    }
}

// A device-calculated channel is listed on the replay page only: leaving it,
// the selection moves to a visible channel of the same instrument.
void MainWindow::moveSelectionOffDeviceCalculated() {
    const ChannelDescriptor* selected = controller_->selectedChannel();
    if (selected == nullptr || !selected->deviceCalculated) {
        return;
    }
    const std::vector<ChannelDescriptor>& visible = controller_->visibleChannels();
    const auto sameDevice = std::find_if(visible.begin(), visible.end(), [selected](const ChannelDescriptor& channel) {
        return !channel.calculated && channel.deviceId == selected->deviceId;
    });
    if (sameDevice != visible.end()) {
        controller_->selectChannel(sameDevice->id);
    }
}

void MainWindow::tableCurrentRowChanged(QTableView* view, const QModelIndex& current,
                                        const QModelIndex& /*previous*/) {
    if (!current.isValid()) {
        return;
    }
    const bool statusTable = parts_.statusDock != nullptr && view == parts_.statusDock->valuesTable();
    chooseChannel(current.data(ChannelModel::ChannelIdRole).toString().toStdString(), statusTable);
}

void MainWindow::chooseChannel(const std::string& channelId, bool replayCapable) {
    if (replayCapable && state_.page == kReplayPage) {
        if (parts_.replayWorkspace != nullptr) {
            parts_.replayWorkspace->selectReplayChannel(channelId);
        }
        return;
    }
    selectChannelGuarded(channelId);
}

void MainWindow::showDeviceSummary(const QString& deviceLabel) {
    if (parts_.properties != nullptr) {
        parts_.properties->setChannelProperties(
            deviceSummaryText(deviceLabel, controller_->realDevices(), controller_->deviceDescription()));
    }
}

} // namespace tovrin::desktop
