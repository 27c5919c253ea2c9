#pragma once

// What the replay archive hands back: the progress of a background load and
// the answers of the replay queries. Times are on the replay time axis,
// values are engineering values.

#include "core/fft_amplitude.h"
#include "core/series_point.h"

#include <cstdint>
#include <optional>

namespace tovrin::desktop {

struct ReplayLoadProgress {
    bool loading = false;
    bool endedEarly = false; // the load stopped because it was cancelled
    std::uint64_t bytesDone = 0;
    std::uint64_t bytesTotal = 0;
};

struct ReplayChannelSummary {
    std::optional<SeriesPoint> first; // first finite point
    std::optional<SeriesPoint> last;  // last finite point so far
    double minimum = 0.0;
    double maximum = 0.0;
    bool overRange = false;
};

struct ReplayCursorValue {
    double time = 0.0;
    double value = 0.0;
    bool gap = false; // samples before this one are missing
    bool overRange = false;
    double raw = 0.0; // the sample as stored: a raw code or an f64 value
};

// An invalid result has no spectrum, both times 0 and valid false.
struct ReplaySpectrum {
    AmplitudeSpectrumPtr spectrum;
    double startTime = 0.0; // oldest sample used
    double endTime = 0.0;   // newest sample used
    bool valid = false;
};

} // namespace tovrin::desktop
