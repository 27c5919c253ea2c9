// The canvas's sizes, the placement of its frames from their fractions, the
// frames' geometry animations, the end of a drag and the canvas's background.
#include "desktop/displays/plot_canvas.h"

#include "desktop/displays/exposed_fill.h"

#include <QEasingCurve>
#include <QPaintEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QResizeEvent>
#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

constexpr int kAnimationMs = 160;

// Pixels from a fraction times a length, rounded half away from zero. The
// value is clamped first so that odd fractions from a stored layout never
// overflow the conversion.
int roundedPixels(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    return qRound(std::clamp(value, -1e9, 1e9));
}

// The canvas length a frame needs so that fraction × length reaches
// pixels: computed in floating point and capped before converting, so a zero
// or tiny fraction gives the cap.
int neededLength(double pixels, double fraction) {
    const double need = std::ceil(pixels / fraction);
    if (!(need < PlotCanvas::kLargestSize)) {
        return PlotCanvas::kLargestSize;
    }
    return static_cast<int>(std::max(need, 1.0));
}

} // namespace

PlotCanvas::PlotCanvas(bool singleFrame, QWidget* parent) : QWidget(parent), singleFrame_(singleFrame) {
    guides_ = new PlotAlignmentGuides(this);
    dropSlot_ = new PlotDropSlot(this);
    setObjectName(QStringLiteral("plotCanvas"));
    // Its own paint fills every pixel its frames leave (a scroll area's fill
    // of the background would be given up too).
    setAttribute(Qt::WA_OpaquePaintEvent);
    referenceHeight_ = 1;
    updateMinimumSize();
}

PlotCanvas::~PlotCanvas() = default;

PlotCanvasFrame* PlotCanvas::addFrame(double x, double y, double width, double height) {
    auto* frame = new PlotCanvasFrame(this);
    if (singleFrame_) {
        frame->setMinimumHeight(1);
    }
    frames_.push_back(CanvasFrameEntry{frame, x, y, width, height, {}, QRect()});
    updateMinimumSize();
    relayoutFrames();
    frame->show();
    return frame;
}

std::vector<QRectF> PlotCanvas::frameRects() const {
    std::vector<QRectF> rects;
    rects.reserve(frames_.size());
    for (const CanvasFrameEntry& entry : frames_) {
        rects.emplace_back(entry.x, entry.y, entry.width, entry.height);
    }
    return rects;
}

int PlotCanvas::layoutHeight() const {
    return std::max(referenceHeight_, height());
}

int PlotCanvas::minimumFrameHeight() const {
    return std::min(height(), kMinimumFrameHeight);
}

void PlotCanvas::updateMinimumSize() {
    if (frames_.empty()) {
        referenceHeight_ = 1;
        setMinimumSize(kMinimumCanvasWidth, 1);
        return;
    }
    int minimumWidth = kMinimumCanvasWidth;
    for (const CanvasFrameEntry& entry : frames_) {
        minimumWidth = std::max(minimumWidth, neededLength(kMinimumFrameWidth, entry.width));
    }
    minimumWidth = std::min(minimumWidth, kLargestSize);
    if (singleFrame_) {
        referenceHeight_ = 1;
        setMinimumSize(minimumWidth, 1);
        return;
    }
    // 279.5 rather than 280: qRound(height × need) then reaches 280.
    int need = 1;
    for (const CanvasFrameEntry& entry : frames_) {
        need = std::max(need, neededLength(kMinimumFrameHeight - 0.5, entry.height));
    }
    referenceHeight_ = std::min(need, kLargestSize);
    const int h = referenceHeight_;
    const int smallest = std::min(need, kMinimumFrameHeight);
    int minimumHeight = 1;
    for (const CanvasFrameEntry& entry : frames_) {
        int ph = roundedPixels(entry.height * h);
        if (ph < smallest) {
            ph = kMinimumFrameHeight;
        }
        ph = std::min(ph, h);
        int py = roundedPixels(entry.y * h);
        py = py < 0 ? 0 : std::min(py, h - ph);
        minimumHeight = std::max(minimumHeight, py + ph);
    }
    setMinimumSize(minimumWidth, minimumHeight);
}

