// The controller's signals, each connected once, in the order the window
// relies on, with the window as context: every object lives in the interface
// thread, so each handler runs inside the emission. Also the connections
// between the window's parts, or between a part and the window, that the
// widget tree makes; a part's connections within itself are its own.
#include "desktop/window/main_window.h"

#include "desktop/displays/plot_deck.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/acquisition_task_panel.h"
#include "desktop/panels/calibration_panel.h"
#include "desktop/window/calibration_page.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/configuration_page.h"
#include "desktop/window/live_page.h"
#include "desktop/window/nameplate_settings.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/status_dock.h"
#include "desktop/window/theme_switch_button.h"
#include "desktop/window/window_toolbar.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>

namespace tovrin::desktop {

// Runs the window's side of the controller. As the window is the receiver, Qt drops these
// connections when the window is destroyed.
void MainWindow::connectController() {
    Controller* controller = &*controller_;
    connect(controller, &Controller::tedsApplied, this, &MainWindow::onTedsApplied);
    connect(controller, &Controller::channelsChanged, this, &MainWindow::syncChannels);
    connect(controller, &Controller::selectionChanged, this, &MainWindow::onSelectionChanged);
    connect(controller, &Controller::updated, this, &MainWindow::refresh);
    connect(controller, &Controller::frozenSnapshotsReady, this, &MainWindow::showFrozenSnapshots);
    connect(controller, &Controller::replayChanged, this, &MainWindow::onReplayChanged);
    connect(controller, &Controller::replayProgressChanged, this, &MainWindow::updateReplayProgress);
    connect(controller, &Controller::message, this, &MainWindow::showStatusMessage);
}

// TEDS replaced the channel's sensor data: an unsaved nameplate edit of it is
// out of date.
void MainWindow::onTedsApplied(const QString& channelId) {
    // The drafts go first and the table is rebuilt last, so the rebuild no longer finds values
    // that TEDS has replaced. The id is converted because the controller's signal carries a
    // QString while the drafts are looked up by a std::string.
    discardNameplateDrafts(channelId.toStdString());
    // The serial number draft is kept by the calibration panel, apart from the nameplate drafts,
    // so it has to be dropped separately. The page is null until buildPages has made it.
    if (parts_.calibrationPage != nullptr) {
        parts_.calibrationPage->calibrationPanel()->discardSerialDraft();
    }
    rebuildChannelConfigTable();
}

// The configuration table follows each selection change, whichever page is shown. The calibration
// method tab is chosen here only while its page is the current one.
void MainWindow::onSelectionChanged() {
    rebuildChannelConfigTable();
    if (state_.page == kCalibrationPage) {
        selectCalibrationMethodTab();
    }
}

} // namespace tovrin::desktop

namespace tovrin::desktop {

// buildUi calls this right after making the tool bar, before any page exists. The theme is read at
// the click, not at the connection, so each click switches to the other one: with dark in force,
// it calls applyTheme(false, true), which sets the light theme with persist on.
void MainWindow::connectHeader() {
    connect(parts_.toolbar->themeSwitch(), &QPushButton::clicked, this, [this] { applyTheme(!isDarkTheme(), true); });
}

// Also called before the pages are built, so it may use only the tool bar and the controller. Tare
// and gross go straight to the controller; preheating goes through a handler of the window.
void MainWindow::connectActionRows() {
    Controller* controller = &*controller_;
    const WindowToolbar& toolbar = *parts_.toolbar;
    connect(toolbar.tareReading(), &QPushButton::clicked, controller, &Controller::zeroChannel);
    connect(toolbar.grossReading(), &QPushButton::clicked, controller, &Controller::resetZeroOffset);
    connect(toolbar.excitationPreheat(), &QPushButton::clicked, this, &MainWindow::excitationPreheatClicked);
}

// Needs the live and configuration pages, so buildUi calls it after buildPages. Neither pointer is
// checked here.
void MainWindow::connectPages() {
    connect(parts_.livePage, &LivePage::curveColoursChanged, this, &MainWindow::showLiveCurveColours);
    connect(parts_.configurationPage->acquisitionTaskPanel(), &AcquisitionTaskPanel::taskStarted, this,
            &MainWindow::onTaskStarted);
    QTableView* configTable = parts_.configurationPage->configTable();
    // The channel is identified by the id stored under ChannelIdRole, not by the row number, so
    // the handler does not depend on the order of the rows.
    connect(configTable, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        openChannelCalibration(index.data(ChannelModel::ChannelIdRole).toString().toStdString());
    });
}

