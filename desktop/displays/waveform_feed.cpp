// Taking new curves, and the edge of the buffered (smooth) scrolling window.
#include "desktop/displays/waveform.h"

#include "core/translation.h"

#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

namespace tovrin::desktop {

namespace {

// A live press held this long turns into a readout drag when new curves arrive, even if the
// pointer never moves.
constexpr auto kPinnedRelocateAfter = std::chrono::milliseconds(250);

bool holdsFiniteValue(const std::vector<WaveformSeries>& series) {
    for (const WaveformSeries& curve : series) {
        for (const SeriesPoint& point : curve.points) {
            if (std::isfinite(point.value)) {
                return true;
            }
        }
    }
    return false;
}

// How far the buffered edge trails one sample interval: whole milliseconds,
// at least 10 ms, plus 80 ms of slack.
double bufferStep(double interval) {
    // The 1e-9 keeps rounding noise in the interval from adding a whole millisecond. An interval
    // of 0.02 s gives 0.02 + 0.08 = 0.10 s, and 0.004 s is raised to the floor and gives 0.09 s.
    return std::max(std::ceil((interval - 1e-9) * 1000.0) / 1000.0, 0.01) + 0.08;
}

} // namespace

void Waveform::setSeries(std::vector<WaveformSeries> series, bool live, bool running,
                         std::optional<double> latestTime, double elapsed, double interval) {
    latestTime_ = latestTime;
    // An elapsed time that runs backwards means a new acquisition, so readouts and the buffered
    // edge of the old one no longer apply.
    const bool restarted = !live || elapsed < lastElapsed_;
    if (restarted) {
        hoverReadout_.reset();
        pinnedReadout_.reset();
    }
    // Compares with the curves still held in series_, so it has to run before they are replaced
    // below.
    const bool otherFirstCurve =
        !series.empty() && !series_.empty() && series.front().label != series_.front().label;
    if (restarted || otherFirstCurve) {
        bufferedRight_ = 0.0;
        bufferedDelay_ = 0.0;
    }
    if (live && bufferedScrolling_) {
        updateBufferedWindow(series, running, elapsed, interval);
    }
    series_ = std::move(series);
    live_ = live;
    hasFiniteValue_ = holdsFiniteValue(series_);
    caption_ = series_.size() == 1 ? series_.front().label : desktop::tr("数值（单位见图例）");
    hasData_ = true;

    statusMessage_ = live ? desktop::tr("等待采样数据") : QString();
    for (const WaveformSeries& curve : series_) {
        if (!curve.error.isEmpty()) {
            statusMessage_ = desktop::tr("运算无效：") + curve.error;
            break;
        }
    }
    lastElapsed_ = elapsed;

    if (hoverReadout_ && (replayMode_ || hoveredSeries() == nullptr)) {
        hoverReadout_.reset();
    }
    // The pin is moved with the new curves and the window visible now, since the last painted
    // window may already have scrolled on.
    if (pinnedReadout_ &&
        (pinnedReadout_->relocating || clock_->now() - pinnedReadout_->pressTime >= kPinnedRelocateAfter)) {
        pinnedReadout_->relocating = true;
        const auto [from, to] = visibleTimeRange();
        relocatePinnedReadout(from, to);
    }

    zoomControls_->show();
    valueSlider_->show();
    autoYButton_->show();

    // With nothing finite to show in replay, earlier zoom steps and the selection have no meaning
    // and are dropped.
    if (replayMode_ && !hasFiniteValue_) {
        zoomHistory_.clear();
        if (replaySelection_) {
            replaySelection_.reset();
            emit replaySelectionChanged();
        }
    }
    emit headerChanged();
    update();
}

void Waveform::updateBufferedWindow(const std::vector<WaveformSeries>& incoming, bool running, double elapsed,
                                    double interval) {
    if (interval > 0.0) {
        // While sampling runs the delay can grow but not shrink, so a shorter interval does not
        // make the edge jump.
        bufferedDelay_ = std::max(bufferedDelay_, bufferStep(interval));
    }
    // The slowest curve decides how far the edge may go.
    double oldest = std::numeric_limits<double>::infinity();
    for (const WaveformSeries& curve : incoming) {
        if (!curve.points.empty() && curve.error.isEmpty()) {
            oldest = std::min(oldest, curve.points.back().time);
        }
    }
    bufferedDelay_ = std::max(bufferedDelay_, 0.08);
    if (std::isfinite(oldest)) {
        // The edge trails the elapsed time, stops at the slowest curve's last point and never
        // moves back here. With elapsed 5.00 and a delay of 0.10 it aims for 4.90, but a curve
        // ending at 4.85 holds it there.
        bufferedRight_ = std::max(bufferedRight_, std::min(std::max(elapsed - bufferedDelay_, 0.0), oldest));
    }
    // Once stopped, the edge jumps to the newest point of all curves, including those with an
    // error, so the last samples are not left hidden behind the delay.
    if (!running) {
        double newest = 0.0;
        bool any = false;
        for (const WaveformSeries& curve : incoming) {
            if (!curve.points.empty()) {
                newest = any ? std::max(newest, curve.points.back().time) : curve.points.back().time;
                any = true;
            }
        }
        bufferedRight_ = any ? newest : 0.0;
        bufferedDelay_ = 0.0;
    }
}

} // namespace tovrin::desktop
