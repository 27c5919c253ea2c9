// The hover readout (a curve point read out in the header and marked by the
// crosshair), the pinned readout of a press on the live plot, and leaving
// the frozen zoom. The gestures that create them live with the pointer code.
#include "desktop/displays/waveform.h"

#include "desktop/displays/plot_slack.h"
#include "desktop/displays/series_search.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

const WaveformSeries* Waveform::hoveredSeries() const {
    if (!hoverReadout_ || replayMode_) {
        return nullptr;
    }
    for (const WaveformSeries& curve : series_) {
        if (curve.channelId == hoverReadout_->channelId) {
            return &curve;
        }
    }
    return nullptr;
}

bool Waveform::hoverPointVisible() const {
    const WaveformSeries* curve = hoveredSeries();
    if (curve == nullptr || !curve->error.isEmpty()) {
        return false;
    }
    const auto [from, to] = visibleTimeRange();
    const double t = hoverReadout_->time;
    if (t < from || t > to) {
        return false;
    }
    if (plotRect_.width() <= 0.0 || plotRect_.height() <= 0.0) {
        return true;
    }
    const double timeSpan = paintedTimeRange_.second - paintedTimeRange_.first;
    const double valueSpan = paintedYRange_.second - paintedYRange_.first;
    const QPointF mapped(plotRect_.x() + (t - paintedTimeRange_.first) / timeSpan * plotRect_.width(),
                         plotRect_.bottom() - (hoverReadout_->value - paintedYRange_.first) / valueSpan *
                                                  plotRect_.height());
    return withPointSlack(plotRect_).contains(mapped);
}

// Moves the hover readout to the pinned curve's point nearest in time to the
// pointer's x. Answers whether the readout changed.
bool Waveform::relocatePinnedReadout(double from, double to) {
    // A press that missed the hover readout pins no curve (an empty id
    // would match the unselectable curves).
    if (!pinnedReadout_ || pinnedReadout_->channelId.empty()) {
        return false;
    }
    const WaveformSeries* curve = nullptr;
    for (const WaveformSeries& candidate : series_) {
        if (candidate.channelId == pinnedReadout_->channelId) {
            curve = &candidate;
            break;
        }
    }
    if (curve == nullptr || !curve->error.isEmpty() || plotRect_.width() <= 0.0 || plotRect_.height() <= 0.0) {
        return false;
    }
    const double share = std::clamp((pinnedReadout_->pinnedX - plotRect_.x()) / plotRect_.width(), 0.0, 1.0);
    const double target = from + share * (to - from);
    const double tolerance = (yHigh_ - yLow_) * kPointSlack / plotRect_.height();
    const SeriesPoint* best = nullptr;
    const auto& points = curve->points;
    for (std::size_t i = firstPointAtOrAfter(points, from); i < points.size() && points[i].time <= to; ++i) {
        const SeriesPoint& point = points[i];
        if (!std::isfinite(point.value) || point.value < yLow_ - tolerance || point.value > yHigh_ + tolerance) {
            continue;
        }
        if (best == nullptr || std::abs(point.time - target) < std::abs(best->time - target)) {
            best = &point;
        }
    }
    if (best == nullptr) {
        return false;
    }
    const HoverPoint found{curve->channelId, best->time, best->value};
    if (hoverReadout_ == found) {
        return false;
    }
    hoverReadout_ = found;
    return true;
}

void Waveform::dropHoverReadout() {
    hoverReadout_.reset();
}

void Waveform::leaveFrozenZoom() {
    if (replayMode_) {
        return;
    }
    frozenZoom_.reset();
    zoomHistory_.clear();
    replaySelection_.reset();
    pinnedReadout_.reset();
    dragMode_ = DragMode::None;
    unsetCursor();
}

// A readout whose point scrolled out of view disappears a second later.
void Waveform::updateHoverTimer() {
    const bool shouldRun = hoverReadout_ && !replayMode_ && !pinnedReadout_ && !hoverPointVisible();
    if (!shouldRun) {
        hoverExpiry_->stop();
    } else if (!hoverExpiry_->isActive()) {
        hoverExpiry_->start();
    }
}

void Waveform::expireHover() {
    if (hoverReadout_ && !pinnedReadout_ && !hoverPointVisible()) {
        hoverReadout_.reset();
        emit headerChanged();
        update();
    }
}

} // namespace tovrin::desktop
