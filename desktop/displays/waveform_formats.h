#pragma once

// Number and time texts of the waveform's axes and header.

#include <QString>

namespace tovrin::desktop {

// "mm:ss.ss" with a leading "-" for negative t: 75.5 → "01:15.50".
QString formatMinutesSeconds(double t);

// A value-axis label with 3 decimals; never "-0.000".
QString formatValueLabel(double value);

// A shown span: "0.25 秒" below 1 s, "12.50 秒", "01:15" or "01:02:05".
QString formatDuration(double seconds);

// The acquisition time after the status: " · 已采集 12.50 秒", " · 已采集 01:15".
QString formatElapsedSuffix(double seconds);

// The tick spacing for a window of span seconds: 1, 2 or 5 times a power of
// ten, at least a fifth of the span. 0 for a span that is not positive.
double timeTickStep(double span);

} // namespace tovrin::desktop
