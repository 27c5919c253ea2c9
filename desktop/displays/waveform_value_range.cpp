// The value (Y) range: automatic from the data in the window, or fixed by
// setYRange or the Y stretch slider.
#include "desktop/displays/waveform.h"

#include "desktop/displays/series_search.h"

#include <QSignalBlocker>
#include <QSlider>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// Gives a flat curve a visible height: a constant 5 is shown from 4.99 to 5.01.
constexpr double kSmallestAutomaticSpan = 0.02;
constexpr int kValueSliderCentre = 500;
// 250 slider steps change the span tenfold.
constexpr double kValueSliderStepsPerDecade = 250.0;
// These bounds keep repeated slider moves from shrinking the range to nothing or growing it
// towards infinity.
constexpr double kSmallestHalfSpan = 1e-12;
constexpr double kLargestHalfSpan = 1e15;

} // namespace

// Fits the Y range to the finite values of all curves in the window. If there are none, the
// previous range stays.
void Waveform::updateAutomaticYRange(double from, double to) {
    double low = 0.0;
    double high = 0.0;
    bool found = false;
    for (const WaveformSeries& curve : series_) {
        const auto& points = curve.points;
        for (std::size_t i = windowWalkStart(points, from); i < points.size(); ++i) {
            const double value = points[i].value;
            if (std::isfinite(value)) {
                low = found ? std::min(low, value) : value;
                high = found ? std::max(high, value) : value;
                found = true;
            }
            // Tested after the value is used, so the first point at or beyond the right edge still
            // counts. A hole there ends the walk too.
            if (points[i].time >= to) {
                break;
            }
        }
    }
    if (!found) {
        return;
    }
    double minimumSpan = kSmallestAutomaticSpan;
    // Of the channels' own minimum spans the largest applies, but replay ignores them.
    if (!replayMode_) {
        for (const WaveformSeries& curve : series_) {
            if (std::isfinite(curve.minimumSpan) && curve.minimumSpan > 0.0) {
                minimumSpan = std::max(minimumSpan, curve.minimumSpan);
            }
        }
    }
    // The factor leaves 12 % of the data's height free on each side: values from 0 to 10 give a
    // span of 12.4, shown from -1.2 to 11.2.
    const double span = std::max((high - low) * 1.24, minimumSpan);
    const double centre = (low + high) / 2.0;
    yLow_ = centre - span / 2.0;
    yHigh_ = centre + span / 2.0;
}

void Waveform::setAutoY(bool enabled) {
    if (enabled == autoY_) {
        return;
    }
    autoY_ = enabled;
    if (enabled) {
        // The slider returns to the centre silently, since onValueSliderChanged would switch
        // automatic scaling off again. lastYStretch_ follows, so the next move is measured from
        // there.
        const QSignalBlocker blocker(valueSlider_);
        valueSlider_->setValue(kValueSliderCentre);
        lastYStretch_ = kValueSliderCentre;
    }
    emit displayControlsChanged();
    update();
}

void Waveform::setYRange(double low, double high) {
    if (!std::isfinite(low) || !std::isfinite(high) || !(high > low)) {
        return;
    }
    yLow_ = low;
    yHigh_ = high;
    autoY_ = false;
    emit displayControlsChanged();
    update();
}

// Up shows a smaller span around the same centre, down a larger one.
void Waveform::onValueSliderChanged(int value) {
    // Only the distance from the last position counts. Moving from 500 to 750 gives a factor of
    // 0.1, so 0 to 10 becomes 4.5 to 5.5.
    const double factor = std::pow(10.0, (lastYStretch_ - value) / kValueSliderStepsPerDecade);
    lastYStretch_ = value;
    const double centre = (yLow_ + yHigh_) / 2.0;
    const double half = std::clamp((yHigh_ - yLow_) / 2.0 * factor, kSmallestHalfSpan, kLargestHalfSpan);
    const double low = centre - half;
    const double high = centre + half;
    // Around a large centre a tiny half span vanishes in rounding and both ends coincide; the old
    // range is then kept.
    if (low < high && std::isfinite(low) && std::isfinite(high)) {
        yLow_ = low;
        yHigh_ = high;
        autoY_ = false;
        emit displayControlsChanged();
        update();
    }
}

} // namespace tovrin::desktop
