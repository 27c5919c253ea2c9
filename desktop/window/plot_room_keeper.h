#pragma once

// On a window too small for a measurement page at its least height, the
// page would scroll its plots out of view. The keeper finds the page its
// room inside the window, in this order, and gives it back in reverse as
// the window grows or a part goes:
//   1. the status dock at the bottom gives way, down to its title bar,
//      unless the user has dragged it to the height it has;
//   2. the plot decks lower their minimum, down to their smallest readable
//      height;
//   3. the shown spectrum panels lower their plot's minimum, likewise;
//   4. what is still lacking, the page scrolls: the window never grows for
//      it, so it stays within its screen.
// The dock gets back the height it gave as soon as the page has the room.

#include <QObject>

#include <vector>

class QDockWidget;
class QMainWindow;

namespace tovrin::desktop {

class LayoutGeometryObserver;
class PageScrollArea;
class PlotDeck;
class SpectrumPanel;
class StatusDockResizeHandle;

class PlotRoomKeeper : public QObject {
    Q_OBJECT

public:
    // The dock's own height, the one it returns to once it has the room.
    static constexpr int kStatusDockHeight = 200;

    PlotRoomKeeper(QMainWindow* window, QDockWidget* statusDock, StatusDockResizeHandle* statusHandle,
                   std::vector<PlotDeck*> decks, std::vector<SpectrumPanel*> spectra,
                   std::vector<PageScrollArea*> pages);
    ~PlotRoomKeeper() override;

    // Moves the parts by the shown page's shortfall (or spare height)
    // against its least height.
    void fit();

    // The height the user dragged the status dock to, which it keeps; 0
    // while the dock gives way to the pages.
    int heldStatusDockHeight() const { return statusDockHeld_ ? statusDockHeight_ : 0; }
    // Holds the dock at a height the user dragged it to before.
    void holdStatusDockHeight(int height);

private:
    // The shown page's shortfall: positive when it lacks height, negative
    // when it has more than it needs.
    int shortfall() const;
    // Each returns the height it found (or took back), at most wanted.
    int statusDockGivesWay(int wanted);
    int statusDockTakesBack(int spare);
    int decksLend(int wanted);
    int spectraLend(int wanted);
    int spectraTakeBack(int spare);
    int decksTakeBack(int spare);
    bool statusDockAtBottom() const;

    QMainWindow* window_;
    QDockWidget* statusDock_;
    StatusDockResizeHandle* statusHandle_;
    std::vector<PlotDeck*> decks_;
    std::vector<SpectrumPanel*> spectra_;
    std::vector<PageScrollArea*> pages_;
    // The height the dock returns to when there is room: its own, or the
    // one the user last dragged it to.
    int statusDockHeight_ = kStatusDockHeight;
    // Dragged by the user: the dock keeps that height, the page scrolls.
    bool statusDockHeld_ = false;
    // Dragged just now: the dock's height, once laid out, is the one held.
    bool draggedHeightPending_ = false;
    LayoutGeometryObserver* observer_;
};

} // namespace tovrin::desktop
