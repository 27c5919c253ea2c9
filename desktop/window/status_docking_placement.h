#pragma once

// Where the channel status dock goes when the user drops it or picks a
// status-panel placement: the record the window applies to its docks.

#include <QRect>

#include <vector>

class QDockWidget;

namespace tovrin::desktop {

// Placement codes: what a drop at a point chooses.
enum class StatusDockPlacementCode : int {
    None = 0,
    FullWidth = 1,      // along the whole bottom edge, under the side docks
    BetweenSideDocks = 2, // at the bottom of the middle column
};

struct StatusDockPlacement {
    struct DockArea {
        QDockWidget* dock = nullptr;
        Qt::DockWidgetArea area = Qt::NoDockWidgetArea;
    };

    bool fullWidth = false;
    // The area the status dock will take, in window coordinates; its height
    // is the dock height to apply.
    QRect targetRect;
    // The widths to give the left and the right side docks; 0 for none.
    int leftReserve = 0;
    int rightReserve = 0;
    // Every other docked and shown dock with its area after the move: a side
    // dock found at the bottom goes to the left (devices) or the right.
    std::vector<DockArea> dockAreas;
};

} // namespace tovrin::desktop
