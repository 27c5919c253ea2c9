#pragma once

// The free-arrangement area of the plot deck. Plot frames are children of
// the canvas placed by fractions of its size, so the arrangement survives
// resizing and is stored with the display layout. A frame moves by its move
// handles (the title bar), resizes by its edges and corners, and snaps to the
// canvas edges and centre lines and to the edges, centres and sizes of the
// other frames. Dropping a frame on another frame's place reorders the frames
// along the reading order.
//
//   plot_canvas.cpp          sizes, placement from fractions, animations, drag end,
//                            the background around the frames
//   plot_canvas_drag.cpp     one drag step: reading order, slots, snapping, guides
//   plot_canvas_frame.cpp    the frame: grab zones, pointer, lock, paint
//   plot_canvas_overlays.cpp the alignment guides and the drop placeholder

#include "desktop/displays/whole_pixel_picture.h"

#include <QBrush>
#include <QColor>
#include <QGroupBox>
#include <QImage>
#include <QPen>
#include <QPointer>
#include <QRect>
#include <QRectF>
#include <QRegion>
#include <QWidget>
#include <array>
#include <cstddef>
#include <functional>
#include <vector>

class QMouseEvent;
class QPropertyAnimation;

namespace tovrin::desktop {

class PlotCanvas;

// One plot frame on the canvas.
class PlotCanvasFrame : public QGroupBox {
    Q_OBJECT

public:
    // Bits of the edges a resize drags; a corner sets two.
    enum ResizeEdge { Top = 1, Left = 2, Right = 4, Bottom = 8 };

    explicit PlotCanvasFrame(PlotCanvas* canvas);
    ~PlotCanvasFrame() override;

    // Called on every left press on the frame or one of its move handles,
    // also while the frame is locked.
    std::function<void()> onPressed;

    // Dragging widget (a title bar and its labels) moves the frame.
    void installMoveHandle(QWidget* widget);
    // A locked frame neither moves nor resizes; locking ends a drag.
    void setLocked(bool locked);
    bool isLocked() const { return locked_; }
    bool isDragging() const { return dragging_; }

    // The ResizeEdge bits of the grab zones at pos (frame coordinates).
    int edgesAt(QPoint pos) const;
    // What every paint of the frame covers with opaque pixels (frame
    // coordinates): all but its rounded corners.
    QRegion coveredRegion() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Answers whether the event was consumed.
    bool handleMouse(QMouseEvent* event, bool fromHandle);
    // Tells the owner of a left press once, though an ignored press travels
    // from a handle up through its parents to the frame.
    void reportPress(const QMouseEvent* event);
    void updateHoverCursor(QPoint pos);
    void endDrag();
    // plot_canvas_frame.cpp: one rounded corner in the painter's brush and
    // pen, from kept pictures of its fill and its outline where it lands on
    // whole device pixels.
    void paintCorner(QPainter& painter, const QRegion& exposed, std::size_t index, QRect box,
                     const QRectF& shape);

    PlotCanvas* canvas_;
    bool dragging_ = false;
    bool moving_ = false;
    bool locked_ = false;
    int edges_ = 0;
    QPoint pressGlobal_;
    QRect startGeometry_;
    quint64 reportedPressTime_ = 0;
    bool pressReported_ = false;
    // Each rounded corner's fill and outline, each painted over transparency,
    // for the device, brush and pen in cornerTarget_, cornerBrush_ and
    // cornerPen_.
    struct CornerPictures {
        QImage fill;
        QImage outline;
    };
    std::array<CornerPictures, 4> cornerPictures_;
    WholePixelTarget cornerTarget_;
    QBrush cornerBrush_;
    QPen cornerPen_;
};

// The dashed lines a frame snaps to, over the whole canvas.
class PlotAlignmentGuides : public QWidget {
    Q_OBJECT

public:
    explicit PlotAlignmentGuides(QWidget* canvas);
    ~PlotAlignmentGuides() override;

