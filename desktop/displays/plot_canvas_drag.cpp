// One step of a frame drag. A move on a canvas of several frames first asks
// whether the frame's centre sits on another frame's slot: then the frames
// exchange places along the reading order and nothing snaps. Otherwise the
// frame snaps to the nearest candidate closer than 9 px, and the guides show
// the lines it landed on.
#include "desktop/displays/plot_canvas.h"
#include "core/vector_contains.h"

#include <algorithm>
#include <cstdlib>

namespace tovrin::desktop {

namespace {

// A candidate snaps when it is nearer than this many pixels.
constexpr int kSnapDistance = 9;
// Frames snap this far outside each other's edges, leaving a gap.
constexpr int kGap = 8;
// A targeted slot still counts this far outside its rectangle.
constexpr int kSlotHysteresis = 10;

} // namespace

void PlotCanvas::SnapCandidates::add(int start, int length) {
    edges.insert(edges.end(), {start, start + length, start - kGap, start + length + kGap});
    centres.push_back(start + length / 2);
    sizes.push_back(length);
}

// The reading order: rows from the top, each row from the left. A frame
// joins a row while its top lies above the row's mid-line.
void PlotCanvas::updateFrameOrder(PlotCanvasFrame* frame) {
    stopAnimations();
    movingFrame_ = frame;
    slotActive_ = false;
    const std::size_t n = frames_.size();
    order_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        order_[i] = i;
    }
    const auto geometryOf = [this](std::size_t i) { return frames_[i].frame->geometry(); };
    // Stable, so frames at the same place keep their insertion order and a
    // reorder is repeatable.
    std::stable_sort(order_.begin(), order_.end(), [&](std::size_t a, std::size_t b) {
        const QRect ra = geometryOf(a);
        const QRect rb = geometryOf(b);
        return ra.top() != rb.top() ? ra.top() < rb.top() : ra.left() < rb.left();
    });
    const auto midLine = [&](std::size_t i) {
        const QRect r = geometryOf(i);
        return (r.top() + r.bottom()) / 2;
    };
    for (std::size_t rowStart = 0; rowStart < n;) {
        int mid = midLine(order_[rowStart]);
        std::size_t rowEnd = rowStart + 1;
        while (rowEnd < n && geometryOf(order_[rowEnd]).top() < mid) {
            mid = std::max(mid, midLine(order_[rowEnd]));
            ++rowEnd;
        }
        std::stable_sort(
            order_.begin() + static_cast<std::ptrdiff_t>(rowStart),
            order_.begin() + static_cast<std::ptrdiff_t>(rowEnd),
            [&](std::size_t a, std::size_t b) { return geometryOf(a).left() < geometryOf(b).left(); });
        rowStart = rowEnd;
    }
    slotRects_.clear();
    const std::size_t dragged = indexOf(frame);
    for (std::size_t k = 0; k < n; ++k) {
        slotRects_.push_back(geometryOf(order_[k]));
        if (order_[k] == dragged) {
            originSlot_ = k;
            targetSlot_ = k;
        }
    }
}

