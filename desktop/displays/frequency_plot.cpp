// The spectrum plot's data and cursor: what a new spectrum does to the
// cursor, how a click or drag picks the peak near the pointer, and the arrow
// keys that step the cursor bin by bin.
#include "desktop/displays/frequency_plot.h"

#include "core/translation.h"
#include "desktop/displays/frequency_peak.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// How close, in pixels, a peak must be to the pointer to catch the cursor.
constexpr double kPeakReachPixels = 8.0;

} // namespace

SpectrumPlot::SpectrumPlot(QWidget* parent) : QWidget(parent) {
    // The arrow keys reach keyPressEvent() only while the plot has focus, which a click gives it.
    setFocusPolicy(Qt::ClickFocus);
    setCursor(Qt::CrossCursor);
    setToolTip(desktop::tr("点击或拖动跟踪附近峰值，左右方向键逐点移动，右键清除光标。"));
}

void SpectrumPlot::setData(AmplitudeSpectrumPtr spectrum, SpectrumResolution resolution, const QColor& colour,
                           const QString& message, double maxFrequencyHz) {
    // A cursor means a frequency only within one bin grid.
    if (!spectrum || (spectrum_ && spectrum_->binWidthHz != spectrum->binWidthHz)) {
        clearSelection();
    }
    // Must be compared before the pointer is moved from. Setting the same spectrum again, say with
    // another limit or colour, then does not advance a followed peak a second time.
    const bool newSpectrum = spectrum != spectrum_;
    spectrum_ = std::move(spectrum);
    maxFrequencyHz_ = maxFrequencyHz;
    // Needs the new spectrum and maximum already stored. With 2 Hz bins and the limit lowered to
    // 100 Hz the range ends at bin 50, so a cursor at bin 60 is removed rather than pulled to the
    // edge.
    if (cursorBin_ && *cursorBin_ > cursorRangeEnd()) {
        clearSelection();
    }
    if (newSpectrum) {
        followPeak(resolution);
    }
    colour_ = colour;
    message_ = message;
    update();
}

void SpectrumPlot::followPeak(SpectrumResolution resolution) {
    if (!spectrum_ || !followPeak_ || !cursorBin_ || !anchorBin_) {
        return;
    }
    // The anchor is passed but not updated, so repeated one-bin steps cannot carry the cursor
    // beyond the rule's reach from the bin the user picked.
    const std::size_t next =
        followedPeakBin(spectrum_->amplitudes, *cursorBin_, *anchorBin_, cursorRangeEnd(), resolution);
    if (next != *cursorBin_) {
        moveCursor(next);
    }
}

void SpectrumPlot::clearSelection() {
    followPeak_ = false;
    anchorBin_.reset();
    if (cursorBin_) {
        moveCursor(std::nullopt);
    }
}

// The new bin is stored before the callback runs, so a callback that asks cursorBin() gets the new
// position.
void SpectrumPlot::moveCursor(std::optional<std::size_t> bin) {
    cursorBin_ = bin;
    if (cursorChanged_) {
        cursorChanged_();
    }
    update();
}

std::size_t SpectrumPlot::cursorRangeEnd() const {
    return spectrum_ ? lastCursorBin(*spectrum_, maxFrequencyHz_) : 0;
}

// The rectangle dates from the last paint and is empty before the first one or when only the
// message was drawn. The pointer code relies on this check before dividing by its width.
bool SpectrumPlot::showsSpectrum() const {
    return spectrum_ && plotRect_.width() > 0.0 && plotRect_.height() > 0.0;
}

void SpectrumPlot::trackNearestPeak(double x) {
    if (!showsSpectrum()) {
        return;
    }
    const double bins = maxFrequencyHz_ / spectrum_->binWidthHz;
    // The clamp lets a drag run past the plot's edges and still pick a bin near the end.
    const double pointer = bins * std::clamp((x - plotRect_.left()) / plotRect_.width(), 0.0, 1.0);
    // Eight pixels expressed in bins: 1000 bins across 400 pixels give a radius of 20. The minimum
    // of 1 keeps a bin within reach when bins are wider than that.
    const double radius = std::max(kPeakReachPixels * bins / plotRect_.width(), 1.0);
    const std::size_t peak = nearestPeakBin(spectrum_->amplitudes, pointer, radius, cursorRangeEnd());
    anchorBin_ = peak;
    followPeak_ = true;
    // The anchor and following are renewed even if the bin stays the same, so clicking a cursor
    // moved by keys makes it follow again without a needless callback.
    if (cursorBin_ != peak) {
        moveCursor(peak);
    }
}

void SpectrumPlot::mousePressEvent(QMouseEvent* event) {
    const bool onPlot = showsSpectrum() && plotRect_.contains(event->position());
    if (onPlot && event->button() == Qt::LeftButton) {
        setFocus(Qt::MouseFocusReason);
        dragging_ = true;
        trackNearestPeak(event->position().x());
        event->accept();
        return;
    }
    if (onPlot && event->button() == Qt::RightButton) {
        clearSelection();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void SpectrumPlot::mouseMoveEvent(QMouseEvent* event) {
    // Only the drag flag and button are tested, not the plot area, so a drag begun on the plot
    // continues outside it.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        trackNearestPeak(event->position().x());
        event->accept();
        return;
    }
    QWidget::mouseMoveEvent(event);
}

void SpectrumPlot::mouseReleaseEvent(QMouseEvent* event) {
    if (dragging_ && event->button() == Qt::LeftButton) {
        dragging_ = false;
        trackNearestPeak(event->position().x());
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void SpectrumPlot::keyPressEvent(QKeyEvent* event) {
    const bool step = event->key() == Qt::Key_Left || event->key() == Qt::Key_Right;
    if (!cursorBin_ || !step) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Accepted before the range check, so an arrow key at either end is not passed on to the
    // parent.
    event->accept();
    const std::size_t bin = *cursorBin_;
    const bool up = event->key() == Qt::Key_Right;
    if ((up && bin >= cursorRangeEnd()) || (!up && bin == 0)) {
        return;
    }
    // Stepping by hand takes the cursor off the peak it was following.
    followPeak_ = false;
    anchorBin_.reset();
    moveCursor(up ? bin + 1 : bin - 1);
}

} // namespace tovrin::desktop
