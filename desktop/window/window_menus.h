#pragma once

// The window's menus and every QAction they hold: the menu bar (文件, 工作区,
// 视图, 设置, 关于), the settings button's pop-up "settingsPopup", the theme
// menu "themeMenu" and the panel-layout menu "panelLayoutMenu". The 设置
// menu, the pop-up and the window's context menu show the same action
// objects, so a check mark set through one shows in all. The object builds
// the menus and keeps the actions; the window connects them to its handlers.

#include <QObject>

#include <array>

class QAction;
class QDockWidget;
class QMainWindow;
class QMenu;
class QPushButton;
class QTabBar;

namespace tovrin::desktop {

class WindowMenus : public QObject {
    Q_OBJECT

public:
    struct Docks {
        QDockWidget* devices = nullptr;
        QDockWidget* properties = nullptr;
        QDockWidget* status = nullptr;
    };

    // Fills window's menu bar and gives settingsButton its pop-up. The tab
    // bar's tabs become the 工作区 entries; the docks' toggle actions are
    // named after their docks. Check marks of the theme menu follow the
    // theme current now.
    WindowMenus(QMainWindow* window, QTabBar* workspaceTabs, const Docks& docks, QPushButton* settingsButton);
    ~WindowMenus() override;

    // The toggle actions of the three docks, a separator, the panel-layout
    // menu and 恢复默认布局: the panel entries every settings menu shows.
    void fillPanelsMenu(QMenu* menu) const;
    // The window's context menu "panelsContextMenu" with the panel entries;
    // the caller owns it.
    QMenu* createPanelsContextMenu(QWidget* parent) const;
    // Checks the theme action of dark (true) or light.
    void checkTheme(bool dark) const;

    // 文件
    QAction* openRecording() const { return openRecording_; }
    QAction* openRuntimeLogs() const { return openRuntimeLogs_; }
    QAction* quit() const { return quit_; }
    // 视图
    QAction* dockedWorkbench() const { return dockedWorkbench_; }
    QAction* focusMeasurement() const { return focusMeasurement_; }
    QMenu* panelLayoutMenu() const { return panelLayoutMenu_; }
    // "panelLayout_0" .. "panelLayout_2", the preset of each.
    const std::array<QAction*, 3>& panelLayouts() const { return panelLayouts_; }
    QAction* statusPanelFullWidth() const { return statusPanelFullWidth_; }
    QAction* statusPanelMiddleOnly() const { return statusPanelMiddleOnly_; }
    QAction* restoreDefaultLayout() const { return restoreDefaultLayout_; }
    // 设置
    QMenu* settingsMenu() const { return settingsMenu_; }
    QMenu* settingsPopup() const { return settingsPopup_; }
    QMenu* themeMenu() const { return themeMenu_; }
    QAction* themeActionLight() const { return themeActionLight_; }
    QAction* themeActionDark() const { return themeActionDark_; }
    QAction* languageSettings() const { return languageSettings_; }
    QAction* aboutSoftware() const { return aboutSoftware_; }
    // 关于, the plain action on the menu bar.
    QAction* about() const { return about_; }

private:
    void buildFileMenu(QMainWindow* window);
    void buildWorkspaceMenu(QMainWindow* window, QTabBar* workspaceTabs);
    void buildViewMenu(QMainWindow* window);
    void buildPanelLayoutMenu(QMainWindow* window);
    void buildThemeMenu(QMainWindow* window);
    void buildSettingsMenus(QMainWindow* window, QPushButton* settingsButton);
    void fillSettingsMenu(QMenu* menu) const;

    Docks docks_;
    QAction* openRecording_ = nullptr;
    QAction* openRuntimeLogs_ = nullptr;
    QAction* quit_ = nullptr;
    QAction* dockedWorkbench_ = nullptr;
    QAction* focusMeasurement_ = nullptr;
    QMenu* panelLayoutMenu_ = nullptr;
    std::array<QAction*, 3> panelLayouts_{};
    QAction* statusPanelFullWidth_ = nullptr;
    QAction* statusPanelMiddleOnly_ = nullptr;
    QAction* restoreDefaultLayout_ = nullptr;
    QMenu* settingsMenu_ = nullptr;
    QMenu* settingsPopup_ = nullptr;
    QMenu* themeMenu_ = nullptr;
    QAction* themeActionLight_ = nullptr;
    QAction* themeActionDark_ = nullptr;
    QAction* languageSettings_ = nullptr;
    QAction* aboutSoftware_ = nullptr;
    QAction* about_ = nullptr;
};

} // namespace tovrin::desktop
