#pragma once

// The spectrum panel's plot: axes, the amplitude curve up to the shown
// maximum frequency, and a cursor that snaps to the peak near the pointer and
// follows it by one bin per new spectrum while it drifts.
//
//   frequency_plot.cpp        data, selection, peak tracking, mouse and keys
//   frequency_plot_paint.cpp  axes, grid, curve and the cursor's crosshair

#include "core/fft_amplitude.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace tovrin::desktop {

class SpectrumPlot : public QWidget {
public:
    explicit SpectrumPlot(QWidget* parent = nullptr);

    // Runs whenever the cursor appears, moves or goes away.
    void setCursorChangedCallback(std::function<void()> callback) { cursorChanged_ = std::move(callback); }

    // The spectrum to show (null shows message instead), its resolution (how
    // far a followed peak may stray), the curve colour and the highest
    // frequency shown, in hertz.
    void setData(AmplitudeSpectrumPtr spectrum, SpectrumResolution resolution, const QColor& colour,
                 const QString& message, double maxFrequencyHz);

    // Removes the cursor and stops following a peak.
    void clearSelection();
    // Lets the value-axis margin shrink again (it only grows while one
    // channel is shown, so the plot does not jitter as the peak changes).
    void resetValueLabelWidth() { widestValueLabel_ = 0; }

    std::optional<std::size_t> cursorBin() const { return cursorBin_; }
    bool followsPeak() const { return followPeak_; }
    // The text shown instead of a plot (empty while a spectrum is shown).
    QString message() const { return message_; }
    // The plotted area of the last paint; empty when nothing was plotted.
    QRectF plotRect() const { return plotRect_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The last bin the cursor may take at the shown maximum; 0 without data.
    std::size_t cursorRangeEnd() const;
    void trackNearestPeak(double x);
    void followPeak(SpectrumResolution resolution);
    void moveCursor(std::optional<std::size_t> bin);
    bool showsSpectrum() const;

    std::function<void()> cursorChanged_;
    QRectF plotRect_;
    int widestValueLabel_ = 0;
    std::optional<std::size_t> cursorBin_;
    std::optional<std::size_t> anchorBin_;
    bool dragging_ = false;
    bool followPeak_ = false;
    AmplitudeSpectrumPtr spectrum_;
    double maxFrequencyHz_ = 0.0;
    QColor colour_;
    QString message_;
};

} // namespace tovrin::desktop
