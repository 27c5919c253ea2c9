#pragma once

// Small builders and probes for the Waveform tests: synthetic curves, private
// settings, the pixel a value lands on, and a log of emitted signals in order.

#include "desktop/displays/waveform.h"
#include "tests/support/contrast_check.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace fixture {

tovrin::SeriesPoint point(double time, double value, std::uint8_t gap = 0, std::uint8_t overRange = 0);

tovrin::desktop::WaveformSeries curve(const QString& label, std::vector<tovrin::SeriesPoint> points,
                                      const QColor& colour = QColor(0, 0, 255));

// One point per curve at each of the given times (value 0).
std::vector<tovrin::desktop::WaveformSeries> curvesEndingAt(const std::vector<double>& lastTimes);

// Points settings at a temporary folder, never the user's own.
void usePrivateSettings(const QTemporaryDir& folder);

// The pixel that holds (t, v) in the last paint of waveform.
QPoint pixelAt(const tovrin::desktop::Waveform& waveform, double t, double v);

// The smallest colour distance (sum of channel differences) between colour
// and any pixel within one pixel of at.
int closestDistance(const QImage& image, QPoint at, const QColor& colour);

// Of the inks, the index of the one found closest within one pixel of at;
// -1 when none comes near (an antialiased line's pixels stay within reach).
int inkNear(const QImage& image, QPoint at, const std::vector<QColor>& inks);

// The text areas the waveform paints in its last paint: value labels, the
// end and labelled tick labels, the axis title (while the time slider is
// hidden), or the waiting text when nothing can be drawn.
std::vector<testsupport::TextArea> paintedTextAreas(const tovrin::desktop::Waveform& waveform, bool waiting);

// The names of the waveform's signals in the order they were emitted.
class SignalLog : public QObject {
public:
    explicit SignalLog(tovrin::desktop::Waveform& waveform);
    QStringList names;
    std::vector<double> displaySeconds;
};

} // namespace fixture
