#pragma once

// The window's dock title bars and the status dock's two bottom placements.
//
// Every managed dock (the channel status dock first, then the side docks)
// gets a custom title bar "panelTitleBar" with a float and a close button.
// Dragging the status dock by its title bar offers two placements: full
// width along the bottom edge (release within 40 px above the status bar)
// or the bottom of the middle column between the side docks (within 120 px
// and between them). An animated drop preview shows the target in place of
// the framework's own dock rubber band, which is made invisible; the chosen
// placement is handed to a callback after the release has been handled. A
// locked layout swallows presses on the title bars.
//
//   status_docking.cpp            title bars, lock, theme, lifetime
//   status_docking_drag.cpp       the application-wide filter, the drag
//                                 state and the drop preview
//   status_docking_placement.cpp  placement codes and records

#include "desktop/window/status_docking_placement.h"

#include <QEvent>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

class QDockWidget;
class QMainWindow;
class QPropertyAnimation;
class QToolButton;
class QMouseEvent;
class QRubberBand;

namespace tovrin::desktop {

class StatusDockPreview;
class StatusDockTitle;

class StatusDocking : public QObject {
    Q_OBJECT

public:
    using ApplyPlacement = std::function<void(const StatusDockPlacement&)>;

    // What the docking knows of one managed dock.
    struct DockTitleEntry {
        QDockWidget* dock = nullptr;
        StatusDockTitle* titleBar = nullptr;
        QToolButton* floatButton = nullptr;
        QToolButton* closeButton = nullptr;
        // Recorded by captureDockGeometry.
        QRect geometryAtPress; // window coordinates
        Qt::DockWidgetArea areaAtPress = Qt::NoDockWidgetArea;
        bool considered = false; // docked, shown and not the status dock
    };

    // The preview's animation time and its start below the target.
    static constexpr int kPreviewAnimationMs = 140;
    static constexpr int kPreviewDrop = 16;

    // otherDocks: the side docks, each absent one a null pointer. The docks
    // and the window outlive the docking.
    StatusDocking(QObject* parent, QMainWindow* window, QDockWidget* statusDock, ApplyPlacement apply,
                  std::span<QDockWidget* const> otherDocks);
    ~StatusDocking() override;
    StatusDocking(const StatusDocking&) = delete;
    StatusDocking& operator=(const StatusDocking&) = delete;

    // Locking ends a drag, hides the float and close buttons and makes
    // presses on the title bars do nothing.
    void setLayoutLocked(bool locked);
    bool isLayoutLocked() const { return locked_; }

    // Records the areas and geometry of the docks that placementFor reads.
    void captureDockGeometry();
    // The record for FullWidth or BetweenSideDocks, from the captured docks
    // and the window's current size.
    StatusDockPlacement placementFor(StatusDockPlacementCode code) const;
    // The placement a release at a global point chooses.
    StatusDockPlacementCode placementAt(QPoint globalPos) const;

    // Re-applies the title bars' sheets and icons for the current theme.
    void applyTheme();

    const std::vector<DockTitleEntry>& entries() const { return entries_; }
    StatusDockPreview* preview() const;
    // Where the preview is heading, in window coordinates.
    QRect previewTarget() const;
    bool isPressed() const { return pressed_; }
    bool isDragging() const { return dragging_; }
    bool isNativeDragShown() const { return nativeDrag_; }
    // How many deferred preview updates have run: a burst of events
    // schedules one.
    std::uint64_t previewUpdateCount() const { return previewUpdates_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // status_docking.cpp
    void addTitleBar(QDockWidget* dock);
    void applyTitleBarTheme(const DockTitleEntry& entry) const;
    void applyLockToTitleBars();

    // status_docking_drag.cpp
    void rubberBandChanged(QObject* watched, QEvent::Type type);
    void mouseMoved(const QMouseEvent& event, bool clientArea);
    bool titleBarPressed(QObject* watched, const QMouseEvent& event, bool doubleClick);
    void mouseReleased(const QMouseEvent& event);
    void scheduleUpdate();
    void updatePreview();
    void showPreview(const QRect& target);
    void hidePreview();
    void reset();
    QRubberBand* visibleNativeRubberBand() const;

    // status_docking_placement.cpp
    int bottomLimit() const;

    QMainWindow* window_;
    QDockWidget* statusDock_;
    StatusDockTitle* statusTitleBar_ = nullptr;
    QPointer<StatusDockPreview> preview_;
    std::vector<DockTitleEntry> entries_;
    QPointer<QDockWidget> pressedDock_;
    QPropertyAnimation* previewAnimation_ = nullptr;
    ApplyPlacement apply_;
    int windowWidthAtPress_ = 0;
    QPoint pressGlobalPos_;
    QPoint lastGlobalPos_;
    bool pressed_ = false;
    bool dragging_ = false;
    bool locked_ = false;
    bool updatePending_ = false;
    bool nativeDrag_ = false; // the window's own dock rubber band is shown
    std::uint64_t previewUpdates_ = 0;
};

} // namespace tovrin::desktop
