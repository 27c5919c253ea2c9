// One plot frame: its grab zones and hover cursors, the pointer handling of
// a move or resize drag (from the frame's edges or from its move handles),
// the lock, and its own rounded painting.
#include "core/translation.h"
#include "desktop/displays/exposed_fill.h"
#include "desktop/displays/plot_canvas.h"
#include "desktop/displays/theme.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <utility>

namespace tovrin::desktop {

namespace {

// The band along each edge that grabs a resize, in pixels.
constexpr int kGrabBand = 7;
constexpr double kCornerRadius = 12.0;
// The square at each corner that its rounding lies in.
constexpr int kCornerBox = static_cast<int>(kCornerRadius) + 2;
constexpr const char* kMoveHandleProperty = "plotMoveHandle";

QString moveHint() {
    return desktop::tr("拖动标题栏移动图框。拖动边缘或角落调整大小，可吸附到边缘、中线或相近尺寸。");
}

} // namespace

PlotCanvasFrame::PlotCanvasFrame(PlotCanvas* canvas) : QGroupBox(canvas), canvas_(canvas) {
    setMinimumSize(PlotCanvas::kMinimumFrameWidth, PlotCanvas::kMinimumFrameHeight);
    setMouseTracking(true);
    setToolTip(moveHint());
}

PlotCanvasFrame::~PlotCanvasFrame() = default;

void PlotCanvasFrame::installMoveHandle(QWidget* widget) {
    widget->setProperty(kMoveHandleProperty, true);
    widget->installEventFilter(this);
    widget->setCursor(locked_ ? Qt::ArrowCursor : Qt::OpenHandCursor);
    widget->setMouseTracking(true);
}

void PlotCanvasFrame::setLocked(bool locked) {
    locked_ = locked;
    setToolTip(locked ? QString() : moveHint());
    if (dragging_) {
        endDrag();
    }
    unsetCursor();
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->property(kMoveHandleProperty).toBool()) {
            child->setCursor(locked ? Qt::ArrowCursor : Qt::OpenHandCursor);
        }
    }
}

int PlotCanvasFrame::edgesAt(QPoint pos) const {
    int edges = 0;
    if (pos.x() < kGrabBand) {
        edges |= Left;
    }
    if (pos.x() >= width() - kGrabBand) {
        edges |= Right;
    }
    if (pos.y() < kGrabBand) {
        edges |= Top;
    }
    if (pos.y() >= height() - kGrabBand) {
        edges |= Bottom;
    }
    return edges;
}

void PlotCanvasFrame::updateHoverCursor(QPoint pos) {
    const int edges = edgesAt(pos);
    const bool left = edges & Left;
    const bool right = edges & Right;
    const bool top = edges & Top;
    const bool bottom = edges & Bottom;
    if ((top && left) || (bottom && right)) {
        setCursor(Qt::SizeFDiagCursor);
    } else if ((top && right) || (bottom && left)) {
        setCursor(Qt::SizeBDiagCursor);
    } else if (left || right) {
        setCursor(Qt::SizeHorCursor);
    } else if (top || bottom) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
}

void PlotCanvasFrame::endDrag() {
    dragging_ = false;
    releaseMouse();
    unsetCursor();
    update();
    canvas_->finishDrag();
}

