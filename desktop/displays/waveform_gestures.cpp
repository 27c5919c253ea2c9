// The pointer and the keys. Live: a click reads out the nearest curve point,
// a press on the shown readout drags it along the time axis, the arrows step
// it. Replay and frozen: a drag selects a time range, a click inside the
// selection zooms into it, a right click steps back; in replay a click asks
// for the cursor there and the cursor can be dragged. Positions map with the
// geometry of the last paint, the one the user sees.
#include "desktop/displays/plot_slack.h"
#include "desktop/displays/series_search.h"
#include "desktop/displays/waveform.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <chrono>
#include <cmath>

namespace tovrin::desktop {

namespace {

// A pointer hit on a cursor or selection end, in pixels.
constexpr double kHitTolerance = 7.0;
// A selection or cursor drag starts after this many pixels.
constexpr double kDragThreshold = 4.0;
// A live press becomes a readout drag after this many pixels or this long.
constexpr double kRelocateDistance = 3.0;
// The setSeries() path uses the same 250 ms for a press that is held still; keep the two equal, or
// a press could be a click here and a drag there.
constexpr auto kQuickClick = std::chrono::milliseconds(250);
// A quick click reads out only when it ends this close to its press.
constexpr double kClickDistance = 6.0;

} // namespace

// Maps linearly from the ranges of the last paint to widget pixels, with y turned over because
// pixels count downwards. Both ranges must have a width above zero, as they are divisors. With a
// plot from x = 100, 400 pixels wide, showing 2 to 4 s, the time 3 s lands at x = 300.
QPointF Waveform::mapToPlot(double t, double v) const {
    const auto [from, to] = paintedTimeRange_;
    const auto [low, high] = paintedYRange_;
    return {plotRect_.x() + (t - from) / (to - from) * plotRect_.width(),
            plotRect_.y() + plotRect_.height() - (v - low) / (high - low) * plotRect_.height()};
}

// Positions left or right of the plot are clamped to its edges, so a drag that leaves the plot
// ends at the first or last visible time.
double Waveform::timeAtX(double x) const {
    const auto [from, to] = visibleTimeRange();
    const double share = std::clamp((x - plotRect_.x()) / std::max(plotRect_.width(), 1.0), 0.0, 1.0);
    return from + share * (to - from);
}

// The pixel tolerance as seconds: in a plot 700 pixels wide showing 10 s, 7 pixels are 0.1 s. It
// shrinks as the user zooms in, so the grip stays equally wide on screen.
double Waveform::timeTolerance() const {
    const auto [from, to] = visibleTimeRange();
    return (to - from) * kHitTolerance / std::max(plotRect_.width(), 1.0);
}

// Scans the painted window of the curves and keeps the closest point that is on screen. Points
// must be in time order, since the loop starts at the first one in the window and ends at the
// first one past it. On equal distance the earlier curve or point wins; the result is empty when
// nothing qualifies.
std::optional<Waveform::HoverPoint> Waveform::nearestPoint(double x, double y) const {
    const QRectF slack = withPointSlack(plotRect_);
    const auto [from, to] = paintedTimeRange_;
    std::optional<HoverPoint> best;
    double bestDistance = 0.0;
    for (const WaveformSeries& curve : series_) {
        // A readout refers to its curve by channel id, so a curve without one cannot be picked.
        if (curve.channelId.empty() || !curve.error.isEmpty()) {
            continue;
        }
        const auto& points = curve.points;
        for (std::size_t i = firstPointAtOrAfter(points, from); i < points.size() && points[i].time <= to;
             ++i) {
            if (!std::isfinite(points[i].value)) {
                continue;
            }
            const QPointF mapped = mapToPlot(points[i].time, points[i].value);
            // Points that the value range pushes out of the plot are not visible and must not
            // attract the click.
            if (!slack.contains(mapped)) {
                continue;
            }
            const double dx = mapped.x() - x;
            const double dy = mapped.y() - y;
            // The squared distance orders points just as the distance does, without a square root.
            const double distance = dx * dx + dy * dy;
            if (!best || distance < bestDistance) {
                best = HoverPoint{curve.channelId, points[i].time, points[i].value};
                bestDistance = distance;
            }
        }
    }
    return best;
}

void Waveform::mousePressEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    const bool left = event->button() == Qt::LeftButton;
    // Tested first and left early, so a click on the toggle neither activates a channel nor starts
    // a drag.
    if (left && replayMode_ && wallClockOrigin_.isValid() && axisToggleRect_.contains(position)) {
        wallClockAxis_ = !wallClockAxis_;
        emit headerChanged();
        update();
        emit wallClockAxisToggled(wallClockAxis_);
        event->accept();
        return;
    }
    bool handled = false;
    if (left && !series_.empty()) {
        // A left press also activates a channel: that of the nearest point, or the first curve's
        // when no point is near enough to be found.
        const std::optional<HoverPoint> nearest = nearestPoint(position.x(), position.y());
        const std::string& id = nearest ? nearest->channelId : series_.front().channelId;
        if (!id.empty()) {
            emit channelActivated(QString::fromStdString(id));
        }
        handled = true;
    }
    // Exactly one of the two handlers runs. The event is accepted if it did something or if a left
    // press met existing curves; otherwise the base class gets it.
    if (!replayMode_ && !frozen() ? pressLive(event) : pressReplayOrFrozen(event)) {
        event->accept();
    } else if (handled) {
        event->accept();
    } else {
        QWidget::mousePressEvent(event);
    }
}

