// The menus: built by the menus object, their actions connected here to the
// window's handlers.
#include "desktop/window/main_window.h"

#include "desktop/window/replay_workspace.h"
#include "desktop/window/window_menus.h"
#include "desktop/window/window_toolbar.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace tovrin::desktop {

// Creates the menus object from the docks, the workspace tabs and the toolbar's settings button,
// then ties its actions to the window's handlers. The pointers are read from parts_ once, so those
// parts must be built before this runs; a missing toolbar just passes a null button. connectMenus
// dereferences menus_, so it has to follow the assignment.
void MainWindow::buildMenus() {
    WindowMenus::Docks docks;
    docks.devices = parts_.devicesDock;
    docks.properties = parts_.propertiesDock;
    docks.status = parts_.channelStatusDock;
    QPushButton* settingsButton = parts_.toolbar != nullptr ? parts_.toolbar->settingsButton() : nullptr;
    menus_ = new WindowMenus(this, parts_.workspaceTabs, docks, settingsButton);
    connectMenus();
}

void MainWindow::connectMenus() {
    const WindowMenus& menus = *menus_;
    // The action clicks the replay page's own button, so both take one path, and a disabled button
    // makes the menu entry do nothing.
    if (parts_.replayWorkspace != nullptr) {
        connect(menus.openRecording(), &QAction::triggered, parts_.replayWorkspace->openRecording(),
                &QPushButton::click);
    }
    connect(menus.openRuntimeLogs(), &QAction::triggered, this, &MainWindow::openRuntimeLogFolder);
    connect(menus.quit(), &QAction::triggered, this, &MainWindow::close);

    connect(menus.dockedWorkbench(), &QAction::triggered, this, [this] { setFocusMode(false); });
    connect(menus.focusMeasurement(), &QAction::triggered, this, [this] { setFocusMode(true); });
    // The position in panelLayouts is the preset number given to applyPanelLayout: 0 stacks the
    // docks, 1 sets them side by side, a higher one tabs them. It is captured by value because the
    // loop variable is gone when the action fires.
    for (int preset = 0; preset < int(menus.panelLayouts().size()); ++preset) {
        connect(menus.panelLayouts()[std::size_t(preset)], &QAction::triggered, this,
                [this, preset] { applyPanelLayout(preset); });
    }
    connect(menus.statusPanelFullWidth(), &QAction::triggered, this, [this] { setStatusPanelFullWidth(true); });
    connect(menus.statusPanelMiddleOnly(), &QAction::triggered, this, [this] { setStatusPanelFullWidth(false); });
    // The docks can be dragged at any time, so the check marks are worked out anew whenever the
    // menu opens.
    connect(menus.panelLayoutMenu(), &QMenu::aboutToShow, this, &MainWindow::syncStatusPanelMenu);
    connect(menus.restoreDefaultLayout(), &QAction::triggered, this, &MainWindow::restoreDefaultLayout);

    connect(menus.themeActionLight(), &QAction::triggered, this, [this] { applyTheme(false, true); });
    connect(menus.themeActionDark(), &QAction::triggered, this, [this] { applyTheme(true, true); });
    connect(menus.languageSettings(), &QAction::triggered, this, &MainWindow::showLanguageDialog);
    connect(menus.aboutSoftware(), &QAction::triggered, this, &MainWindow::showAboutDialog);
    connect(menus.about(), &QAction::triggered, this, &MainWindow::showAboutDialog);
}

} // namespace tovrin::desktop