bool PlotCanvasFrame::handleMouse(QMouseEvent* event, bool fromHandle) {
    if (locked_) {
        return false;
    }
    const QPoint global = event->globalPosition().toPoint();
    const QPoint pos = mapFromGlobal(global);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        if (event->button() != Qt::LeftButton) {
            return false;
        }
        const int edges = edgesAt(pos);
        if (!fromHandle && edges == 0) {
            return false; // the frame's body belongs to its contents
        }
        edges_ = edges;
        moving_ = edges == 0;
        dragging_ = true;
        startGeometry_ = geometry();
        pressGlobal_ = global;
        raise();
        grabMouse();
        if (moving_) {
            setCursor(Qt::ClosedHandCursor);
            update();
        }
        return true;
    }
    case QEvent::MouseMove: {
        if (!dragging_) {
            if (!fromHandle) {
                updateHoverCursor(pos);
            }
            return false;
        }
        const QPoint d = global - pressGlobal_;
        QRect requested = startGeometry_;
        if (moving_) {
            requested.translate(d);
        } else {
            if (edges_ & Left) {
                requested.setLeft(requested.left() + d.x());
            }
            if (edges_ & Top) {
                requested.setTop(requested.top() + d.y());
            }
            if (edges_ & Right) {
                requested.setRight(requested.right() + d.x());
            }
            if (edges_ & Bottom) {
                requested.setBottom(requested.bottom() + d.y());
            }
        }
        canvas_->dragFrame(this, requested.topLeft(), requested.bottomRight(), edges_, moving_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (event->button() != Qt::LeftButton || !dragging_) {
            return false;
        }
        endDrag();
        return true;
    default:
        return false;
    }
}

void PlotCanvasFrame::reportPress(const QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !onPressed) {
        return;
    }
    if (pressReported_ && event->timestamp() == reportedPressTime_) {
        return;
    }
    pressReported_ = true;
    reportedPressTime_ = event->timestamp();
    onPressed();
}

void PlotCanvasFrame::mousePressEvent(QMouseEvent* event) {
    reportPress(event);
    if (handleMouse(event, false)) {
        event->accept();
        return;
    }
    QGroupBox::mousePressEvent(event);
}

void PlotCanvasFrame::mouseMoveEvent(QMouseEvent* event) {
    if (handleMouse(event, false)) {
        event->accept();
        return;
    }
    QGroupBox::mouseMoveEvent(event);
}

void PlotCanvasFrame::mouseReleaseEvent(QMouseEvent* event) {
    if (handleMouse(event, false)) {
        event->accept();
        return;
    }
    QGroupBox::mouseReleaseEvent(event);
}

