// Which time window the Waveform shows, and the controls that change it:
// display seconds, automatic X, buffered scrolling, zoom buttons, the time
// slider and the freeze.
#include "desktop/displays/waveform.h"

#include "core/translation.h"

#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace tovrin::desktop {

namespace {

// The shortest window that still maps to pixels.
constexpr double kMinimumWindow = 0.001;

// The time slider is logarithmic: 0 is 0.1 s and 1000 is 60 s.
int timeSliderPosition(double seconds) {
    // 600 is the ratio of 60 s to 0.1 s. For 1 s the result is ln(10) / ln(600) * 1000, rounded to
    // 360.
    return static_cast<int>(std::lround(std::log(seconds / Waveform::kMinimumDisplaySeconds) * 1000.0 /
                                        std::log(600.0)));
}

// Whole slider steps do not give back exact seconds: position 360 yields about 1.0003 s, not 1 s.
double timeSliderSeconds(int position) {
    return Waveform::kMinimumDisplaySeconds * std::pow(600.0, position / 1000.0);
}

} // namespace

// Decides the window by precedence: replay first, then the placeholder for no data, the freeze,
// live data, and finally stopped data. pushZoomHistory and setTimeWindow take the current window
// from here, so the order matters to them too.
Waveform::Range Waveform::visibleTimeRange() const {
    const double n = displaySeconds_;
    if (replayMode_) {
        return replayView_;
    }
    if (!hasData_) {
        return {0.0, 10.0};
    }
    // A frozen zoom overrides the window derived from the freeze time; clearing it brings that
    // window back.
    if (frozenTime_) {
        if (frozenZoom_) {
            return *frozenZoom_;
        }
        const double t = *frozenTime_;
        // A freeze at the very start still shows a window that maps to pixels.
        return autoTimeAxis_ ? Range{0.0, std::max(t, kMinimumWindow)} : Range{t - n, t};
    }
    // The newest point among the curves without an error is only a fallback for the right edge.
    // Buffered scrolling uses its own edge, and otherwise latestTime_ wins if set.
    if (live_) {
        double a = 0.0;
        bool any = false;
        for (const WaveformSeries& curve : series_) {
            if (!curve.points.empty() && curve.error.isEmpty()) {
                a = any ? std::max(a, curve.points.back().time) : curve.points.back().time;
                any = true;
            }
        }
        if (bufferedScrolling_) {
            a = std::max(bufferedRight_, kMinimumWindow);
        } else if (latestTime_) {
            a = *latestTime_;
        }
        // A fixed window may begin below zero: with 10 s shown and the newest time at 4, it runs
        // from -6 to 4, so the data enters from the right.
        return autoTimeAxis_ ? Range{0.0, std::max(a, kMinimumWindow)} : Range{a - n, a};
    }
    double c = lastElapsed_;
    for (const WaveformSeries& curve : series_) {
        if (!curve.points.empty()) {
            c = std::max(c, curve.points.back().time);
        }
    }
    if (autoTimeAxis_ && c > 0.0) {
        return {0.0, std::max(c, kMinimumWindow)};
    }
    // Stopped data never puts the left edge below zero. With n = 10, c = 4 gives 0 to 10 and c =
    // 25 gives 15 to 25.
    const double m = std::max(n, c);
    return {m - n, m};
}

void Waveform::setDisplaySeconds(double seconds) {
    // The current value is still accepted while the X axis is automatic, because choosing it then
    // switches back to a fixed span.
    if (!std::isfinite(seconds) || seconds > kMaximumDisplaySeconds || seconds < kMinimumDisplaySeconds ||
        (seconds == displaySeconds_ && !autoTimeAxis_)) {
        return;
    }
    autoTimeAxis_ = false;
    displaySeconds_ = seconds;
    // The freeze itself stays; only the zoom, its history, the selection and the pinned readout
    // go, so the new span shows up to the freeze time.
    if (frozen()) {
        leaveFrozenZoom();
    }
    {
        // Without the blocker the rounded slider position could come back as a slightly different
        // number of seconds and replace the exact value.
        const QSignalBlocker blocker(timeSlider_);
        timeSlider_->setValue(timeSliderPosition(seconds));
    }
    timeSlider_->setToolTip(desktop::tr("X轴显示 %1 秒；拖动调整时间范围").arg(QString::number(seconds, 'g', 4)));
    zoomInButton_->setEnabled(seconds > kMinimumDisplaySeconds);
    zoomOutButton_->setEnabled(seconds < kMaximumDisplaySeconds);
    update();
    emit displaySecondsChanged(seconds);
    emit headerChanged();
    emit displayControlsChanged();
}

