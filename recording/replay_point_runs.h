#pragma once

// The statistics of a time window over a list of points, taken in runs: the
// points are cut into runs of kStatisticsRunPoints, each run's statistics
// kept beside them, so that a window takes the runs it covers whole and
// only the points at its two ends one by one.

#include "core/series_point.h"
#include "recording/replay_range_accumulator.h"

#include <cstddef>
#include <span>
#include <vector>

namespace tovrin::desktop {

inline constexpr std::size_t kStatisticsRunPoints = 1024;

// The statistics of each run of the points in turn.
std::vector<RangeAccumulator> statisticsRuns(std::span<const SeriesPoint> points);

// The points from index first (the first one inside the window) up to time
// to taken in; points in ascending time, runs made from them by
// statisticsRuns.
RangeAccumulator accumulateWindow(std::span<const SeriesPoint> points, std::span<const RangeAccumulator> runs,
                                  std::size_t first, double to);

} // namespace tovrin::desktop