// A live press inside the plot: a right click drops the readout, a left
// press pins one until the release decides between click and drag.
bool Waveform::pressLive(QMouseEvent* event) {
    const QPointF position = event->position();
    const QRectF slack = withPointSlack(plotRect_);
    if (!slack.contains(position)) {
        return false;
    }
    if (event->button() == Qt::RightButton) {
        if (!hoverReadout_) {
            return false;
        }
        dropHoverReadout();
        emit headerChanged();
        update();
        return true;
    }
    if (event->button() != Qt::LeftButton) {
        return false;
    }
    PinnedReadout pinned;
    pinned.pressPos = position;
    // The nearest point is taken at the press and kept, because new curves may scroll the plot
    // before the release. A quick click then reads out the point the user aimed at.
    pinned.nearest = nearestPoint(position.x(), position.y());
    pinned.pinnedX = position.x();
    pinned.pressTime = clock_->now();
    // The pin gets a channel just when the press hits the shown readout: it must have a finite
    // value, lie in the painted window and be within the slack of the pointer horizontally. The
    // height of the press does not matter, so the vertical line can be gripped anywhere.
    if (hoverReadout_ && std::isfinite(hoverReadout_->value) &&
        hoverReadout_->time >= paintedTimeRange_.first && hoverReadout_->time <= paintedTimeRange_.second) {
        const QPointF mapped = mapToPlot(hoverReadout_->time, hoverReadout_->value);
        if (slack.contains(mapped) && std::abs(mapped.x() - position.x()) <= kPointSlack) {
            pinned.channelId = hoverReadout_->channelId;
        }
    }
    pinnedReadout_ = std::move(pinned);
    // The arrow keys reach keyPressEvent() only while the plot has the focus.
    setFocus(Qt::MouseFocusReason);
    return true;
}

bool Waveform::pressReplayOrFrozen(QMouseEvent* event) {
    const QPointF position = event->position();
    if (!plotRect_.contains(position)) {
        return false;
    }
    emit replayInteractionStarted();
    // A replay without finite values has nothing to select or zoom. Leftover state is cleared, and
    // a right click can still remove the cursor.
    if (replayMode_ && !anyFiniteValue()) {
        zoomHistory_.clear();
        if (replaySelection_) {
            replaySelection_.reset();
            emit replaySelectionChanged();
            update();
        }
        if (event->button() == Qt::RightButton && replayCursor_) {
            emit replayCursorCleared();
        }
        return true;
    }
    if (event->button() == Qt::LeftButton) {
        const double t = timeAtX(position.x());
        const double tolerance = timeTolerance();
        pressPos_ = position;
        // The anchor is the end of the selection that stays put while the pointer moves the other
        // one.
        dragAnchorTime_ = t;
        dragMoved_ = false;
        dragMode_ = DragMode::NewSelection;
        pressInsideSelection_ = false;
        if (replaySelection_) {
            const auto [s, e] = *replaySelection_;
            // Kept for the release, where a click in a frozen plot zooms if it began strictly
            // between the ends.
            pressInsideSelection_ = s < t && t < e;
            // A press on a selection end drags that end; the other stays.
            if (std::abs(t - s) <= tolerance) {
                // The start is tested before the end, so a selection narrower than the tolerance
                // is gripped at its start and keeps its end as anchor.
                dragMode_ = DragMode::SelectionEdge;
                dragAnchorTime_ = e;
                return true;
            }
            if (std::abs(t - e) <= tolerance) {
                dragMode_ = DragMode::SelectionEdge;
                dragAnchorTime_ = s;
                return true;
            }
        }
        // Reached only when no selection end was hit, so an end lying on the cursor takes
        // precedence.
        if (replayCursor_ && std::abs(*replayCursor_ - t) <= tolerance) {
            dragMode_ = DragMode::ReplayCursor;
        }
        return true;
    }
    if (event->button() == Qt::RightButton) {
        // One right click undoes one thing, in this order: the last zoom step, then the selection,
        // then the replay cursor or, in a frozen plot, the readout.
        if (!zoomHistory_.empty()) {
            popZoomHistory();
        } else if (replaySelection_) {
            clearReplaySelection();
        } else if (replayMode_) {
            if (replayCursor_) {
                emit replayCursorCleared();
            }
        } else if (hoverReadout_) {
            dropHoverReadout();
            emit headerChanged();
            update();
        }
        return true;
    }
    return false;
}

