#pragma once

// Non-owning pointers to the parts of the window's widget tree that the
// window itself reaches: set by MainWindow::buildUi, owned through the Qt
// parent chain rooted at the window. A part that is not built is null, and
// every user of a pointer here checks it.

class QDockWidget;
class QLabel;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace tovrin::desktop {

class CalibrationPage;
class ConfigurationPage;
class LivePage;
class NumericDeck;
class PlotDeck;
class ReplayWorkspace;
class StatusDock;
class WindowToolbar;

struct WindowParts {
    // The objects that own the parts of the screen.
    WindowToolbar* toolbar = nullptr;
    ConfigurationPage* configurationPage = nullptr;
    CalibrationPage* calibrationPage = nullptr;
    LivePage* livePage = nullptr;
    StatusDock* statusDock = nullptr;
    ReplayWorkspace* replayWorkspace = nullptr;
    QLabel* sessionStatus = nullptr;

    // The frame: "workspaceTabs", "workspaces" and "layoutLock".
    QTabBar* workspaceTabs = nullptr;
    QStackedWidget* workspaces = nullptr;
    QToolButton* layoutLock = nullptr;

    // The measurement decks, in the order the layout lock reaches them.
    PlotDeck* livePlotDeck = nullptr;
    NumericDeck* liveNumericDeck = nullptr;
    PlotDeck* replayPlotDeck = nullptr;
    NumericDeck* replayNumericDeck = nullptr;

    // The docks whose features follow the layout lock.
    QDockWidget* devicesDock = nullptr;
    QDockWidget* propertiesDock = nullptr;
    QDockWidget* channelStatusDock = nullptr;
};

} // namespace tovrin::desktop
