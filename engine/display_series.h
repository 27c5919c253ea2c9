#pragma once

// Turns a channel's live state into the points a plot draws for one window
// length: the raw points of a short window, a min/max envelope of display
// buckets, or one statistics point per display bucket. Every series is
// reduced to at most kMaxSeriesPoints points.
//
// Display buckets are whole milliseconds aligned to multiples of their
// width, so a bucket that has closed never changes: a builder keeps what
// each closed bucket contributes and, on the next build of the same series,
// computes only the buckets that closed since, the open one at the end and
// the one that the window's start cuts.

#include "engine/acquisition_snapshot.h"
#include "engine/channel_live_state.h"
#include "engine/display_slots.h"

#include <map>
#include <optional>
#include <string>
#include <utility>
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

// Width in milliseconds of the display buckets of a series.
std::int64_t displayBucketMs(const SeriesRequest& request);

// Builds series. With a series key (the channel), it keeps the closed
// display buckets of each key and window length for the next build of the
// same series; without, it builds from the live state alone. Both give the
// same points. Not thread-safe: the engine uses its one builder under its
// mutex.
class SeriesBuilder {
public:
    // The live state must hold at least one point.
    DisplaySeries build(const ChannelLiveState& live, const SeriesRequest& request);
    DisplaySeries build(const std::string& key, const ChannelLiveState& live, const SeriesRequest& request);
    // Brings the kept display buckets of the series up to date, as build
    // would, without making its points (nothing is kept for raw points and
    // the whole history, which read no more than their points).
    void keepUpToDate(const std::string& key, const ChannelLiveState& live, const SeriesRequest& request);

    // Marks the start of a round of builds; forgetUnused then drops the kept
    // series that the round did not build.
    void beginRound() { ++round_; }
    void forgetUnused();
    // Drops every kept series.
    void forgetAll() { kept_.clear(); }
    std::size_t keptSeries() const { return kept_.size(); }

private:
    DisplaySeries buildWith(DisplaySlots* kept, const ChannelLiveState& live, const SeriesRequest& request);
    // Updates the slots for the request's window (neither raw points nor the
    // whole history).
    static void updateSlots(DisplaySlots& slots, const ChannelLiveState& live, const SeriesRequest& request,
                            bool withEnds = true);
    void rawPoints(const ChannelLiveState& live, double windowStart);
    void wholeHistory(const ChannelLiveState& live, const SeriesRequest& request, DisplaySeries& series);
    void appendPoint(const SeriesPoint& point);

    struct Kept {
        DisplaySlots displayBuckets;
        std::uint64_t round = 0;
    };
    std::map<std::pair<std::string, double>, Kept> kept_;
    std::uint64_t round_ = 0;
    std::vector<SeriesPoint> output_;
};

} // namespace tovrin
