#pragma once

// On a window too small for every part of the central area at its minimum
// height, the main window would cut the central area off at the bottom, and
// the plots would lose their time axis below the window's edge. The keeper
// lowers the plot decks' minimum by what the central area lacks instead,
// down to the decks' smallest readable height, and gives the height back to
// them as the window grows. Larger windows never reach it: the status dock
// gives way first, as the decks' readable minimum makes it.

#include <QObject>

#include <vector>

class QWidget;

namespace tovrin::desktop {

class LayoutGeometryObserver;
class PlotDeck;

class PlotRoomKeeper : public QObject {
    Q_OBJECT

public:
    PlotRoomKeeper(QWidget* central, std::vector<PlotDeck*> decks);
    ~PlotRoomKeeper() override;

    // Moves each deck's minimum by the central area's shortfall (or spare
    // height) against its minimum size.
    void fit();

private:
    QWidget* central_;
    std::vector<PlotDeck*> decks_;
    LayoutGeometryObserver* observer_;
};

} // namespace tovrin::desktop