// Listeners receive 0.0 for automatic. displaySeconds_ is left untouched, so switching automatic
// off returns to the previous span.
void Waveform::setAutoTimeAxis(bool enabled) {
    if (enabled == autoTimeAxis_) {
        return;
    }
    autoTimeAxis_ = enabled;
    if (frozen()) {
        leaveFrozenZoom();
    }
    emit displaySecondsChanged(enabled ? 0.0 : displaySeconds_);
    emit headerChanged();
    emit displayControlsChanged();
    update();
}

void Waveform::setBufferedScrolling(bool enabled) {
    if (enabled == bufferedScrolling_) {
        return;
    }
    // Edge and delay restart from zero, so nothing carries over from an earlier use of buffering.
    bufferedScrolling_ = enabled;
    bufferedRight_ = 0.0;
    bufferedDelay_ = 0.0;
    emit headerChanged();
    emit displayControlsChanged();
    update();
}

// An empty time ends the freeze. Any change of the time discards the previous frozen zoom, whose
// window belonged to the old moment.
void Waveform::setFrozenTime(std::optional<double> time) {
    // A time that is not a number would leave no window to draw.
    if ((time && !std::isfinite(*time)) || time == frozenTime_) {
        return;
    }
    frozenTime_ = time;
    leaveFrozenZoom();
    // Qt reports mouse moves without a pressed button only while tracking is on.
    setMouseTracking(replayMode_ || frozen());
    setToolTip(frozen() ? desktop::tr("拖选时间范围，单击选区放大，右键返回上一级") : QString());
    emit headerChanged();
    update();
}

// --- Controls. In replay the slider and buttons change the replayed span.

void Waveform::onTimeSliderValueChanged(int value) {
    if (replayMode_) {
        onReplaySliderValueChanged(value);
    } else {
        setDisplaySeconds(timeSliderSeconds(value));
    }
}

// In replay the view from before the drag is saved once, and the flag then stops
// onReplaySliderValueChanged from adding an entry per step, which could push all older entries
// out.
void Waveform::onTimeSliderPressed() {
    timeSliderHideDelay_->stop();
    if (replayMode_) {
        // One history entry for the whole drag.
        pushZoomHistory();
        replaySliderDragging_ = true;
    }
}

void Waveform::onTimeSliderReleased() {
    replaySliderDragging_ = false;
    timeSliderHideDelay_->start();
}

// Replay halves the span. Otherwise the search runs backwards for the first preset below the
// current seconds, which is the nearest one only while kZoomPresets is in ascending order. With
// none below, nothing happens.
void Waveform::zoomIn() {
    if (replayMode_) {
        setWindowSpan(true, (replayView_.second - replayView_.first) * 0.5);
        return;
    }
    const auto below = std::find_if(std::rbegin(kZoomPresets), std::rend(kZoomPresets),
                                    [this](double preset) { return preset < displaySeconds_; });
    if (below != std::rend(kZoomPresets)) {
        setDisplaySeconds(*below);
    }
}

// Doubling beyond the recording is harmless in replay, as setTimeWindow limits the span to the
// full range.
void Waveform::zoomOut() {
    if (replayMode_) {
        setWindowSpan(true, (replayView_.second - replayView_.first) * 2.0);
        return;
    }
    const auto above = std::find_if(std::begin(kZoomPresets), std::end(kZoomPresets),
                                    [this](double preset) { return preset > displaySeconds_; });
    if (above != std::end(kZoomPresets)) {
        setDisplaySeconds(*above);
    }
}

} // namespace tovrin::desktop
