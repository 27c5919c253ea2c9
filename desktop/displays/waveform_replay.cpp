// The replay side of the Waveform: the recording's range and the part of it
// shown, the cursor the main window places, the wall-clock origin, and the
// zoom history that a right click steps back through (replay and frozen).
#include "core/translation.h"
#include "desktop/displays/waveform.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// The shortest window replay or a frozen zoom shows: one microsecond.
constexpr double kShortestSpan = 1e-6;
// Two windows this close count as the same window.
constexpr double kSameWindow = 1e-12;
// Once this many windows are stored, pushZoomHistory drops the oldest, so long zooming cannot grow
// the history without bound.
constexpr std::size_t kHistoryDepth = 64;

bool finite(double a, double b) {
    return std::isfinite(a) && std::isfinite(b);
}

} // namespace

// Enters replay showing the whole recording and forgets the zoom history and selection of whatever
// was shown before. A reversed or non-finite range is refused before anything changes.
void Waveform::setReplayRange(double from, double to) {
    if (!finite(from, to) || to < from) {
        return;
    }
    replayMode_ = true;
    // A recording of zero length is widened so that later divisions and logarithms have a span to
    // work with: 5 to 5 becomes 5 to 5.000001.
    replayRange_ = {from, std::max(to, from + kShortestSpan)};
    replayView_ = replayRange_;
    zoomHistory_.clear();
    replaySelection_.reset();
    replayCursor_ = from;
    // Readouts belong to live and frozen plots.
    hoverReadout_.reset();
    pinnedReadout_.reset();
    setMouseTracking(true);
    zoomControls_->show();
    valueSlider_->show();
    autoYButton_->show();
    syncReplaySlider();
    emit replaySelectionChanged();
    update();
}

// Takes over a changed recording range while keeping the zoom history, the selection and the
// cursor. A view zoomed into part of the recording stays where it is.
void Waveform::extendReplayRange(double from, double to) {
    if (!replayMode_ || !finite(from, to) || from > to) {
        return;
    }
    // Both ends are compared with the old range, so this has to happen before replayRange_ is
    // overwritten. With range and view at 0 to 10, a new end of 12 moves the view to 0 to 12,
    // while a view of 0 to 4 stays.
    if (std::abs(replayView_.first - replayRange_.first) < kShortestSpan) {
        const bool viewShowedAll = std::abs(replayView_.second - replayRange_.second) < kShortestSpan;
        replayRange_ = {from, std::max(to, from + kShortestSpan)};
        if (viewShowedAll) {
            replayView_ = replayRange_;
        }
    } else {
        replayRange_ = {from, std::max(to, from + kShortestSpan)};
    }
    syncReplaySlider();
    update();
}

void Waveform::setWallClockOrigin(const QDateTime& origin, bool enabled, double offset) {
    wallClockOrigin_ = origin;
    wallClockAxis_ = enabled;
    replayTimeOffset_ = offset;
    emit headerChanged();
    update();
}

// Shared by replay and the frozen zoom. The requested window is fitted into the permitted range,
// and the signals go out only if the window really changes.
void Waveform::setTimeWindow(bool pushHistory, double from, double to) {
    if (!finite(from, to) || to <= from || !(replayMode_ || frozen())) {
        return;
    }
    const Range current = visibleTimeRange();
    // A frozen window only narrows.
    const auto [lo, hi] = replayMode_ ? replayRange_ : current;
    const double full = hi - lo;
    // A range shorter than a microsecond lowers the minimum too, because std::clamp requires its
    // lower bound not to exceed its upper one.
    const double shortest = std::min(full, kShortestSpan);
    const double span = std::clamp(to - from, shortest, full);
    // A window that sticks out is shifted back inside with its span kept, not cut off. In a range
    // of 0 to 10, a request for 8 to 14 has span 6 and becomes 4 to 10.
    const double start = from < lo ? lo : std::min(hi - span, from);
    const double end = start + span;
    // Leaving before the history is pushed avoids entries that would step back to an identical
    // window.
    if (std::abs(start - current.first) < kSameWindow && std::abs(end - current.second) < kSameWindow) {
        return;
    }
    // The push reads the window still on show, so it must come before the new one is assigned.
    if (pushHistory) {
        pushZoomHistory();
    }
    if (replayMode_) {
        replayView_ = {start, end};
        syncReplaySlider();
    } else {
        frozenZoom_ = Range{start, end};
    }
    emit headerChanged();
    emit replayWindowChanged();
    update();
}