    // Shows the lines at the given canvas x and y positions; hides itself
    // when there are none.
    void setGuides(std::vector<int> verticalX, std::vector<int> horizontalY);
    const std::vector<int>& verticalGuides() const { return vertical_; }
    const std::vector<int>& horizontalGuides() const { return horizontal_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<int> vertical_;
    std::vector<int> horizontal_;
};

// The placeholder where a reordered frame will land.
class PlotDropSlot : public QWidget {
    Q_OBJECT

public:
    explicit PlotDropSlot(QWidget* canvas);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class PlotCanvas : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumFrameWidth = 300;
    static constexpr int kMinimumFrameHeight = 280;
    static constexpr int kMinimumCanvasWidth = 320;
    static constexpr int kLargestSize = 2400;

    // singleFrame: the deck shows exactly one frame, which then fills the
    // canvas at any height.
    explicit PlotCanvas(bool singleFrame, QWidget* parent = nullptr);
    ~PlotCanvas() override;

    // Called after every finished move or resize; drag steps do not report.
    std::function<void()> onLayoutEdited;

    // A new frame at fractions of the canvas: x and width of its width, y and
    // height of the layout height.
    PlotCanvasFrame* addFrame(double x, double y, double width, double height);
    // The fractions of every frame, in the order they were added.
    std::vector<QRectF> frameRects() const;

    // The height at which every frame's height fraction gives at least 280 px.
    int referenceHeight() const { return referenceHeight_; }
    // max(referenceHeight, canvas height): what y and height fractions refer to.
    int layoutHeight() const;
    // A resize keeps frames at least this high: 280 px, or the canvas height.
    int minimumFrameHeight() const;

    // One step of a drag: the requested corners (bottom-right inclusive), the
    // ResizeEdge bits of a resize, or moving.
    void dragFrame(PlotCanvasFrame* frame, QPoint topLeft, QPoint bottomRight, int edges, bool moving);
    // The end of a drag, on release or when locking ends it.
    void finishDrag();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct CanvasFrameEntry {
        PlotCanvasFrame* frame = nullptr;
        double x = 0.0;
        double y = 0.0;
        double width = 0.0;
        double height = 0.0;
        QPointer<QPropertyAnimation> animation;
        QRect target;
    };
    // Where a frame may snap along one axis.
    struct SnapCandidates {
        std::vector<int> edges;
        std::vector<int> centres;
        std::vector<int> sizes;
        void add(int start, int length);
    };

    // plot_canvas.cpp
    void updateMinimumSize();
    void relayoutFrames();
    void moveFrameTo(CanvasFrameEntry& entry, const QRect& rect, bool animated);
    void stopAnimations();
    std::size_t indexOf(const PlotCanvasFrame* frame) const;
    std::vector<std::size_t> reorderedSlots() const;
    void clearReorder();

    // plot_canvas_drag.cpp
    void updateFrameOrder(PlotCanvasFrame* frame);
    // Answers whether the step ended in slot mode (no snapping then).
    bool reorderStep(std::size_t index, QPoint topLeft);
    SnapCandidates snapCandidates(std::size_t index, bool horizontal, bool fromSlots) const;
    QRect snapMove(QPoint topLeft, QSize size, const SnapCandidates& xs, const SnapCandidates& ys) const;
    QRect snapResize(QPoint topLeft, QPoint bottomRight, int edges, const SnapCandidates& xs,
                     const SnapCandidates& ys) const;
    void showMatchingGuides(const QRect& result, const SnapCandidates& xs, const SnapCandidates& ys,
                            bool moving);

    std::vector<CanvasFrameEntry> frames_;
    PlotAlignmentGuides* guides_ = nullptr;
    PlotDropSlot* dropSlot_ = nullptr;
    PlotCanvasFrame* movingFrame_ = nullptr;
    bool slotActive_ = false;
    std::vector<std::size_t> order_;
    std::vector<QRect> slotRects_;
    std::size_t originSlot_ = 0;
    std::size_t targetSlot_ = 0;
    bool singleFrame_ = false;
    int referenceHeight_ = 1;
};

} // namespace tovrin::desktop
