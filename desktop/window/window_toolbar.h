#pragma once

// The window's header and action rows. The brand tool bar at the top holds
// the wordmark, the four workspace tabs and the controls row (layout lock,
// scenario box with its connect button, settings and the theme switch); the
// action rows at the top of the central area hold the acquisition buttons
// and the display-row containers into which the live and replay pages put
// their display buttons. The object builds these widgets and keeps pointers
// to them; the window places them and connects them.
//
//   window_toolbar.cpp          the widgets
//   window_toolbar_refresh.cpp  the toolbar's share of the window's refresh
//   window_toolbar_devices.cpp  the scenario box's rows and a connection attempt
//   window_toolbar_theme.cpp    the header's share of a theme change

#include "desktop/window/window_tick.h"

#include <QObject>

#include <optional>
#include <utility>
#include <vector>

class QComboBox;
class QLabel;
class QMainWindow;
class QPushButton;
class QTabBar;
class QToolBar;
class QToolButton;
class QWidget;

namespace tovrin::desktop {

class DeviceScenarioModel;
class ThemeSwitchButton;
class ToolbarRows;

class WindowToolbar : public QObject {
    Q_OBJECT

public:
    // Builds every widget; the tool bar and the action rows get the window
    // as parent, so the window's style sheet sizes them from the start.
    explicit WindowToolbar(QMainWindow* window);
    ~WindowToolbar() override;

    // For the window's top tool-bar area.
    QToolBar* brandToolbar() const { return brandToolbar_; }
    ToolbarRows* brandHeader() const { return brandHeader_; }
    // For the central root layout, above the workspaces.
    ToolbarRows* actionRows() const { return actionRows_; }

    // Header.
    QLabel* wordmarkLabel() const { return wordmarkLabel_; }
    QTabBar* workspaceTabs() const { return workspaceTabs_; }
    QToolButton* layoutLock() const { return layoutLock_; }
    QComboBox* scenarioSelect() const { return scenarioSelect_; }
    DeviceScenarioModel* scenarioModel() const { return scenarioModel_; }
    QPushButton* connectVmt620() const { return connectVmt620_; }
    QPushButton* settingsButton() const { return settingsButton_; }
    ThemeSwitchButton* themeSwitch() const { return themeSwitch_; }

    // Acquisition actions.
    QPushButton* primaryAction() const { return primaryAction_; }
    QPushButton* recordAction() const { return recordAction_; }
    QPushButton* freezeDisplay() const { return freezeDisplay_; }
    QPushButton* tareReading() const { return tareReading_; }
    QPushButton* grossReading() const { return grossReading_; }
    QPushButton* excitationPreheat() const { return excitationPreheat_; }

    // Display row: the live page's buttons go into measurementDisplayActions,
    // the replay page's into replayDisplayActions. The page-change handler
    // shows the set of the current page.
    QWidget* displayRow() const { return displayRow_; }
    QWidget* measurementDisplayActions() const { return measurementDisplayActions_; }
    QWidget* replayDisplayActions() const { return replayDisplayActions_; }

    // The freeze button's look for the frozen flag, in the current theme.
    void showFrozen(bool frozen);
    // The header's share of a theme change, in this order: the wordmark,
    // the tab glyphs, the switch's slide to dark (true) or light, the
    // settings wrench.
    void applyHeaderTheme(bool dark);

    // The toolbar's share of the window's refresh, run in the refresh's order.
    // The scenario box and its button: usable when idle without pending
    // settings, and never while a connection attempt holds them.
    void refreshDeviceControls(const WindowTick& tick);
    // "primaryAction" and "recordAction": what a click does and whether it may.
    void refreshAcquisitionActions(const WindowTick& tick);
    // "freezeDisplay", "tareReading", "grossReading" and "excitationPreheat",
    // after the window has settled the frozen state.
    void refreshReadingActions(const WindowTick& tick);

    // Rebuilds the scenario box's instrument rows from the controller's
    // device list, keeps the shown instrument selected by its port path and
    // USB serial, and sets the connect button for it. Does nothing while the
    // box's list is open or while a rebuild runs. multiSimulation: the
    // simulator runs several devices, which the simulation row then says.
    void updateDeviceSelector(const std::vector<DeviceListEntry>& devices, bool realDevices, bool multiSimulation);
    // A connection attempt shows the wait cursor and holds the scenario box
    // and its button disabled, repainted at once (the attempt blocks the
    // event loop). Ending it restores the cursor and the enable state the
    // refresh gives the controls.
    void beginConnectionAttempt();
    void endConnectionAttempt();

private:
    QWidget* buildHeaderRow1();
    QWidget* buildHeaderRow2();
    QWidget* buildAcquisitionActions(QWidget* parent);
    QWidget* buildDisplayRow(QWidget* parent);

    QToolBar* brandToolbar_ = nullptr;
    ToolbarRows* brandHeader_ = nullptr;
    ToolbarRows* actionRows_ = nullptr;

    QLabel* wordmarkLabel_ = nullptr;
    QLabel* symbolLabel_ = nullptr;
    QTabBar* workspaceTabs_ = nullptr;
    QToolButton* layoutLock_ = nullptr;
    QComboBox* scenarioSelect_ = nullptr;
    DeviceScenarioModel* scenarioModel_ = nullptr;
    QPushButton* connectVmt620_ = nullptr;
    QPushButton* settingsButton_ = nullptr;
    ThemeSwitchButton* themeSwitch_ = nullptr;

    QPushButton* primaryAction_ = nullptr;
    QPushButton* recordAction_ = nullptr;
    QPushButton* freezeDisplay_ = nullptr;
    QPushButton* tareReading_ = nullptr;
    QPushButton* grossReading_ = nullptr;
    QPushButton* excitationPreheat_ = nullptr;

    QWidget* displayRow_ = nullptr;
    QWidget* measurementDisplayActions_ = nullptr;
    QWidget* replayDisplayActions_ = nullptr;

    bool updatingDeviceSelector_ = false;
    int connectionAttempts_ = 0;       // attempts under way (one at a time in practice)
    bool deviceControlsUsable_ = true; // the refresh's verdict, applied when no attempt runs
    // The freeze button's look as last painted: frozen flag and dark theme.
    std::optional<std::pair<bool, bool>> freezeLook_;
};

} // namespace tovrin::desktop