void Waveform::setWindowSpan(bool pushHistory, double span) {
    if (!replayMode_) {
        return;
    }
    // Zooming holds the cursor in the middle as long as it is in view. With the cursor at 2, a
    // span of 6 asks for -1 to 5, which setTimeWindow shifts to 0 to 6 in a recording starting at
    // 0.
    const bool cursorInView =
        replayCursor_ && *replayCursor_ >= replayView_.first && *replayCursor_ <= replayView_.second;
    const double centre = cursorInView ? *replayCursor_ : (replayView_.first + replayView_.second) / 2.0;
    setTimeWindow(pushHistory, centre - span / 2.0, centre + span / 2.0);
}

// The signal and repaint are issued here as well, because setTimeWindow returns early when the
// full range is already on show and the cleared selection would then go unannounced.
void Waveform::showFullReplayRange() {
    if (!replayMode_) {
        return;
    }
    zoomHistory_.clear();
    replaySelection_.reset();
    emit replaySelectionChanged();
    update();
    setTimeWindow(false, replayRange_.first, replayRange_.second);
}

void Waveform::clearReplaySelection() {
    replaySelection_.reset();
    emit replaySelectionChanged();
    update();
}

// An empty time removes the cursor, after which setWindowSpan zooms around the middle of the view.
// The header is only told when the text differs, but the plot is repainted on every call.
void Waveform::setReplayCursor(std::optional<double> time, const QString& readout) {
    replayCursor_ = time;
    if (readout != replayCursorReadout_) {
        replayCursorReadout_ = readout;
        emit headerChanged();
    }
    update();
}

// The time slider shows the replayed span on a logarithmic scale from 1 µs
// (or the whole range when that is shorter) to the whole range.
void Waveform::syncReplaySlider() {
    const double full = replayRange_.second - replayRange_.first;
    const double view = replayView_.second - replayView_.first;
    const double shortest = std::min(full, kShortestSpan);
    {
        // setValue would otherwise emit valueChanged for a position that merely mirrors the view.
        const QSignalBlocker blocker(timeSlider_);
        // With a full range of 100 s and a view of 0.01 s this gives ln(10^4) / ln(10^8) * 1000 =
        // 500. When the full range is no longer than the shortest window the divisor would be
        // zero, so the slider sits at 1000.
        timeSlider_->setValue(full > shortest
                                  ? static_cast<int>(std::lround(std::log(view / shortest) * 1000.0 /
                                                                 std::log(full / shortest)))
                                  : 1000);
    }
    timeSlider_->setToolTip(
        desktop::tr("回放时间范围 %1 s；拖动调整显示跨度").arg(QString::number(view, 'g', 7)));
    // The small margins absorb rounding, so a button is disabled at its limit even when the
    // computed span misses it by a hair.
    zoomInButton_->setEnabled(view > shortest * 1.000001);
    zoomOutButton_->setEnabled(view < full * 0.999999);
}

// Inverse of the scale in syncReplaySlider: for a 100 s recording, position 500 gives 1e-6 *
// (10^8)^0.5 = 0.01 s.
void Waveform::onReplaySliderValueChanged(int value) {
    const double full = replayRange_.second - replayRange_.first;
    const double shortest = std::min(full, kShortestSpan);
    const double span = shortest * std::pow(full / shortest, value / 1000.0);
    // A drag pushed its one history entry when the slider was pressed.
    setWindowSpan(!replaySliderDragging_, span);
}

// Records the current window together with the Y range, its automatic flag and the selection, so
// one step back restores them all. Call it before changing any of these.
void Waveform::pushZoomHistory() {
    if (zoomHistory_.size() >= kHistoryDepth) {
        zoomHistory_.erase(zoomHistory_.begin());
    }
    const auto [from, to] = visibleTimeRange();
    zoomHistory_.push_back({from, to, yLow_, yHigh_, autoY_, replaySelection_});
}

// Assigns the stored window directly instead of calling setTimeWindow, which could not widen a
// frozen window again. An empty history leaves the view alone.
void Waveform::popZoomHistory() {
    if (!(replayMode_ || frozen()) || zoomHistory_.empty()) {
        return;
    }
    // Copied, since pop_back destroys the stored element.
    const ZoomHistoryEntry entry = zoomHistory_.back();
    zoomHistory_.pop_back();
    if (replayMode_) {
        replayView_ = {entry.from, entry.to};
    } else {
        frozenZoom_ = Range{entry.from, entry.to};
    }
    yLow_ = entry.yLow;
    yHigh_ = entry.yHigh;
    autoY_ = entry.autoY;
    replaySelection_ = entry.selection;
    if (replayMode_) {
        syncReplaySlider();
    }
    emit headerChanged();
    emit replayWindowChanged();
    emit replaySelectionChanged();
    update();
}

} // namespace tovrin::desktop
