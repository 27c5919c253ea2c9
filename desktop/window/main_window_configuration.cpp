// The channel configuration table and its drafts: the configuration page
// owns them; the window lends the page what it reaches outside itself.
#include "desktop/window/main_window.h"

#include "desktop/displays/plot_deck.h"
#include "desktop/panels/acquisition_task_panel.h"
#include "desktop/panels/calibration_access.h"
#include "desktop/panels/channel_row_selection.h"
#include "desktop/window/calibration_page.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/pending_settings_way.h"
#include "desktop/window/status_dock.h"
#include "desktop/window/window_toolbar.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabBar>

namespace tovrin::desktop {

// Ties the configuration page to the rest of the window, then passes later requests straight on to
// it. The hooks capture the window and look up the plot deck, the status dock and the tab bar at
// each call, so a part that is missing then is skipped. The calibration access is decided once,
// here, so the calibration page has to exist before this runs or the configuration page receives
// null. The configuration page, its task panel and the toolbar are used without a check and must
// be there already, while the forwarding methods below do nothing when there is no page.
void MainWindow::attachConfigurationPage() {
    ConfigurationPage::WindowHooks hooks;
    hooks.currentPage = [this] { return state_.page; };
    hooks.showSelectedChannel = [this](const std::string& channelId) {
        if (parts_.livePlotDeck != nullptr) {
            parts_.livePlotDeck->setSelectedChannel(channelId);
        }
    };
    hooks.showStatusRow = [this](const std::string& channelId) {
        // On the replay page the status table lists the recording's
        // channels and follows the replay selection instead.
        if (parts_.statusDock != nullptr && state_.page != kReplayPage) {
            showChannelRow(parts_.statusDock->valuesTable(), parts_.statusDock->statusModel(), channelId);
        }
    };
    hooks.syncDeviceTreeSelection = [this] { syncDeviceTreeSelection(); };
    hooks.writeChannelProperties = [this] { writeChannelProperties(); };
    hooks.writeEditedChannelProperties = [this] { writeEditedChannelProperties(); };
    hooks.refresh = [this] { refresh(); };
    hooks.showCalibrationTab = [this] {
        if (parts_.workspaceTabs != nullptr) {
            // The tab bar is indexed by tab, not by workspace, so the workspace number goes
            // through tabOfWorkspace first.
            parts_.workspaceTabs->setCurrentIndex(tabOfWorkspace(static_cast<int>(Workspace::Calibration)));
        }
    };
    std::unique_ptr<CalibrationAccess> calibration;
    if (parts_.calibrationPage != nullptr) {
        calibration = std::make_unique<CalibrationPanelAccess>(parts_.calibrationPage->calibrationPanel());
    }
    parts_.configurationPage->attachWindow(std::move(hooks), std::move(calibration));

    // The controls that pending settings hold back lead to them.
    ConfigurationPage* page = parts_.configurationPage;
    // Both callbacks hold the page pointer itself instead of reading parts_, so the page must
    // outlive this object.
    auto* way = new PendingSettingsWay([page] { return page->pendingSettingsReason(); },
                                       [page] { page->showPendingSettings(); }, this);
    const WindowToolbar& toolbar = *parts_.toolbar;
    // The casts give the braced list a single element type; with pointers to different widget
    // classes the loop could not deduce one.
    for (QWidget* control :
         {static_cast<QWidget*>(toolbar.primaryAction()), static_cast<QWidget*>(toolbar.scenarioSelect()),
          static_cast<QWidget*>(toolbar.connectVmt620()), static_cast<QWidget*>(toolbar.excitationPreheat())}) {
        way->watch(control);
    }
    for (const char* name : {"startAcquisitionTask", "startAllAcquisitionTasks"}) {
        // The buttons are found by object name, and findChild returns null when no push button
        // under the panel has that name, so these strings must match the names set on the buttons.
        way->watch(page->acquisitionTaskPanel()->findChild<QPushButton*>(QLatin1String(name)));
    }
}

void MainWindow::rebuildChannelConfigTable() {
    if (parts_.configurationPage != nullptr) {
        parts_.configurationPage->rebuildChannelTable();
    }
}

void MainWindow::discardNameplateDrafts(const std::string& channelId) {
    if (parts_.configurationPage != nullptr) {
        parts_.configurationPage->dropBridgeDraft(channelId);
    }
}

void MainWindow::openChannelCalibration(const std::string& channelId) {
    if (parts_.configurationPage != nullptr) {
        parts_.configurationPage->openChannelCalibration(channelId);
    }
}

void MainWindow::selectChannelGuarded(const std::string& channelId) {
    if (parts_.configurationPage != nullptr) {
        parts_.configurationPage->selectChannelGuarded(channelId);
    }
}

void MainWindow::editChannelNameInTree(QTreeWidgetItem* item) {
    if (parts_.configurationPage != nullptr) {
        parts_.configurationPage->editChannelNameInTree(item);
    }
}

} // namespace tovrin::desktop
