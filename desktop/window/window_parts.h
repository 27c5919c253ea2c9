#pragma once

// Non-owning pointers to the parts of the window's widget tree that the
// window itself reaches: set by MainWindow::buildUi, owned through the Qt
// parent chain rooted at the window. A part that is not built is null, and
// every user of a pointer here checks it.

class QDockWidget;
class QStackedWidget;
class QTabBar;
class QToolButton;

namespace tovrin::desktop {

class NumericDeck;
class PlotDeck;

struct WindowParts {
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
