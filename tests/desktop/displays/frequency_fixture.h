#pragma once

// Hand-built spectra and channels for the spectrum panel and plot tests, the
// pixel of a bin in the plot's last paint, mouse events sent straight to a
// widget, and a count of the paints a widget tree receives.

#include "core/channel_descriptor.h"
#include "core/fft_amplitude.h"
#include "desktop/displays/frequency_plot.h"

#include <QEvent>
#include <QObject>
#include <QPoint>

#include <cstddef>
#include <map>
#include <string>

namespace fixture {

// A spectrum of window size windowSize (windowSize / 2 + 1 bins) with every
// bin at floor, except the bins named in peaks.
tovrin::AmplitudeSpectrumPtr spectrum(std::uint64_t windowSize, double binWidthHz,
                                      const std::map<std::size_t, double>& peaks, double floor = 0.1);

// The 1000 Hz, 256-point spectrum most tests use (bin width 3.90625 Hz,
// 129 bins, 500 Hz at the top).
tovrin::AmplitudeSpectrumPtr kiloHertzSpectrum(const std::map<std::size_t, double>& peaks, double floor = 0.1);

// A channel with id and name at rateHz; unit is its sensor unit, which the
// panel shows only with a valid scale.
tovrin::ChannelDescriptor channel(const std::string& id, const std::string& name, std::uint64_t rateHz,
                                  const std::string& unit = "N", bool scaled = true);

// The pixel of bin's point on the plot's last paint; maxFrequencyHz is the
// shown maximum the plot was given.
QPoint binPoint(const tovrin::desktop::SpectrumPlot& plot, const tovrin::AmplitudeSpectrum& spectrum,
                double maxFrequencyHz, std::size_t bin);

// A mouse press, move or release at pos, sent to widget directly.
void sendMouse(QWidget& widget, QEvent::Type type, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
void click(QWidget& widget, QPoint pos, Qt::MouseButton button = Qt::LeftButton);

// Counts the paint events of a widget and all its children (present when it
// is created), from when what was set before has settled.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget& root);
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Delivers pending updates, so that every scheduled paint has happened.
void flushPaints();

} // namespace fixture