// Call this once the pages, docks and menus exist, as the parts are used without null checks. It
// must also run before buildUi sets the current page, or that change would not reach the page
// handlers connected here.
void MainWindow::connectLate() {
    const WindowToolbar& toolbar = *parts_.toolbar;
    connect(parts_.workspaceTabs, &QTabBar::currentChanged, this, &MainWindow::showTabPage);
    // Both handlers share one lambda, which fixes their order: pageShown has finished before
    // workspacePageChanged starts.
    connect(parts_.workspaces, &QStackedWidget::currentChanged, this, [this](int page) {
        pageShown(page);
        workspacePageChanged(page);
    });
    // activated is emitted when the user picks an entry, not when code sets the index, so
    // selecting a scenario from code does not run the handler.
    connect(toolbar.scenarioSelect(), &QComboBox::activated, this, &MainWindow::scenarioActivated);
    connect(toolbar.connectVmt620(), &QPushButton::clicked, this, &MainWindow::toggleDeviceConnection);

    // The connection belongs to the selection model the table has now. QTableView::setModel
    // installs a new selection model, so a later call would leave this handler unconnected. The
    // lambda captures table by value because the loop variable ends with its iteration.
    for (QTableView* table : {parts_.configurationPage->configTable(), parts_.statusDock->valuesTable()}) {
        connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                [this, table](const QModelIndex& current, const QModelIndex& previous) {
                    tableCurrentRowChanged(table, current, previous);
                });
    }

    const NameplateSettings& nameplate = *parts_.configurationPage->nameplateSettings();
    // Unlike activated above, currentIndexChanged is also emitted when code changes the index.
    // Filling the form from code therefore reaches nameplateEdited too, unless signals are
    // blocked; the same holds for valueChanged of the editors below.
    connect(nameplate.sensorUnitSelect(), &QComboBox::currentIndexChanged, this, &MainWindow::nameplateEdited);
    connect(nameplate.sensorSensitivityUnit(), &QComboBox::currentIndexChanged, this,
            &MainWindow::sensitivityUnitChanged);
    for (QDoubleSpinBox* editor :
         {nameplate.sensorSensitivityInput(), nameplate.sensorRangeInput(), nameplate.lvdtNameplateZeroVoltage()}) {
        connect(editor, &QDoubleSpinBox::valueChanged, this, &MainWindow::nameplateEdited);
    }
    connect(parts_.configurationPage->applySettings(), &QPushButton::clicked, this,
            &MainWindow::applyPendingSettings);
    connect(parts_.configurationPage->discardSettings(), &QPushButton::clicked, this,
            &MainWindow::discardPendingSettings);
    connect(nameplate.saveNameplateSettings(), &QPushButton::clicked, this, &MainWindow::saveNameplate);
    connect(nameplate.discardNameplateSettings(), &QPushButton::clicked, this, &MainWindow::discardNameplate);
    connect(parts_.calibrationPage->calibrationPanel(), &CalibrationPanel::sensorSerialDraftChanged, this,
            &MainWindow::refresh);

    connect(toolbar.primaryAction(), &QPushButton::clicked, this, &MainWindow::togglePreview);
    connect(toolbar.freezeDisplay(), &QPushButton::clicked, this, &MainWindow::toggleFreeze);
    connect(toolbar.recordAction(), &QPushButton::clicked, this, &MainWindow::toggleRecording);
    connect(parts_.replayWorkspace->openRecording(), &QPushButton::clicked, this, &MainWindow::openRecordingDialog);
    // The button belongs to the status dock but the export to the replay workspace, so the two are
    // joined here without a handler of the window.
    connect(parts_.statusDock->exportCsv(), &QPushButton::clicked, parts_.replayWorkspace,
            &ReplayWorkspace::exportReplayCsv);
    connect(parts_.replayWorkspace, &ReplayWorkspace::statusNotice, this, &MainWindow::showStatusMessage);
    connectSideDocks();
}

} // namespace tovrin::desktop
