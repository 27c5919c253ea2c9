/*
 * Builds the main window's menus once, in the constructor, and keeps the actions and submenus that
 * several menus share. The builders pass their results on through member pointers, so their order
 * matters: the panel-layout menu and the restore action must exist before the view menu, and these
 * and the theme menu before the settings menus. The settings menu, the settings button's pop-up
 * and the context menu are filled by the same helpers, which insert existing objects and create
 * only separators. Only the workspace entries are connected here, straight to the tab bar.
 */
#include "desktop/window/window_menus.h"

#include "core/translation.h"
#include "desktop/displays/theme.h"
#include "desktop/window/workspace_numbering.h"

#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTabBar>

namespace tovrin::desktop {

namespace {

// The owner deletes the action. A menu that is given an existing action does not take it over,
// which is what lets one action stand in several menus. Without an object name the action stays
// unnamed.
QAction* namedAction(QObject* owner, const QString& text, const QString& objectName = {}) {
    auto* action = new QAction(text, owner);
    if (!objectName.isEmpty()) {
        action->setObjectName(objectName);
    }
    return action;
}

// The platform's keys for a standard command. A platform plugin without a
// desktop's key scheme (the offscreen one) has no Quit key; Linux desktops
// use Ctrl+Q, which stands in for it.
QList<QKeySequence> platformKeys(QKeySequence::StandardKey key, const QKeySequence& linuxKey) {
    QList<QKeySequence> keys = QKeySequence::keyBindings(key);
    if (keys.isEmpty()) {
        keys.append(linuxKey);
    }
    return keys;
}

} // namespace

// Being a child of the window, this object and the actions it owns are deleted with it at the
// latest.
WindowMenus::WindowMenus(QMainWindow* window, QTabBar* workspaceTabs, const Docks& docks,
                         QPushButton* settingsButton)
    : QObject(window), docks_(docks) {
    // A dock returns the same toggle action on each call, so the name set here holds in every menu
    // that shows it. The docks need their own object names by now, as the action's name is built
    // from them: a dock named "x" gives "xToggle".
    for (QDockWidget* dock : {docks_.devices, docks_.properties, docks_.status}) {
        if (dock != nullptr) {
            dock->toggleViewAction()->setObjectName(dock->objectName() + QStringLiteral("Toggle"));
        }
    }
    buildFileMenu(window);
    buildWorkspaceMenu(window, workspaceTabs);
    buildPanelLayoutMenu(window);
    // Created between the builders because the view menu, built next, inserts it, as do the
    // settings menus later.
    restoreDefaultLayout_ = namedAction(this, desktop::tr("恢复默认布局"), QStringLiteral("restoreDefaultLayout"));
    buildViewMenu(window);
    buildThemeMenu(window);
    buildSettingsMenus(window, settingsButton);
    about_ = window->menuBar()->addAction(desktop::tr("关于"));
}

WindowMenus::~WindowMenus() = default;

void WindowMenus::buildFileMenu(QMainWindow* window) {
    QMenu* file = window->menuBar()->addMenu(desktop::tr("文件"));
    openRecording_ = namedAction(this, desktop::tr("打开记录"));
    openRecording_->setShortcuts(platformKeys(QKeySequence::Open, QKeySequence(Qt::CTRL | Qt::Key_O)));
    openRuntimeLogs_ = namedAction(this, desktop::tr("打开运行日志文件夹"), QStringLiteral("openRuntimeLogs"));
    quit_ = namedAction(this, desktop::tr("退出"));
    quit_->setShortcuts(platformKeys(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    file->addAction(openRecording_);
    file->addAction(openRuntimeLogs_);
    file->addAction(quit_);
}

void WindowMenus::buildWorkspaceMenu(QMainWindow* window, QTabBar* workspaceTabs) {
    QMenu* workspace = window->menuBar()->addMenu(desktop::tr("工作区"));
    // The menu is already on the bar at this point, so without a tab bar it stays there empty.
    if (workspaceTabs == nullptr) {
        return;
    }
    for (int tab = 0; tab < workspaceTabs->count(); ++tab) {
        // The entry's text and index are taken once: tabs added, renamed or moved later do not
        // change the menu. The object name carries the page that pageOfTab gives for the tab,
        // while triggering uses the tab index itself.
        QAction* action = namedAction(this, workspaceTabs->tabText(tab),
                                      QStringLiteral("workspaceAction_%1").arg(pageOfTab(tab)));
        // With the tab bar as the connection's context, the connection ends when the tab bar is
        // destroyed, so the captured pointer is not used after that.
        connect(action, &QAction::triggered, workspaceTabs, [workspaceTabs, tab] { workspaceTabs->setCurrentIndex(tab); });
        workspace->addAction(action);
    }
}

void WindowMenus::buildPanelLayoutMenu(QMainWindow* window) {
    // Owned by the window rather than by one menu, because the view menu, both settings menus and
    // the context menu all insert this same submenu.
    panelLayoutMenu_ = new QMenu(desktop::tr("面板布局"), window);
    panelLayoutMenu_->setObjectName(QStringLiteral("panelLayoutMenu"));
    const std::array<QString, 3> presets{desktop::tr("右侧上下分格"), desktop::tr("底部左右分格"),
                                         desktop::tr("右侧合并标签（上方）")};
    // The position in the list is both the index into panelLayouts_ and the number in the object
    // name, so reordering the texts changes which preset each action stands for.
    for (std::size_t preset = 0; preset < presets.size(); ++preset) {
        panelLayouts_[preset] = namedAction(this, presets[preset], QStringLiteral("panelLayout_%1").arg(preset));
        panelLayoutMenu_->addAction(panelLayouts_[preset]);
    }
    panelLayoutMenu_->addSeparator();
    statusPanelFullWidth_ =
        namedAction(this, desktop::tr("状态面板：底部横穿三栏"), QStringLiteral("statusPanelFullWidth"));
    statusPanelMiddleOnly_ =
        namedAction(this, desktop::tr("状态面板：中间栏上下分区"), QStringLiteral("statusPanelMiddleOnly"));
    auto* placements = new QActionGroup(window);
    // Checking one placement unchecks the other. Neither is checked here, so the current placement
    // has to be marked from outside.
    placements->setExclusive(true);
    for (QAction* action : {statusPanelFullWidth_, statusPanelMiddleOnly_}) {
        action->setCheckable(true);
        placements->addAction(action);
        panelLayoutMenu_->addAction(action);
    }
}

void WindowMenus::buildViewMenu(QMainWindow* window) {
    QMenu* view = window->menuBar()->addMenu(desktop::tr("视图"));
    dockedWorkbench_ = namedAction(this, desktop::tr("停靠工作台"));
    focusMeasurement_ = namedAction(this, desktop::tr("专注测量"));
    view->addAction(dockedWorkbench_);
    view->addAction(focusMeasurement_);
    for (QDockWidget* dock : {docks_.devices, docks_.properties, docks_.status}) {
        if (dock != nullptr) {
            view->addAction(dock->toggleViewAction());
        }
    }
    view->addMenu(panelLayoutMenu_);
    view->addSeparator();
    view->addAction(restoreDefaultLayout_);
}

void WindowMenus::buildThemeMenu(QMainWindow* window) {
    themeMenu_ = new QMenu(desktop::tr("界面主题"), window);
    themeMenu_->setObjectName(QStringLiteral("themeMenu"));
    auto* themes = new QActionGroup(window);
    themes->setExclusive(true);
    themeActionLight_ = namedAction(this, desktop::tr("常规模式（精测晴蓝）"));
    themeActionDark_ = namedAction(this, desktop::tr("深色模式（工业碳黑）"));
    for (QAction* action : {themeActionLight_, themeActionDark_}) {
        action->setCheckable(true);
        themes->addAction(action);
        themeMenu_->addAction(action);
    }
    // Comes after the loop, since an action must be checkable before it can show a check mark.
    checkTheme(isDarkTheme());
}

void WindowMenus::buildSettingsMenus(QMainWindow* window, QPushButton* settingsButton) {
    languageSettings_ = namedAction(this, desktop::tr("语言…"), QStringLiteral("languageSettingsAction"));
    // Without this role Qt on macOS may move an action into the application menu, judging by its
    // text; NoRole keeps it where it was added.
    languageSettings_->setMenuRole(QAction::NoRole);
    aboutSoftware_ = namedAction(this, desktop::tr("关于本软件…"), QStringLiteral("aboutSoftwareAction"));
    aboutSoftware_->setMenuRole(QAction::NoRole);

    settingsMenu_ = window->menuBar()->addMenu(desktop::tr("设置"));
    settingsMenu_->setObjectName(QStringLiteral("settingsMenu"));
    fillSettingsMenu(settingsMenu_);
    if (settingsButton != nullptr) {
        // The button's menu is a second QMenu owned by the button, since setMenu does not take
        // ownership. It holds the same actions and submenus as the menu-bar one.
        settingsPopup_ = new QMenu(settingsButton);
        settingsPopup_->setObjectName(QStringLiteral("settingsPopup"));
        fillSettingsMenu(settingsPopup_);
        settingsButton->setMenu(settingsPopup_);
    }
}

void WindowMenus::fillSettingsMenu(QMenu* menu) const {
    fillPanelsMenu(menu);
    menu->addSeparator();
    menu->addMenu(themeMenu_);
    menu->addAction(languageSettings_);
    menu->addSeparator();
    menu->addAction(aboutSoftware_);
}

void WindowMenus::fillPanelsMenu(QMenu* menu) const {
    for (QDockWidget* dock : {docks_.devices, docks_.properties, docks_.status}) {
        if (dock != nullptr) {
            menu->addAction(dock->toggleViewAction());
        }
    }
    menu->addSeparator();
    menu->addMenu(panelLayoutMenu_);
    menu->addAction(restoreDefaultLayout_);
}

// Each call makes a new menu. Deleting it leaves the shared actions and the panel-layout submenu
// intact, as they belong to this object, the docks and the window.
QMenu* WindowMenus::createPanelsContextMenu(QWidget* parent) const {
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("panelsContextMenu"));
    fillPanelsMenu(menu);
    return menu;
}

// setChecked emits toggled but not triggered, so marking the theme from code does not run a
// handler connected to triggered.
void WindowMenus::checkTheme(bool dark) const {
    themeActionLight_->setChecked(!dark);
    themeActionDark_->setChecked(dark);
}

} // namespace tovrin::desktop