bool PlotCanvas::reorderStep(std::size_t index, QPoint topLeft) {
    PlotCanvasFrame* frame = frames_[index].frame;
    if (movingFrame_ != frame) {
        updateFrameOrder(frame);
    }
    const int w = width();
    const int h = layoutHeight();
    const int fw = frame->width();
    const int fh = frame->height();
    const int px = topLeft.x() < 0 ? 0 : std::min(topLeft.x(), std::max(w - fw, 0));
    const int py = topLeft.y() < 0 ? 0 : std::min(topLeft.y(), std::max(h - fh, 0));
    const QPoint centre((px + fw - 1 + px) / 2, (py + fh - 1 + py) / 2);

    std::size_t hit = slotRects_.size();
    for (std::size_t k = 0; k < slotRects_.size(); ++k) {
        if (slotRects_[k].contains(centre)) {
            hit = k;
            break;
        }
    }
    if (hit == slotRects_.size() && slotActive_ &&
        slotRects_[targetSlot_]
            .adjusted(-kSlotHysteresis, -kSlotHysteresis, kSlotHysteresis, kSlotHysteresis)
            .contains(centre)) {
        hit = targetSlot_;
    }

    if (hit < slotRects_.size() && hit != originSlot_) {
        slotActive_ = true;
        targetSlot_ = hit;
        guides_->setGuides({}, {});
        frame->move(px, py);
        frame->raise();
        const std::vector<std::size_t> places = reorderedSlots();
        for (std::size_t k = 0; k < places.size(); ++k) {
            if (places[k] == index) {
                dropSlot_->setGeometry(slotRects_[k]);
                dropSlot_->show();
                dropSlot_->lower();
            } else {
                moveFrameTo(frames_[places[k]], slotRects_[k], true);
            }
        }
        return true;
    }
    if (slotActive_) {
        // Back over its own slot, or away from every slot: undo the exchange.
        slotActive_ = false;
        targetSlot_ = originSlot_;
        dropSlot_->hide();
        for (std::size_t k = 0; k < order_.size(); ++k) {
            if (order_[k] != index) {
                moveFrameTo(frames_[order_[k]], slotRects_[k], true);
            }
        }
    }
    return false;
}

// Canvas edges and centre line first, then every other frame in insertion
// order; during a move the others count at their places from the drag's start.
PlotCanvas::SnapCandidates PlotCanvas::snapCandidates(std::size_t index, bool horizontal,
                                                      bool fromSlots) const {
    SnapCandidates candidates;
    const int length = horizontal ? width() : height();
    candidates.edges = {0, length, length / 2};
    candidates.centres = {length / 2};
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        if (i == index) {
            continue;
        }
        QRect r = frames_[i].frame->geometry();
        if (fromSlots) {
            const auto at = std::find(order_.begin(), order_.end(), i);
            r = slotRects_[static_cast<std::size_t>(at - order_.begin())];
        }
        if (horizontal) {
            candidates.add(r.left(), r.width());
        } else {
            candidates.add(r.top(), r.height());
        }
    }
    return candidates;
}

// A move keeps the frame's size; each axis lands on the nearest candidate:
// an edge for either side of the frame, or a centre for its middle.
QRect PlotCanvas::snapMove(QPoint topLeft, QSize size, const SnapCandidates& xs,
                           const SnapCandidates& ys) const {
    const auto snapAxis = [](int requested, int frameLength, int canvasLength,
                             const SnapCandidates& candidates) {
        int chosen = requested < 0 ? 0 : std::min(requested, canvasLength - frameLength);
        int best = kSnapDistance;
        const auto consider = [&](int position) {
            if (position >= 0 && position <= canvasLength - frameLength &&
                std::abs(position - requested) < best) {
                chosen = position;
                best = std::abs(position - requested);
            }
        };
        for (const int e : candidates.edges) {
            consider(e);
            if (e <= canvasLength && e - frameLength >= 0 && std::abs(e - frameLength - requested) < best) {
                chosen = e - frameLength;
                best = std::abs(e - frameLength - requested);
            }
        }
        for (const int m : candidates.centres) {
            consider(m - frameLength / 2);
        }
        return chosen;
    };
    const int x0 = snapAxis(topLeft.x(), size.width(), width(), xs);
    const int y0 = snapAxis(topLeft.y(), size.height(), height(), ys);
    return {QPoint(x0, y0), size};
}

