#pragma once

// Turns a channel's live state into the points a plot draws for one window
// length: the raw points of a short window, a min/max envelope of the
// millisecond (or coarse) buckets, or one statistics point per display bucket.
// Every series is reduced to at most kMaxSeriesPoints points.

#include "engine/acquisition_snapshot.h"
#include "engine/channel_live_state.h"

#include <optional>
#include <vector>

namespace tovrin {

inline constexpr std::uint64_t kMaxSeriesPoints = 1600;

// The longest window shown as raw points (display mode 0 only).
inline constexpr double kRawPointWindowSeconds = 1.0;

// What one series is built for.
struct SeriesRequest {
    double windowSeconds = 0.0; // 0: the whole history
    double windowStart = 0.0;   // time from which the window's points are taken
    DisplayMode mode = DisplayMode::Envelope;
    double statisticsIntervalSeconds = 0.1;
};

// Where the window of a series starts, for a channel whose newest point is at
// newestTime. spacing is the largest sample spacing among the displayed
// channels; runSeconds, the elapsed time of a running run, makes the start
// follow the clock so that a channel whose samples lag behind the others is
// not drawn over a shorter window.
double seriesWindowStart(double newestTime, double windowSeconds, double spacing, DisplayMode mode,
                         double statisticsIntervalSeconds, std::optional<double> runSeconds);

// Builds series; keeps its working storage from one series to the next, so
// that a snapshot rebuild does not allocate for the intermediate points.
// Not thread-safe: the engine uses its one builder under its mutex.
class SeriesBuilder {
public:
    // The live state must hold at least one point.
    DisplaySeries build(const ChannelLiveState& live, const SeriesRequest& request);

private:
    void rawPoints(const ChannelLiveState& live, double windowStart);
    void envelope(const ChannelLiveState& live, std::size_t firstFine, bool wholeHistory);
    void statisticsCurve(const ChannelLiveState& live, std::size_t firstFine, bool wholeHistory, std::int64_t widthMs,
                         DisplayMode mode);
    void appendPoint(const SeriesPoint& point);

    std::vector<SeriesPoint> output_;
};

} // namespace tovrin