void Waveform::mouseMoveEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    if ((replayMode_ || frozen()) && dragMode_ == DragMode::None) {
        updateReplayHoverCursor(position);
        event->accept();
        return;
    }
    if ((replayMode_ || frozen()) && dragMode_ != DragMode::None) {
        // Once past the threshold the press stays a drag, even if the pointer comes back to where
        // it started. Only horizontal movement counts.
        dragMoved_ = dragMoved_ || std::abs(position.x() - pressPos_.x()) >= kDragThreshold;
        if (dragMoved_) {
            const double t = timeAtX(position.x());
            if (dragMode_ == DragMode::ReplayCursor) {
                emit replayCursorRequested(t);
            } else {
                // Sorting the two times keeps first <= second when an end is dragged past the
                // other. With the anchor at 3.0 s, a pointer at 2.0 s gives 2.0 to 3.0 s.
                replaySelection_ = Range{std::min(t, dragAnchorTime_), std::max(t, dragAnchorTime_)};
                emit replaySelectionChanged();
                update();
            }
        }
        event->accept();
        return;
    }
    // A move event carries no button of its own, so the held buttons are asked.
    if (pinnedReadout_ && (event->buttons() & Qt::LeftButton)) {
        pinnedReadout_->pinnedX = position.x();
        // Like dragMoved_, this stays set once true. Either distance or time is enough: 3 pixels
        // sideways, or any move that comes 250 ms after the press.
        pinnedReadout_->relocating =
            pinnedReadout_->relocating ||
            std::abs(position.x() - pinnedReadout_->pressPos.x()) >= kRelocateDistance ||
            clock_->now() - pinnedReadout_->pressTime >= kQuickClick;
        if (pinnedReadout_->relocating &&
            relocatePinnedReadout(paintedTimeRange_.first, paintedTimeRange_.second)) {
            emit headerChanged();
            update();
        }
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

// The pointer shape over a replay or frozen plot: a hand over the axis
// toggle, a resize arrow over the cursor or a selection end, else a cross.
void Waveform::updateReplayHoverCursor(QPointF position) {
    // Repaints only on a change, since this runs on each move of the pointer.
    const auto setHovered = [this](bool hovered) {
        if (axisToggleHovered_ != hovered) {
            axisToggleHovered_ = hovered;
            update();
        }
    };
    if (replayMode_ && wallClockOrigin_.isValid() && axisToggleRect_.contains(position)) {
        setHovered(true);
        setCursor(Qt::PointingHandCursor);
        return;
    }
    if (!plotRect_.contains(position)) {
        setHovered(false);
        unsetCursor();
        return;
    }
    setHovered(false);
    if (replayMode_ && !anyFiniteValue()) {
        return;
    }
    const double t = timeAtX(position.x());
    const double tolerance = timeTolerance();
    const auto near = [t, tolerance](double at) { return std::abs(at - t) <= tolerance; };
    // Uses the tolerance of the press handler, so the resize arrow appears where a press would
    // grip the mark.
    const bool onMark =
        (replayCursor_ && near(*replayCursor_)) ||
        (replaySelection_ && (near(replaySelection_->first) || near(replaySelection_->second)));
    setCursor(onMark ? Qt::SizeHorCursor : Qt::CrossCursor);
}

void Waveform::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && (replayMode_ || frozen()) && dragMode_ != DragMode::None) {
        releaseReplayOrFrozen(event);
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton && !replayMode_ && !frozen() && pinnedReadout_) {
        releasePinnedReadout(event);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void Waveform::releaseReplayOrFrozen(QMouseEvent* event) {
    const QPointF position = event->position();
    const double t = timeAtX(position.x());
    if (!dragMoved_) {
        if (replayMode_) {
            // In replay the place of the release decides, ends included: inside the selection
            // zooms into it, anywhere else drops the selection and asks for the cursor.
            if (replaySelection_ && replaySelection_->first <= t && t <= replaySelection_->second) {
                // The ends are copied, as clearing the selection must not change the window being
                // set.
                const auto [s, e] = *replaySelection_;
                setTimeWindow(true, s, e);
                clearReplaySelection();
            } else {
                if (replaySelection_) {
                    clearReplaySelection();
                }
                emit replayCursorRequested(t);
            }
        } else if (pressInsideSelection_ && replaySelection_) {
            const auto [s, e] = *replaySelection_;
            setTimeWindow(true, s, e);
            clearReplaySelection();
        } else if (dragMode_ != DragMode::SelectionEdge) {
            if (replaySelection_) {
                clearReplaySelection();
            } else if (const std::optional<HoverPoint> nearest = nearestPoint(position.x(), position.y())) {
                hoverReadout_ = nearest;
                emit headerChanged();
            }
        }
    } else if (dragMode_ != DragMode::ReplayCursor) {
        replaySelection_ = Range{std::min(t, dragAnchorTime_), std::max(t, dragAnchorTime_)};
        emit replaySelectionChanged();
    }
    dragMode_ = DragMode::None;
    update();
}

// The end of a live press: a quick click reads out the point under it; a
// drag (or a long press) leaves the readout where the pointer let go.
void Waveform::releasePinnedReadout(QMouseEvent* event) {
    const QPointF position = event->position();
    PinnedReadout& pinned = *pinnedReadout_;
    // The age is checked again, because a pointer held still sends no move events that could have
    // marked the pin as relocating.
    const bool oldPress = clock_->now() - pinned.pressTime >= kQuickClick;
    if (pinned.relocating || oldPress) {
        bool changed = false;
        // If the pin was already relocating and the pointer has not moved since, the readout is in
        // place and no second search is needed.
        if (position.x() != pinned.pinnedX || !pinned.relocating) {
            pinned.pinnedX = position.x();
            changed = relocatePinnedReadout(paintedTimeRange_.first, paintedTimeRange_.second);
        }
        pinnedReadout_.reset();
        if (changed) {
            emit headerChanged();
            update();
        }
        return;
    }
    const QPointF moved = position - pinned.pressPos;
    // Vertical movement never starts a readout drag, so it is judged here. A release 2 pixels
    // right and 5 down is about 5.4 away and still a click; 8 pixels down is neither click nor
    // drag and leaves the readout as it was.
    const bool onPress = std::hypot(moved.x(), moved.y()) <= kClickDistance;
    if (pinned.nearest && withPointSlack(plotRect_).contains(position) && onPress) {
        // The point is copied out before the reset, which destroys the object that pinned refers
        // to.
        hoverReadout_ = pinned.nearest;
        pinnedReadout_.reset();
        emit headerChanged();
        update();
        return;
    }
    pinnedReadout_.reset();
}

void Waveform::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const WaveformSeries* curve = hoveredSeries();
    // Other keys, and arrows without a readout or in replay, go to the base class.
    if ((key != Qt::Key_Left && key != Qt::Key_Right) || !hoverReadout_ || replayMode_) {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
    if (curve == nullptr) {
        return;
    }
    const QRectF slack = withPointSlack(plotRect_);
    const auto [from, to] = paintedTimeRange_;
    const double now = hoverReadout_->time;
    const SeriesPoint* found = nullptr;
    const auto& points = curve->points;
    // Points run in time order, so Right stops at the first later one, while Left keeps
    // overwriting its find and ends with the last earlier one. From 3 in 1, 2, 3, 4 they reach 4
    // and 2. Points that are not finite or not on screen are stepped over.
    for (std::size_t i = firstPointAtOrAfter(points, from); i < points.size() && points[i].time <= to; ++i) {
        const SeriesPoint& point = points[i];
        if (!std::isfinite(point.value) || !slack.contains(mapToPlot(point.time, point.value))) {
            continue;
        }
        if (key == Qt::Key_Right && point.time > now) {
            found = &point;
            break;
        }
        if (key == Qt::Key_Left && point.time < now) {
            found = &point;
        }
    }
    // At the outermost visible point the readout stays where it is; the arrows do not scroll the
    // window.
    if (found == nullptr) {
        return;
    }
    hoverReadout_->time = found->time;
    hoverReadout_->value = found->value;
    emit headerChanged();
    update();
}

} // namespace tovrin::desktop