bool PlotCanvasFrame::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease || type == QEvent::MouseMove) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (type == QEvent::MouseButtonPress) {
            reportPress(mouse);
        }
        if (handleMouse(mouse, true)) {
            mouse->accept();
            return true;
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

// The straight edges and the inside, less a pixel along each edge: where the
// device pixel ratio is not whole an edge covers only part of its pixel.
QRegion PlotCanvasFrame::coveredRegion() const {
    const int w = width();
    const int h = height();
    if (w <= 2 * kCornerBox || h <= 2 * kCornerBox) {
        return {};
    }
    return QRegion(1, kCornerBox, w - 2, h - 2 * kCornerBox) + QRegion(kCornerBox, 1, w - 2 * kCornerBox, h - 2);
}

void PlotCanvasFrame::paintEvent(QPaintEvent* event) {
    const bool dark = isDarkTheme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor fill = dark ? QColor(0x191c22) : QColor(Qt::white);
    painter.setBrush(fill);
    if (dragging_ && moving_) {
        painter.setPen(QPen(dark ? QColor(0xf59e0b) : QColor(0x488ec4), 2));
        painter.drawRoundedRect(QRectF(1, 1, width() - 2, height() - 2), kCornerRadius, kCornerRadius);
        return;
    }
    const QColor border = dark ? QColor(0x2c313c) : QColor(0xe5ebf3);
    painter.setPen(QPen(border, 1));
    const QRectF outline(0.5, 0.5, width() - 1, height() - 1);
    // Where the frame lands on whole device pixels, its straight edges are
    // the border's colour one pixel wide and its inside the fill, as the
    // outline's stroke and fill cover those pixels whole; they are filled
    // plainly, much cheaper than stroking the whole outline. Each rounded
    // corner is drawn as a small rounded rectangle sharing that corner: the
    // same arc and edges there, so the same pixels.
    const QTransform device = painter.deviceTransform();
    const int corner = kCornerBox;
    const int w = width();
    const int h = height();
    const bool whole = device.type() <= QTransform::TxScale && device.m11() == device.m22() &&
                       device.m11() == std::round(device.m11()) && device.dx() == std::round(device.dx()) &&
                       device.dy() == std::round(device.dy());
    if (!whole || w <= 2 * corner || h <= 2 * corner) {
        painter.drawRoundedRect(outline, kCornerRadius, kCornerRadius);
        return;
    }
    // Only what the paint exposes is filled: the plot covers most of the
    // inside and paints it whole, and Qt leaves it out of the exposed region.
    const ColourArea plain[] = {{QRect(corner, 1, w - 2 * corner, h - 2), fill},
                                {QRect(1, corner, corner - 1, h - 2 * corner), fill},
                                {QRect(w - corner, corner, corner - 1, h - 2 * corner), fill},
                                {QRect(corner, 0, w - 2 * corner, 1), border},
                                {QRect(corner, h - 1, w - 2 * corner, 1), border},
                                {QRect(0, corner, 1, h - 2 * corner), border},
                                {QRect(w - 1, corner, 1, h - 2 * corner), border}};
    fillExposed(painter, event->region(), plain);
    const double side = 3.0 * corner;
    const double right = outline.right() - side;
    const double bottom = outline.bottom() - side;
    const QPoint corners[] = {QPoint(0, 0), QPoint(w - corner, 0), QPoint(0, h - corner),
                              QPoint(w - corner, h - corner)};
    for (std::size_t i = 0; i < std::size(corners); ++i) {
        const QPoint at = corners[i];
        const QRectF shape(at.x() == 0 ? outline.left() : right, at.y() == 0 ? outline.top() : bottom, side, side);
        paintCorner(painter, event->region(), i, QRect(at, QSize(corner, corner)), shape);
    }
}

// A rounded rectangle is drawn as its fill, then its outline over it. Each
// drawn over transparency keeps, in each pixel, its colour times the share
// of the pixel it covers; drawn over the background that picture blends as
// the shape itself does, so a kept picture of the fill and one of the
// outline, put down in that order, give the same pixels. (Where a device
// pixel is a logical one, Qt's thin-line stroker blends a few pixels of the
// arc twice; there the kept outline, blended once, may differ by one level.)
// The pictures go down one exposed rectangle at a time: a bottom corner
// reaches under the plot, which Qt leaves out of the exposed region.
void PlotCanvasFrame::paintCorner(QPainter& painter, const QRegion& exposed, std::size_t index, QRect box,
                                  const QRectF& shape) {
    const std::optional<WholePixelTarget> target = wholePixelTarget(painter, box.size());
    if (!target) {
        painter.save();
        painter.setClipRect(box);
        painter.drawRoundedRect(shape, kCornerRadius, kCornerRadius);
        painter.restore();
        return;
    }
    if (!(cornerTarget_ == *target) || cornerBrush_ != painter.brush() || cornerPen_ != painter.pen()) {
        cornerPictures_ = {};
        cornerTarget_ = *target;
        cornerBrush_ = painter.brush();
        cornerPen_ = painter.pen();
    }
    CornerPictures& pictures = cornerPictures_[index];
    if (pictures.fill.isNull()) {
        const auto drawn = [&](const QPen& pen, const QBrush& brush) {
            QImage picture(target->pixels, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(target->devicePixelRatio);
            picture.fill(Qt::transparent);
            QPainter cornerPainter(&picture);
            cornerPainter.setRenderHint(QPainter::Antialiasing, true);
            cornerPainter.translate(-box.topLeft());
            cornerPainter.setPen(pen);
            cornerPainter.setBrush(brush);
            cornerPainter.drawRoundedRect(shape, kCornerRadius, kCornerRadius);
            return picture;
        };
        pictures.fill = drawn(Qt::NoPen, painter.brush());
        pictures.outline = drawn(painter.pen(), Qt::NoBrush);
    }
    paintExposed(painter, exposed, box, [&](const QRect& /*shown*/) {
        painter.drawImage(box.topLeft(), pictures.fill);
        painter.drawImage(box.topLeft(), pictures.outline);
    });
}

} // namespace tovrin::desktop
