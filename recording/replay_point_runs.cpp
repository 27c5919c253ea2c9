/*
 * Sums up points in runs of fixed length and answers a time window from whole runs plus single
 * points at both ends. accumulateWindow relies on runs[k] starting at point k *
 * kStatisticsRunPoints, the order in which statisticsRuns builds them.
 */
#include "recording/replay_point_runs.h"

#include <algorithm>

namespace tovrin::desktop {

std::vector<RangeAccumulator> statisticsRuns(std::span<const SeriesPoint> points) {
    std::vector<RangeAccumulator> runs;
    runs.reserve((points.size() + kStatisticsRunPoints - 1) / kStatisticsRunPoints);
    for (std::size_t start = 0; start < points.size(); start += kStatisticsRunPoints) {
        RangeAccumulator run;
        for (const SeriesPoint& point : points.subspan(start, std::min(kStatisticsRunPoints, points.size() - start))) {
            run.add(point);
        }
        runs.push_back(run);
    }
    return runs;
}

RangeAccumulator accumulateWindow(std::span<const SeriesPoint> points, std::span<const RangeAccumulator> runs,
                                  std::size_t first, double to) {
    std::size_t i = first;
    RangeAccumulator accumulator;
    const auto addPointsUntil = [&](std::size_t end) {
        for (; i < end && points[i].time <= to; ++i) {
            accumulator.add(points[i]);
        }
    };
    // The points before the first whole run, then whole runs that end inside
    // the window, then the points of the run the window ends in.
    const std::size_t nextRun = (i + kStatisticsRunPoints - 1) / kStatisticsRunPoints * kStatisticsRunPoints;
    // With first at 1500, nextRun is 2048 and points 1500 to 2047 are added singly; a first of
    // 2048 is already a run's start and adds none here.
    addPointsUntil(std::min(points.size(), nextRun));
    while (i < points.size() && i % kStatisticsRunPoints == 0 && i / kStatisticsRunPoints < runs.size()) {
        const std::size_t end = std::min(points.size(), i + kStatisticsRunPoints);
        // Times ascend, so a last point inside the window puts the whole run inside.
        if (points[end - 1].time > to) {
            break;
        }
        accumulator.merge(runs[i / kStatisticsRunPoints]);
        i = end;
    }
    addPointsUntil(points.size());
    return accumulator;
}

} // namespace tovrin::desktop