void PlotCanvas::relayoutFrames() {
    const int w = width();
    const int h = layoutHeight();
    for (CanvasFrameEntry& entry : frames_) {
        int pw = roundedPixels(entry.width * w);
        pw = pw < kMinimumFrameWidth ? kMinimumFrameWidth : std::min(pw, w);
        int px = roundedPixels(entry.x * w);
        px = px < 0 ? 0 : std::min(px, w - pw);
        int ph = roundedPixels(entry.height * h);
        if (ph < std::min(h, kMinimumFrameHeight)) {
            ph = kMinimumFrameHeight;
        }
        ph = std::min(ph, h);
        int py = roundedPixels(entry.y * h);
        py = py < 0 ? 0 : std::min(py, h - ph);
        entry.frame->setGeometry(px, py, pw, ph);
    }
}

// The background only around the frames: beneath them it would be painted
// over at once.
void PlotCanvas::paintEvent(QPaintEvent* event) {
    QRegion around = event->region();
    for (const CanvasFrameEntry& entry : frames_) {
        if (entry.frame->isVisibleTo(this)) {
            around -= entry.frame->coveredRegion().translated(entry.frame->pos());
        }
    }
    QPainter painter(this);
    const ColourArea background{rect(), palette().color(backgroundRole())};
    fillExposed(painter, around, {&background, 1});
}

void PlotCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    stopAnimations();
    relayoutFrames();
}

void PlotCanvas::moveFrameTo(CanvasFrameEntry& entry, const QRect& rect, bool animated) {
    QPropertyAnimation* animation = entry.animation;
    const bool running = animation != nullptr && animation->state() == QAbstractAnimation::Running;
    if (running && entry.target == rect) {
        return;
    }
    if (animated && entry.frame->geometry() != rect) {
        if (running) {
            animation->stop();
        } else if (animation == nullptr) {
            animation = new QPropertyAnimation(entry.frame, "geometry", this);
            animation->setEasingCurve(QEasingCurve::OutCubic);
            entry.animation = animation;
        }
        entry.target = rect;
        animation->setDuration(kAnimationMs);
        animation->setStartValue(entry.frame->geometry());
        animation->setEndValue(rect);
        animation->start(QAbstractAnimation::KeepWhenStopped);
        return;
    }
    if (running) {
        animation->stop();
    }
    entry.target = rect;
    entry.frame->setGeometry(rect);
}

void PlotCanvas::stopAnimations() {
    for (CanvasFrameEntry& entry : frames_) {
        if (entry.animation != nullptr && entry.animation->state() == QAbstractAnimation::Running) {
            entry.animation->stop();
        }
    }
}

std::size_t PlotCanvas::indexOf(const PlotCanvasFrame* frame) const {
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        if (frames_[i].frame == frame) {
            return i;
        }
    }
    return frames_.size();
}

// The captured reading order with the dragged frame moved from its own slot
// to the slot it targets; the frames between shift by one place.
std::vector<std::size_t> PlotCanvas::reorderedSlots() const {
    std::vector<std::size_t> reordered = order_;
    const std::size_t dragged = reordered[originSlot_];
    reordered.erase(reordered.begin() + static_cast<std::ptrdiff_t>(originSlot_));
    reordered.insert(reordered.begin() + static_cast<std::ptrdiff_t>(targetSlot_), dragged);
    return reordered;
}

void PlotCanvas::clearReorder() {
    movingFrame_ = nullptr;
    slotActive_ = false;
    order_.clear();
    slotRects_.clear();
}

void PlotCanvas::finishDrag() {
    guides_->hide();
    dropSlot_->hide();
    const bool reordered = movingFrame_ != nullptr && slotActive_ && targetSlot_ != originSlot_ &&
                           order_.size() == frames_.size();
    if (reordered) {
        // Every frame takes the exact rectangle of its new slot, size included.
        const double w = std::max(width(), 1);
        const double h = std::max(layoutHeight(), 1);
        const std::vector<std::size_t> places = reorderedSlots();
        for (std::size_t k = 0; k < places.size(); ++k) {
            CanvasFrameEntry& entry = frames_[places[k]];
            const QRect& rect = slotRects_[k];
            entry.x = rect.left() / w;
            entry.y = rect.top() / h;
            entry.width = rect.width() / w;
            entry.height = rect.height() / h;
            moveFrameTo(entry, rect, true);
        }
        movingFrame_->raise();
        clearReorder();
        updateMinimumSize();
    } else {
        clearReorder();
        stopAnimations();
        updateMinimumSize();
        relayoutFrames();
    }
    if (onLayoutEdited) {
        onLayoutEdited();
    }
}

} // namespace tovrin::desktop
