#pragma once

// On a window too small for every part of the central area at its minimum
// height, the main window would cut the central area off at the bottom, and
// the plots would lose their axes below the window's edge. The keeper finds
// the central area its room, in this order, and gives it back in reverse as
// the window grows or a part goes:
//   1. the status dock at the bottom gives way, down to its title bar;
//   2. the plot decks lower their minimum, down to their smallest readable
//      height;
//   3. the shown spectrum panels lower their plot's minimum, likewise;
//   4. the window raises its minimum height by what is still lacking, and
//      lowers it again, never below the minimum it was built with.

#include <QObject>

#include <vector>

class QDockWidget;
class QMainWindow;

namespace tovrin::desktop {

class LayoutGeometryObserver;
class PlotDeck;
class SpectrumPanel;

class PlotRoomKeeper : public QObject {
    Q_OBJECT

public:
    PlotRoomKeeper(QMainWindow* window, QDockWidget* statusDock, std::vector<PlotDeck*> decks,
                   std::vector<SpectrumPanel*> spectra);
    ~PlotRoomKeeper() override;

    // Moves the parts by the central area's shortfall (or spare height)
    // against its minimum size.
    void fit();

private:
    // Raises the window's minimum height by what the central area still
    // lacks once everything has given way.
    void windowGrows(int shortfall);
    // Each returns the height it found (or took back), at most wanted.
    int statusDockGivesWay(int wanted);
    int decksLend(int wanted);
    int spectraLend(int wanted);
    int spectraTakeBack(int spare);
    void decksTakeBack(int spare);

    QMainWindow* window_;
    QDockWidget* statusDock_;
    std::vector<PlotDeck*> decks_;
    std::vector<SpectrumPanel*> spectra_;
    int windowFloor_;
    LayoutGeometryObserver* observer_;
};

} // namespace tovrin::desktop
