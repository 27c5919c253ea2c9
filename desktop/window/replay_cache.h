#pragma once

// What the replay page keeps of each listed channel of the open recording,
// and the rules that read it: the value a cursor reads, the points a plot
// window draws and the statistics of a time window. With an archive the
// cache holds only a channel's first and last points (the archive answers
// the rest); without one it holds every point.

#include "core/series_point.h"
#include "recording/replay_query_records.h"
#include "recording/replay_point_runs.h"
#include "recording/replay_range_accumulator.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovrin::desktop {

struct ReplayChannelCache {
    std::vector<SeriesPoint> points; // ascending time
    // Without an archive, for a channel that is not calculated: the recorded
    // value of each point, index-aligned with points; else empty.
    std::vector<double> rawValues;
    double minimum = 0.0; // of the values over the whole recording
    double maximum = 0.0;
    double tare = 0.0;       // subtracted from every shown value; 0 = none
    std::uint8_t flags = 0;  // 1 when a point is over range
    // Without an archive: the statistics of each run of kStatisticsRunPoints
    // points in turn, so that a window's statistics take the runs it covers
    // whole instead of every point again.
    std::vector<RangeAccumulator> runs;
};

// A plot frame gets at most this many points per channel.
inline constexpr std::size_t kReplayPlotPoints = 1600;

// A cache of every point of a channel, its range, flags and runs taken from
// the points; rawValues may be empty.
ReplayChannelCache cacheOfAllPoints(std::vector<SeriesPoint> points, std::vector<double> rawValues);

// Replaces the points by the summary's first point and, when later, its last
// point, with its range and over-range flag; the tare stays. False (nothing
// changed) when the summary holds no point.
bool takeSummary(ReplayChannelCache& cache, const ReplayChannelSummary& summary);

// The point a cursor at time t reads: none without points, outside the first
// and last point times, or between two points of which the later follows a
// gap; else the point at or after t when it is the first point or exactly at
// t, otherwise the nearer of the two around t (the later on a tie).
std::optional<std::size_t> nearestSeriesPoint(std::span<const SeriesPoint> points, double t);

// The cursor value of a cache holding every point (none where
// nearestSeriesPoint finds none).
std::optional<ReplayCursorValue> cachedCursorValue(const ReplayChannelCache& cache, double t);

// The statistics of the cached points with time in [from, to], untared;
// all zero without one.
WindowStatistics cachedWindowStatistics(const ReplayChannelCache& cache, double from, double to);

// Statistics of values less the tare: minimum, maximum and mean move, the
// deviation and the flags stay, the rms follows the moved mean. A count of 0
// stays as it is.
WindowStatistics taredStatistics(WindowStatistics statistics, double tare);

// The points a plot of [from, to] draws from a cache holding every point:
// from the last point before the window to the first after it, reduced to
// at most kReplayPlotPoints by the min/max envelope.
std::vector<SeriesPoint> cachedPlotPoints(const std::vector<SeriesPoint>& points, double from, double to);

} // namespace tovrin::desktop