// A resize moves only the dragged sides, each snapping to an edge or to
// another frame's size; the left and top sides win over the right and bottom.
QRect PlotCanvas::snapResize(QPoint topLeft, QPoint bottomRight, int edges, const SnapCandidates& xs,
                             const SnapCandidates& ys) const {
    const auto snapSide = [](int start, int requested, int low, int high, const SnapCandidates& candidates,
                             bool fromEnd, int anchor) {
        int best = kSnapDistance;
        int chosen = start;
        for (const int e : candidates.edges) {
            if (e >= low && e <= high && std::abs(e - requested) < best) {
                chosen = e;
                best = std::abs(e - requested);
            }
        }
        for (const int s : candidates.sizes) {
            const int t = fromEnd ? anchor - s : anchor + s;
            if (t >= low && t <= high && std::abs(t - requested) < best) {
                chosen = t;
                best = std::abs(t - requested);
            }
        }
        return chosen;
    };
    const int x = topLeft.x();
    const int y = topLeft.y();
    const int right = bottomRight.x() + 1;
    const int bottom = bottomRight.y() + 1;
    int x0 = x;
    int right0 = right;
    if (edges & PlotCanvasFrame::Left) {
        const int start = x < 0 ? 0 : std::min(x, right - kMinimumFrameWidth);
        x0 = snapSide(start, x, 0, right - kMinimumFrameWidth, xs, true, right);
    } else if (edges & PlotCanvasFrame::Right) {
        const int start = right < x + kMinimumFrameWidth ? x + kMinimumFrameWidth : std::min(right, width());
        right0 = snapSide(start, right, x + kMinimumFrameWidth, width(), xs, false, x);
    }
    const int m = minimumFrameHeight();
    int y0 = y;
    int bottom0 = bottom;
    if (edges & PlotCanvasFrame::Top) {
        const int start = y < 0 ? 0 : std::min(y, bottom - m);
        y0 = snapSide(start, y, 0, bottom - m, ys, true, bottom);
    } else if (edges & PlotCanvasFrame::Bottom) {
        const int start = bottom < y + m ? y + m : std::min(bottom, height());
        bottom0 = snapSide(start, bottom, y + m, height(), ys, false, y);
    }
    return {QPoint(x0, y0), QPoint(right0 - 1, bottom0 - 1)};
}

void PlotCanvas::showMatchingGuides(const QRect& result, const SnapCandidates& xs, const SnapCandidates& ys,
                                    bool moving) {
    const auto matching = [moving](int start, int end, const SnapCandidates& candidates) {
        std::vector<int> lines;
        for (const int e : candidates.edges) {
            if (e == start || e == end) {
                lines.push_back(e);
            }
        }
        const int middle = start + (end - start) / 2;
        if (moving && contains(candidates.centres, middle)) {
            lines.push_back(middle);
        }
        std::sort(lines.begin(), lines.end());
        lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
        return lines;
    };
    const int right = result.left() + result.width();
    const int bottom = result.top() + result.height();
    guides_->setGuides(matching(result.left(), right, xs), matching(result.top(), bottom, ys));
}

void PlotCanvas::dragFrame(PlotCanvasFrame* frame, QPoint topLeft, QPoint bottomRight, int edges,
                           bool moving) {
    const std::size_t index = indexOf(frame);
    if (index == frames_.size()) {
        return;
    }
    const bool reordering = moving && frames_.size() >= 2;
    if (reordering) {
        if (reorderStep(index, topLeft)) {
            return;
        }
    } else if (!moving) {
        movingFrame_ = nullptr;
        slotActive_ = false;
        dropSlot_->hide();
    }
    const SnapCandidates xs = snapCandidates(index, true, reordering);
    const SnapCandidates ys = snapCandidates(index, false, reordering);
    const QRect result =
        moving ? snapMove(topLeft, frame->size(), xs, ys) : snapResize(topLeft, bottomRight, edges, xs, ys);
    frame->setGeometry(result);

    CanvasFrameEntry& entry = frames_[index];
    const double w = std::max(width(), 1);
    const double h = std::max(layoutHeight(), 1);
    entry.x = result.left() / w;
    entry.y = result.top() / h;
    entry.width = result.width() / w;
    entry.height = result.height() / h;
    showMatchingGuides(result, xs, ys, moving);
}

} // namespace tovrin::desktop
