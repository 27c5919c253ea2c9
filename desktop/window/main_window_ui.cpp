// The window's widget tree. buildUi creates the objects that own the parts of
// the screen in a fixed order, places them and connects them (the
// connections themselves are in main_window_wiring.cpp):
//   1. the spin-box text margin, for the whole application
//   2. the window's style sheet
//   3. the central root
//   4. the brand tool bar: header, workspace tabs, controls row
//   5. the action rows and the workspace stack
//   6. the pages: configuration, live with the status dock, replay,
//      calibration (inserted at index 1), then the status dock's helpers;
//      the devices dock (left) and the properties dock (right)
//      with their width handles
//   7. the status-bar label (the bar itself, which shortens long notices, is
//      set first)
//   8. the menus: 文件, 工作区, 视图, 设置 with the settings button's pop-up, 关于
//   9. the late connections, once every part exists
//  10. the page of the current tab, which runs the page-change handler once
#include "desktop/window/main_window.h"

#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/window/calibration_page.h"
#include "desktop/window/configuration_page.h"
#include "desktop/displays/elided_line.h"
#include "desktop/window/live_page.h"
#include "desktop/window/notice_status_bar.h"
#include "desktop/window/page_scroll_area.h"
#include "desktop/window/plot_room_keeper.h"
#include "desktop/window/replay_window_link.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/frequency_split.h"
#include "desktop/window/spin_editor_spacing.h"
#include "desktop/window/status_dock.h"
#include "desktop/window/toolbar_rows.h"
#include "desktop/window/window_toolbar.h"
#include "desktop/window/workspace_stack.h"

#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {


} // namespace

void MainWindow::buildUi() {
    qApp->installEventFilter(new SpinEditorSpacing(this));
    setStyleSheet(mainWindowStyleSheet(darkThemeActive() ? Theme::Dark : Theme::Light));
    // Before any part asks for the status bar, which would make a plain one.
    auto* noticeBar = new NoticeStatusBar(statusClock_);
    setStatusBar(noticeBar);
    installEventFilter(noticeBar);

    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("centralRoot"));
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(16, 16, 16, 0);
    rootLayout->setSpacing(12);
    setCentralWidget(root);

    parts_.toolbar = new WindowToolbar(this);
    parts_.workspaceTabs = parts_.toolbar->workspaceTabs();
    parts_.layoutLock = parts_.toolbar->layoutLock();
    addToolBar(Qt::TopToolBarArea, parts_.toolbar->brandToolbar());
    connectHeader();

    connectActionRows();
    rootLayout->addWidget(parts_.toolbar->actionRows(), 0);
    auto* workspaces = new WorkspaceStack;
    parts_.workspaces = workspaces;
    rootLayout->addWidget(workspaces, 1);

    buildPages(workspaces);
    connectPages();
    buildSideDocks();

    parts_.sessionStatus = new QLabel;
    parts_.sessionStatus->setObjectName(QStringLiteral("sessionStatus"));
    statusBar()->addWidget(parts_.sessionStatus, 1);
    // The line of facts is longest where the window is narrowest: beside
    // several devices, in English, at the least width.
    sessionStatusLine_ = new ElidedLine(parts_.sessionStatus);
    buildMenus();

    connectLate();
    workspaces->setCurrentIndex(pageOfTab(parts_.workspaceTabs->currentIndex()));
}

void MainWindow::buildPages(QStackedWidget* workspaces) {
    Controller& controller = *controller_;
    parts_.configurationPage =
        new ConfigurationPage(controller, this, [this](const QString& text) { showStatusMessage(text); });
    // Scrolls where the window is short, as the measurement pages do, rather
    // than take the height the user gave the status dock.
    auto* configurationPageArea =
        new PageScrollArea(parts_.configurationPage, QStringLiteral("configurationPageScrollArea"));
    workspaces->addWidget(configurationPageArea);

    parts_.livePage = new LivePage(controller, parts_.toolbar->measurementDisplayActions());
    parts_.livePlotDeck = parts_.livePage->livePlotDeck();
    parts_.liveNumericDeck = parts_.livePage->liveNumericDeck();
    auto* livePageArea = new PageScrollArea(parts_.livePage, QStringLiteral("livePageScrollArea"));
    workspaces->addWidget(livePageArea);

    parts_.statusDock = new StatusDock(this);
    parts_.channelStatusDock = parts_.statusDock;
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, parts_.statusDock);
    resizeDocks({parts_.statusDock}, {PlotRoomKeeper::kStatusDockHeight}, Qt::Vertical);

    parts_.replayWorkspace =
        new ReplayWorkspace(controller, parts_.toolbar->replayDisplayActions(), makeReplayWindowLink());
    parts_.replayPlotDeck = parts_.replayWorkspace->replayPlotDeck();
    parts_.replayNumericDeck = parts_.replayWorkspace->replayNumericDeck();
    auto* replayPageArea = new PageScrollArea(parts_.replayWorkspace, QStringLiteral("replayPageScrollArea"));
    workspaces->addWidget(replayPageArea);

    parts_.calibrationPage =
        new CalibrationPage(controller, parts_.configurationPage->nameplateSettings(), this);
    workspaces->insertWidget(kCalibrationPage, parts_.calibrationPage);
    attachConfigurationPage();

    StatusDockSurroundings surroundings;
    surroundings.window = this;
    surroundings.workspaces = workspaces;
    surroundings.livePlots = plotScrollArea(*parts_.livePlotDeck);
    surroundings.liveSpectrum = parts_.livePage->liveSpectrumPanel();
    surroundings.replayPlots = plotScrollArea(*parts_.replayPlotDeck);
    surroundings.replaySpectrum = parts_.replayWorkspace->replaySpectrumPanel();
    surroundings.calibration = parts_.calibrationPage;
    surroundings.windowState = &state_;
    parts_.statusDock->attachGeometryHelpers(surroundings);
    plotRoomKeeper_ = new PlotRoomKeeper(this, parts_.statusDock, parts_.statusDock->resizeHandle(),
                       {parts_.livePlotDeck, parts_.replayPlotDeck},
                       {parts_.livePage->liveSpectrumPanel(), parts_.replayWorkspace->replaySpectrumPanel()},
                       {configurationPageArea, livePageArea, replayPageArea});
}

} // namespace tovrin::desktop
