/*
 * Builds the cache of a channel and answers cursor, statistics and plot queries from it by binary
 * search, so the points must be in ascending time. cacheOfAllPoints keeps every point with its
 * runs, while takeSummary cuts a cache down to its end points. The queries return values without
 * the tare; taredStatistics takes it off statistics afterwards.
 */
#include "desktop/window/replay_cache.h"

#include "core/envelope.h"
#include "desktop/displays/series_search.h"

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

ReplayChannelCache cacheOfAllPoints(std::vector<SeriesPoint> points, std::vector<double> rawValues) {
    ReplayChannelCache cache;
    cache.points = std::move(points);
    cache.rawValues = std::move(rawValues);
    cache.runs = statisticsRuns(cache.points);
    RangeAccumulator whole;
    // Merging the runs gives the whole recording's range without a second walk over the points;
    // with nothing counted, range and flags keep their zeros.
    for (const RangeAccumulator& run : cache.runs) {
        whole.merge(run);
    }
    if (whole.count > 0) {
        cache.minimum = whole.minimum.value;
        cache.maximum = whole.maximum.value;
        cache.flags = whole.overRange ? 1 : 0;
    }
    return cache;
}

bool takeSummary(ReplayChannelCache& cache, const ReplayChannelSummary& summary) {
    if (!summary.first) {
        return false;
    }
    cache.points.assign(1, *summary.first);
    if (summary.last && summary.last->time > summary.first->time) {
        cache.points.push_back(*summary.last);
    }
    // Both belong to the points just replaced, so leaving them would pair old data with the new
    // points.
    cache.rawValues.clear();
    cache.runs.clear();
    cache.minimum = summary.minimum;
    cache.maximum = summary.maximum;
    cache.flags = summary.overRange ? 1 : 0;
    return true;
}

std::optional<std::size_t> nearestSeriesPoint(std::span<const SeriesPoint> points, double t) {
    // NaN needs its own test, as these comparisons are false for it. Past this check lower_bound
    // cannot return the end, so points[index] exists.
    if (points.empty() || std::isnan(t) || t < points.front().time || t > points.back().time) {
        return std::nullopt;
    }
    const auto after = std::lower_bound(points.begin(), points.end(), t,
                                        [](const SeriesPoint& point, double time) { return point.time < time; });
    const auto index = static_cast<std::size_t>(after - points.begin());
    const SeriesPoint& p = points[index];
    if (index == 0 || p.time == t) {
        return index;
    }
    if (p.gap != 0) {
        return std::nullopt;
    }
    const SeriesPoint& earlier = points[index - 1];
    // With points at 1 and 2, a t of 1.25 lies 0.25 and 0.75 away and reads the earlier; 1.5 is a
    // tie and reads the later.
    return t - earlier.time < p.time - t ? index - 1 : index;
}

std::optional<ReplayCursorValue> cachedCursorValue(const ReplayChannelCache& cache, double t) {
    const std::optional<std::size_t> index = nearestSeriesPoint(cache.points, t);
    if (!index) {
        return std::nullopt;
    }
    const SeriesPoint& point = cache.points[*index];
    ReplayCursorValue value;
    value.time = point.time;
    value.value = point.value;
    value.gap = point.gap != 0;
    value.overRange = point.overRange != 0;
    value.raw = *index < cache.rawValues.size() ? cache.rawValues[*index] : 0.0;
    return value;
}

WindowStatistics cachedWindowStatistics(const ReplayChannelCache& cache, double from, double to) {
    return accumulateWindow(cache.points, cache.runs, firstPointAtOrAfter(cache.points, from), to).statistics();
}

WindowStatistics taredStatistics(WindowStatistics statistics, double tare) {
    if (statistics.count == 0) {
        return statistics;
    }
    statistics.minimum -= tare;
    statistics.maximum -= tare;
    statistics.mean -= tare;
    // The squared rms is the squared mean plus the squared deviation, so the mean must be moved
    // first: mean 7, deviation 4 and tare 4 give mean 3 and rms 5.
    statistics.rms = std::hypot(statistics.mean, statistics.standardDeviation);
    return statistics;
}

std::vector<SeriesPoint> cachedPlotPoints(const std::vector<SeriesPoint>& points, double from, double to) {
    const std::size_t begin = windowWalkStart(points, from);
    const auto afterWindow = std::upper_bound(points.begin(), points.end(), to,
                                              [](double time, const SeriesPoint& point) { return time < point.time; });
    std::size_t end = static_cast<std::size_t>(afterWindow - points.begin());
    // Takes in one point past the window: with times 0, 1, 2, 3, 4 and a window ending at 2.5,
    // upper_bound gives 3 and end becomes 4.
    if (end < points.size()) {
        ++end;
    }
    if (begin >= end) {
        return {};
    }
    return minMaxEnvelope(std::span<const SeriesPoint>(points).subspan(begin, end - begin), kReplayPlotPoints);
}

} // namespace tovrin::desktop
