#pragma once

#include "core/series_point.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace tovrin::desktop {

// One curve handed to a Waveform.
struct WaveformSeries {
    QString label;                   // legend name; the header caption when it is the only curve
    QString unit;                    // unit symbol of the legend and the hover readout
    QColor color;                    // curve colour
    std::vector<SeriesPoint> points; // ascending time; a non-finite value is a hole
    QString error;                   // calculation error of a calculated channel; empty when none
    std::string channelId;           // UTF-8; empty makes the curve unselectable
    std::int64_t ordinal = 0;        // number after "CH"; below 1: position in the vector + 1
    double lowLimit = 0.0;           // the channel's valid output range ...
    double highLimit = 0.0;
    bool hasLimits = false;          // ... when this is set
    double minimumSpan = 0.0;        // smallest span automatic Y scaling may show; <= 0 or non-finite: none
};

} // namespace tovrin::desktop
