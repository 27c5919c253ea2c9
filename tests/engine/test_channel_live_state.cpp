// A channel's live state against a brute-force reference that keeps every
// point: the 10 s window statistics and extremes, the 60 s history, the
// millisecond buckets and the coarse buckets of the whole run.
#include "engine/channel_live_state.h"

#include "core/sample_block.h"
#include "core/sample_flags.h"

#include <QtTest>

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>
#include <random>
#include <vector>

using namespace tovrin;

namespace {

// One finite sample as it was recorded. A set gap means that the line breaks before this point,
// not after it.
struct Point {
    double time;
    double value;
    bool gap;
    bool alarm;
};

// The reference's statistics of a set of points.
struct Reference {
    // The extremes and end points mean nothing while the count is 0, and mean and M2 stay 0 until
    // finish() has run.
    std::uint64_t count = 0;
    double sum = 0.0;
    double sumSquares = 0.0;
    double mean = 0.0;
    double m2 = 0.0;
    Point first{};
    Point last{};
    Point min{};
    Point max{};
    bool gap = false;
    bool alarm = false;

    // Expects the points in time order, since first and last follow the order of the calls. The
    // strict comparisons keep the earliest of equal values: for 2, 1, 1 the minimum is the second
    // point, not the third.
    void add(const Point& p) {
        if (count == 0 || p.value < min.value) {
            min = p;
        }
        if (count == 0 || p.value > max.value) {
            max = p;
        }
        if (count == 0) {
            first = p;
        }
        last = p;
        ++count;
        sum += p.value;
        sumSquares += p.value * p.value;
        gap = gap || p.gap;
        alarm = alarm || p.alarm;
    }
    // M2 by a second pass over the same points.
    void finish(const std::vector<const Point*>& points) {
        // Needs the same points that were added, and at least one of them, or the division gives
        // NaN. For 1, 2, 6 the mean is 3 and M2 is 4 + 1 + 9 = 14. Working from the plain values
        // keeps the reference independent of any running update in the live state.
        mean = sum / static_cast<double>(count);
        m2 = 0.0;
        for (const Point* p : points) {
            m2 += (p->value - mean) * (p->value - mean);
        }
    }
};

// The millisecond a time falls in: 0.2505 s gives 250. Rounding down rather than towards zero
// matters below zero, where -0.0005 s gives -1. The keys are compared with those of the buckets,
// so both sides must cut time in the same way.
std::int64_t keyOf(double t) {
    return static_cast<std::int64_t>(std::floor(t * 1000.0));
}

bool close(double a, double b, double scale) {
    return std::fabs(a - b) <= 1e-9 * std::max(1.0, scale);
}

// Checks one bucket against the points that should be in it, which must be non-empty and in time
// order. A failing check leaves this function alone, not the test, so the long tests ask
// currentTestFailed() afterwards.
void compareBucket(const SampleBucket& bucket, const std::vector<const Point*>& points) {
    Reference expected;
    for (const Point* p : points) {
        expected.add(*p);
    }
    expected.finish(points);
    QCOMPARE(bucket.count, expected.count);
    QVERIFY(close(bucket.sum, expected.sum, std::fabs(expected.sumSquares)));
    QVERIFY(close(bucket.sumSquares, expected.sumSquares, expected.sumSquares));
    QVERIFY(close(bucket.mean, expected.mean, std::fabs(expected.mean)));
    QVERIFY(close(bucket.m2, expected.m2, expected.sumSquares));
    // The earliest point stays on equal values.
    QCOMPARE(bucket.minPoint.time, expected.min.time);
    // Extremes are matched by time because equal values are frequent in the data; comparing values
    // would not notice the wrong one of two equal points.
    QCOMPARE(bucket.maxPoint.time, expected.max.time);
    QCOMPARE(bucket.firstPoint.time, expected.first.time);
    QCOMPARE(bucket.lastPoint.time, expected.last.time);
    QCOMPARE(bucket.gap, expected.gap);
    QCOMPARE(bucket.alarm, expected.alarm);
}

// Compares the state with a reference built from every point recorded.
void compareWithReference(const ChannelLiveState& live, const std::vector<Point>& all) {
    // The newest point defines where the window, the history and the trimming end, so the
    // reference must not be empty here.
    const double t = all.back().time;

    std::vector<const Point*> window;
    Reference windowRef;
    for (const Point& p : all) {
        // The edge is inclusive: a sample exactly one window length older than the newest still
        // counts.
        if (p.time >= t - ChannelLiveState::kWindowSeconds) {
            window.push_back(&p);
            windowRef.add(p);
        }
    }
    windowRef.finish(window);
    QCOMPARE(live.windowCount, windowRef.count);
    QVERIFY(close(live.windowSum, windowRef.sum, windowRef.sumSquares));
    QVERIFY(close(live.windowSumSquares, windowRef.sumSquares, windowRef.sumSquares));
    QVERIFY(close(live.windowMean, windowRef.mean, windowRef.sumSquares));
    // Checked apart from the tolerance below, which would accept a slightly negative value; a
    // deviation taken from that would be the root of a negative number.
    QVERIFY(live.windowM2 >= 0.0);
    QVERIFY(close(live.windowM2, windowRef.m2, windowRef.sumSquares));
    // The fronts hold the extremes of the window. Their values are compared here;
    // windowExtremesAreSamplesOfTheWindow checks that their times fit.
    QCOMPARE(live.windowMinima.front().value, windowRef.min.value);
    QCOMPARE(live.windowMaxima.front().value, windowRef.max.value);

    // Points are in time order, so the kept ones are the last ones of the reference, and the
    // oldest of them sits at size - kept.
    std::size_t kept = 0;
    for (const Point& p : all) {
        kept += p.time >= t - ChannelLiveState::kHistorySeconds ? 1 : 0;
    }
    QCOMPARE(live.history.size(), kept);
    QCOMPARE(live.history.front().time, all[all.size() - kept].time);
    QCOMPARE(live.history.back().time, t);

    // The interval is the distance of the newest pair not separated by a break. For times 1.0, 1.5
    // and a break at 4.0 it is 0.5, and it stays 0 while there is no such pair.
    double interval = 0.0;
    for (std::size_t i = all.size() - 1; i > 0; --i) {
        if (!all[i].gap) {
            interval = all[i].time - all[i - 1].time;
            break;
        }
    }
    QCOMPARE(live.interval, interval);

    Reference everything;
    for (const Point& p : all) {
        everything.add(p);
    }
    QCOMPARE(live.minimum, everything.min.value);
    QCOMPARE(live.maximum, everything.max.value);
    QCOMPARE(live.rangeAlarmSeen, everything.alarm);

    // Millisecond buckets back to the trim limit.
    const std::int64_t oldestKey = keyOf(t - 60.0 - std::max(4.0 * interval, 1.0));
    std::map<std::int64_t, std::vector<const Point*>> fine;
    for (const Point& p : all) {
        if (keyOf(p.time) >= oldestKey) {
            // Milliseconds without samples get no entry, just as the state keeps no empty buckets,
            // and the map's order is the order expected of the bucket list.
            fine[keyOf(p.time)].push_back(&p);
        }
    }
    QCOMPARE(live.fineBuckets.size(), fine.size());
    std::size_t i = 0;
    for (const auto& [key, points] : fine) {
        QCOMPARE(live.fineBuckets[i].key, key);
        compareBucket(live.fineBuckets[i], points);
        ++i;
    }

    // Coarse buckets: every closed millisecond of the run, grouped by width.
    const std::int64_t width = live.coarseBucketMs;
    // The newest millisecond may still receive samples, so it is missing from the coarse buckets
    // until a later one begins. The fine buckets checked above do include it.
    const std::int64_t openKey = keyOf(t);
    std::map<std::int64_t, std::vector<const Point*>> coarse;
    for (const Point& p : all) {
        if (keyOf(p.time) != openKey) {
            // Groups come from dividing the key by the width: with width 2, milliseconds 6 and 7
            // both land in group 3. Widths therefore line up with time zero, not with the first
            // sample.
            coarse[keyOf(p.time) / width].push_back(&p);
        }
    }
    QVERIFY(live.coarseBuckets.size() <= ChannelLiveState::kMaxCoarseBuckets);
    QCOMPARE(live.coarseBuckets.size(), coarse.size());
    i = 0;
    for (const auto& [group, points] : coarse) {
        // A coarse bucket is named after the millisecond of its first sample, not after the start
        // of its group: with width 4 and a first sample in millisecond 6 the key is 6, not 4.
        QCOMPARE(live.coarseBuckets[i].key, keyOf(points.front()->time));
        compareBucket(live.coarseBuckets[i], points);
        ++i;
    }
}

// The statistics of the samples from a time on, against the reference's.
void compareMomentsSince(const ChannelLiveState& live, const std::vector<Point>& all, double seconds) {
    // The same limit goes to the reference and to momentsSince(), and samples exactly on it count
    // in both. Sharing the computed value rules out a rounding difference at the edge.
    const double from = all.back().time - seconds;
    std::vector<const Point*> inside;
    Reference expected;
    for (const Point& p : all) {
        if (p.time >= from) {
            inside.push_back(&p);
            expected.add(p);
        }
    }
    expected.finish(inside);
    const Moments moments = live.momentsSince(from);
    QCOMPARE(moments.count, expected.count);
    QVERIFY(close(moments.mean, expected.mean, expected.sumSquares));
    QVERIFY(close(moments.m2, expected.m2, expected.sumSquares));
    QVERIFY(close(moments.sumSquares, expected.sumSquares, expected.sumSquares));
    QCOMPARE(moments.minimum, expected.min.value);
    QCOMPARE(moments.maximum, expected.max.value);
    QCOMPARE(moments.alarm, expected.alarm);
}

// Records a point into the state and the reference alike.
void record(ChannelLiveState& live, std::vector<Point>& all, const Point& p, std::uint64_t index = 0) {
    // The raw value is ten times the value, so mixing up the two arguments would show in the
    // statistics.
    live.recordSample(p.time, p.value, p.value * 10.0, p.gap, p.alarm, index, 0);
    all.push_back(p);
}


// Bit patterns, so that equal values of either sign of zero still differ.
quint64 bitsOf(double x) {
    // Comparing doubles directly would call 0.0 and -0.0 equal, and QCOMPARE accepts nearly equal
    // ones. Bits show any difference in which of two tied points was kept or in the order of the
    // additions.
    return std::bit_cast<quint64>(x);
}

// Unlike compareBucket() this allows no tolerance: both buckets come from the same samples in the
// same order, so even the rounding has to agree.
void compareBuckets(const SampleBucket& a, const SampleBucket& b) {
    QCOMPARE(a.key, b.key);
    for (const auto& [p, q] : {std::pair{a.minPoint, b.minPoint}, std::pair{a.maxPoint, b.maxPoint},
                               std::pair{a.firstPoint, b.firstPoint}, std::pair{a.lastPoint, b.lastPoint}}) {
        QCOMPARE(bitsOf(p.time), bitsOf(q.time));
        QCOMPARE(bitsOf(p.value), bitsOf(q.value));
        QCOMPARE(p.gap, q.gap);
        QCOMPARE(p.overRange, q.overRange);
    }
    QCOMPARE(a.gap, b.gap);
    QCOMPARE(a.alarm, b.alarm);
    QCOMPARE(a.count, b.count);
    QCOMPARE(bitsOf(a.sum), bitsOf(b.sum));
    QCOMPARE(bitsOf(a.sumSquares), bitsOf(b.sumSquares));
    QCOMPARE(bitsOf(a.mean), bitsOf(b.mean));
    QCOMPARE(bitsOf(a.m2), bitsOf(b.m2));
}

// Every readable part of two states, bit for bit.
void compareStates(const ChannelLiveState& a, const ChannelLiveState& b) {
    QCOMPARE(a.coarseBucketMs, b.coarseBucketMs);
    QCOMPARE(bitsOf(a.windowSum), bitsOf(b.windowSum));
    QCOMPARE(bitsOf(a.windowSumSquares), bitsOf(b.windowSumSquares));
    QCOMPARE(bitsOf(a.windowMean), bitsOf(b.windowMean));
    QCOMPARE(bitsOf(a.windowM2), bitsOf(b.windowM2));
    QCOMPARE(a.windowCount, b.windowCount);
    QCOMPARE(bitsOf(a.lastRaw), bitsOf(b.lastRaw));
    QCOMPARE(bitsOf(a.minimum), bitsOf(b.minimum));
    QCOMPARE(bitsOf(a.maximum), bitsOf(b.maximum));
    QCOMPARE(a.hasExtremes, b.hasExtremes);
    QCOMPARE(a.rangeAlarmSeen, b.rangeAlarmSeen);
    QCOMPARE(bitsOf(a.interval), bitsOf(b.interval));
    QCOMPARE(a.pendingGap, b.pendingGap);
    QCOMPARE(a.inCleanRun, b.inCleanRun);
    QCOMPARE(a.cleanRunStart, b.cleanRunStart);
    // Positions are compared before the loop, so that it reads a range both stores hold.
    QCOMPARE(a.samples().frontPosition(), b.samples().frontPosition());
    QCOMPARE(a.samples().endPosition(), b.samples().endPosition());
    for (std::uint64_t p = a.samples().frontPosition(); p < a.samples().endPosition(); ++p) {
        const SeriesPoint x = a.samples().point(p);
        const SeriesPoint y = b.samples().point(p);
        QCOMPARE(bitsOf(x.time), bitsOf(y.time));
        QCOMPARE(bitsOf(x.value), bitsOf(y.value));
        QCOMPARE(x.gap, y.gap);
        QCOMPARE(x.overRange, y.overRange);
    }
    // Sizes go first here and for the coarse buckets, as the loops index both lists by the length
    // of the first.
    QCOMPARE(a.history.size(), b.history.size());
    QCOMPARE(a.fineBuckets.size(), b.fineBuckets.size());
    for (std::size_t i = 0; i < a.fineBuckets.size(); ++i) {
        compareBuckets(a.fineBuckets[i], b.fineBuckets[i]);
    }
    QCOMPARE(a.coarseBuckets.size(), b.coarseBuckets.size());
    for (std::size_t i = 0; i < a.coarseBuckets.size(); ++i) {
        compareBuckets(a.coarseBuckets[i], b.coarseBuckets[i]);
    }
    // The fronts may be read only when there is a window, which is not the case right after a
    // reset. They are compared as the window's extremes; entries behind them are not looked at.
    QCOMPARE(a.windowMinima.empty(), b.windowMinima.empty());
    if (!a.windowMinima.empty()) {
        for (const auto& [x, y] : {std::pair{a.windowMinima.front(), b.windowMinima.front()},
                                   std::pair{a.windowMaxima.front(), b.windowMaxima.front()}}) {
            QCOMPARE(bitsOf(x.time), bitsOf(y.time));
            QCOMPARE(bitsOf(x.value), bitsOf(y.value));
        }
    }
    if (!a.history.empty()) {
        // One span is far shorter than the 10 s window, one lies inside it and one reaches well
        // beyond it, so that the statistics are drawn from differently sized parts of the history.
        for (const double seconds : {0.05, 2.5, 30.0}) {
            const double from = a.history.back().time - seconds;
            const Moments x = a.momentsSince(from);
            const Moments y = b.momentsSince(from);
            QCOMPARE(x.count, y.count);
            QCOMPARE(bitsOf(x.mean), bitsOf(y.mean));
            QCOMPARE(bitsOf(x.m2), bitsOf(y.m2));
            QCOMPARE(bitsOf(x.minimum), bitsOf(y.minimum));
            QCOMPARE(bitsOf(x.maximum), bitsOf(y.maximum));
        }
    }
}

} // namespace

// Most tests here record the same samples twice, into the live state and into a plain list, and
// compare the two at intervals. The others use a few samples with results that can be worked out
// by hand.
class ChannelLiveStateTest : public QObject {
    Q_OBJECT

private slots:
    // Random data with gaps, pauses, alarms and many equal values, checked
    // at points along two minutes of sample time.
    void matchesBruteForceReference() {
        // The fixed seed makes a failure repeatable.
        std::mt19937_64 random(20240611);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        ChannelLiveState live;
        std::vector<Point> all;
        double t = 0.25;
        for (std::uint64_t index = 0; t < 135.0; ++index) {
            const double u = unit(random);
            bool gap = false;
            // A pause lasts 0.5 to 3.5 s and is marked as a break, so it must not be taken for the
            // sampling interval. Otherwise steps of 0.5 to 1.5 ms leave some milliseconds empty
            // and put two samples into others.
            if (u < 0.0005) {
                t += 0.5 + 3.0 * unit(random); // a pause in the stream
                gap = true;
            } else {
                t += 0.0005 + 0.001 * unit(random);
            }
            // Seven whole values, -3 to 3, make ties common. From 70 s on everything is raised by
            // 1000, so small values leave the running sums while squares near a million enter
            // them, which is where rounding errors would show.
            const double value = std::round(unit(random) * 6.0) - 3.0 + (t > 70.0 ? 1000.0 : 0.0);
            record(live, all, {t, value, gap || unit(random) < 0.001, unit(random) < 0.01}, index);
            // Comparisons walk over every point recorded so far, so they are made now and then and
            // not per sample.
            if (index % 20000 == 19999) {
                compareWithReference(live, all);
                // A failed check in the helper returns from the helper alone; without this the
                // loop would run on and report the same fault repeatedly.
                if (QTest::currentTestFailed()) {
                    return;
                }
            }
        }
        compareWithReference(live, all);
        // Makes sure the run was long enough to widen the coarse buckets, so that this part of the
        // comparison was exercised.
        QVERIFY(live.coarseBucketMs > 1);
    }

    void blocksMatchTheReference_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("largestBlock");
        QTest::addColumn<bool>("anchored");    // blocks carry a time anchor and a measured period
        QTest::addColumn<double>("gapChance"); // a block after lost samples, now and then after a pause
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("resetAt");   // statistics reset at this time (s); 0: never
        QTest::newRow("32-sample blocks") << 4800 << 32 << false << 0.0 << 66.0 << 0.0;
        QTest::newRow("blocks of any size up to 700") << 4800 << 700 << false << 0.0 << 30.0 << 0.0;
        QTest::newRow("anchored blocks with gaps and pauses") << 4800 << 48 << true << 0.02 << 66.0 << 0.0;
        QTest::newRow("one sample at a time") << 4800 << 1 << true << 0.001 << 20.0 << 0.0;
        QTest::newRow("a reset midway") << 4800 << 90 << true << 0.01 << 30.0 << 17.3;
        // At 250 Hz samples are 4 ms apart, so three of four milliseconds stay empty. The next row
        // is the opposite, with about 38 samples in each millisecond.
        QTest::newRow("slow rate, most milliseconds empty") << 250 << 9 << true << 0.02 << 80.0 << 0.0;
        QTest::newRow("fast rate") << 38400 << 100 << false << 0.005 << 14.0 << 0.0;
    }

    // Blocks recorded as the engine records them (a clock per block, the
    // buckets and window brought up to date once per block) against the
    // reference, and the statistics over windows of several lengths.
    void blocksMatchTheReference() {
        QFETCH(int, rate);
        QFETCH(int, largestBlock);
        QFETCH(bool, anchored);
        QFETCH(double, gapChance);
        QFETCH(double, seconds);
        QFETCH(double, resetAt);
        std::mt19937_64 random(static_cast<std::uint64_t>(rate * 131 + largestBlock));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<std::uint64_t> size(1, static_cast<std::uint64_t>(largestBlock));
        ChannelLiveState live;
        std::vector<Point> all;
        std::uint64_t next = 0;
        bool pendingGap = false;
        bool reset = false;
        double nextCheck = 5.0;
        // The spans for momentsSince() are shorter than, equal to and longer than the 10 s window,
        // with 1.2345 s placing the limit at no round time.
        const auto check = [&] {
            compareWithReference(live, all);
            for (const double window : {0.1, 1.2345, 10.0, 60.0}) {
                compareMomentsSince(live, all, window);
            }
        };
        while (static_cast<double>(next) / rate < seconds) {
            SampleBlock block;
            block.firstIndex = next;
            block.rate = SampleRate{static_cast<std::uint64_t>(rate), 1};
            if (unit(random) < gapChance) {
                // One skip in five leaves out two seconds of samples, the others 1 to 37. The next
                // recorded sample then carries the break.
                block.firstIndex += unit(random) < 0.2 ? static_cast<std::uint64_t>(rate) * 2 : 1 + next % 37;
                pendingGap = true;
            }
            if (anchored) {
                // The anchor is late by up to 0.1 ms, less than half the 0.208 ms between samples
                // at 4800 Hz, so times still rise from one block to the next while each block gets
                // a slightly different clock.
                block.timeAnchor = static_cast<double>(block.firstIndex) / rate + 1e-4 * unit(random);
                block.samplePeriod = (1.0 + 1e-4 * (unit(random) - 0.5)) / rate;
            }
            const std::uint64_t n = size(random);
            const BlockClock clock = BlockClock::unchecked(block);
            // The clock has to be set before the block's samples, which are then recorded by their
            // position in it.
            live.useClock(clock);
            for (std::uint64_t i = 0; i < n; ++i) {
                if (unit(random) < 0.002) {
                    // A skipped sample reaches neither side. The flag is held until the next
                    // recorded sample, even if that one is in a later block.
                    pendingGap = true; // a non-finite sample
                    continue;
                }
                const double t = clock.at(i);
                const double value = std::round(unit(random) * 6.0) - 3.0 + (t > 30.0 ? 1000.0 : 0.0);
                const Point p{t, value, pendingGap || unit(random) < 0.001, unit(random) < 0.01};
                live.recordClockedSample(i, t, p.value, p.value, p.gap, p.alarm, block.firstIndex + i, 0);
                all.push_back(p);
                pendingGap = false;
            }
            // Brings the buckets and the window up to date; reading them before this call would
            // compare a state that lags behind the block.
            live.finishSamples();
            next = block.firstIndex + n;
            // Nothing may have been recorded yet if all samples so far were skipped, and the
            // checks below read the newest point.
            if (all.empty()) {
                continue;
            }
            // The reference is emptied together with the state, while the stream's index and times
            // run on. What follows must look like a start in the middle of a stream.
            if (!reset && resetAt > 0.0 && all.back().time >= resetAt) {
                live.resetStatistics();
                all.clear();
                reset = true;
                continue;
            }
            if (all.back().time >= nextCheck) {
                check();
                if (QTest::currentTestFailed()) {
                    return;
                }
                nextCheck += 15.0;
            }
        }
        check();
    }

    // Once the last 0 has left the window, the mean of a step from 0 to 1 is
    // exactly 1 and M2 has not gone negative on the way.
    void stepLeavesTheWindowExactly() {
        ChannelLiveState live;
        double minM2 = 0.0;
        // The last zero is at 11.9995 s and the run ends at 22.9995 s, where the window begins at
        // 12.9995 s, so it holds ones alone. Half a millisecond of offset keeps each sample away
        // from the edge between two milliseconds.
        for (int k = 0; k < 23000; ++k) {
            live.recordSample((k + 0.5) / 1000.0, k < 12000 ? 0.0 : 1.0, 0.0, false, false, k, 0);
            // M2 is watched after every sample, as a negative value could appear briefly while the
            // zeros leave and be gone by the end.
            minM2 = std::min(minM2, live.windowM2);
        }
        QCOMPARE(live.windowSum / static_cast<double>(live.windowCount), 1.0);
        QVERIFY(minM2 >= 0.0);
        QCOMPARE(live.windowMinima.front().value, 1.0);
    }

    void coarseBucketsDoubleTheirWidth_data() {
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<qint64>("width");
        QTest::addColumn<int>("buckets");
        // The newest millisecond is still open, so 3201 milliseconds give 3200 closed buckets,
        // which just fit. One more forces width 2: 3201 milliseconds make 1600 pairs and one left
        // over, 1601. For 6402, width 2 would again need 3201, so the width becomes 4 and 6402 / 4
        // rounds up to 1601.
        QTest::newRow("3200 closed buckets") << 3201 << qint64(1) << 3200;
        QTest::newRow("3201 closed buckets") << 3202 << qint64(2) << 1601;
        QTest::newRow("6402 closed buckets") << 6403 << qint64(4) << 1601;
    }

    void coarseBucketsDoubleTheirWidth() {
        QFETCH(int, milliseconds);
        ChannelLiveState live;
        std::vector<Point> all;
        for (int ms = 0; ms < milliseconds; ++ms) {
            for (int k = 0; k < 3; ++k) {
                // Samples sit at 0.2, 0.5 and 0.8 of each millisecond, far enough from its edges
                // that rounding cannot move one into a neighbour.
                record(live, all, {(ms + 0.2 + 0.3 * k) / 1000.0, double((ms * 7 + k) % 11), false, false});
            }
        }
        QTEST(qint64(live.coarseBucketMs), "width");
        QTEST(int(live.coarseBuckets.size()), "buckets");
        compareWithReference(live, all);
    }

    // Each row records ten samples and lists the start relative to the first. Where no run is open
    // at the end, the start column is a filler that is not compared.
    void cleanRuns_data() {
        QTest::addColumn<QList<int>>("gaps");      // sample indices starting a new line
        QTest::addColumn<QList<int>>("alarms");    // sample indices over range
        QTest::addColumn<QList<int>>("invalid");   // sample indices of blocks flagged deviceInvalid
        QTest::addColumn<bool>("inCleanRun");
        QTest::addColumn<quint64>("cleanRunStart");
        QTest::newRow("clean from the start") << QList<int>{} << QList<int>{} << QList<int>{} << true << quint64(0);
        QTest::newRow("a line break starts a new run")
            << QList<int>{4} << QList<int>{} << QList<int>{} << true << quint64(4);
        QTest::newRow("an alarm ends the run") << QList<int>{} << QList<int>{9} << QList<int>{} << false << quint64(0);
        // The alarm sample itself does not belong to a run: with the alarm at 6 the next run
        // begins at 7. A line break differs, since the sample that carries it already starts the
        // new run.
        QTest::newRow("the sample after an alarm starts anew")
            << QList<int>{} << QList<int>{6} << QList<int>{} << true << quint64(7);
        QTest::newRow("a device-invalid block ends the run")
            << QList<int>{} << QList<int>{} << QList<int>{8, 9} << false << quint64(0);
    }

    void cleanRuns() {
        QFETCH(QList<int>, gaps);
        QFETCH(QList<int>, alarms);
        QFETCH(QList<int>, invalid);
        ChannelLiveState live;
        for (int i = 0; i < 10; ++i) {
            // Sample indices begin at 100, so a start stored as a count from zero instead of the
            // source index would be noticed.
            live.recordSample(i / 100.0, 1.0, 1.0, gaps.contains(i), alarms.contains(i), 100 + i,
                              invalid.contains(i) ? SampleFlags::deviceInvalid : 0);
        }
        QTEST(live.inCleanRun, "inCleanRun");
        if (live.inCleanRun) {
            QFETCH(quint64, cleanRunStart);
            QCOMPARE(live.cleanRunStart, 100 + cleanRunStart);
        }
    }

    // The 2.5 s up to the break are ignored and the interval stays 0.5. The break point still
    // serves as the start of the next distance, 4.25 - 4.0 = 0.25.
    void aLineBreakDoesNotMeasureTheInterval() {
        ChannelLiveState live;
        live.recordSample(1.0, 0.0, 0.0, false, false, 0, 0);
        live.recordSample(1.5, 0.0, 0.0, false, false, 1, 0);
        live.recordSample(4.0, 0.0, 0.0, true, false, 2, 0);
        QCOMPARE(live.interval, 0.5);
        live.recordSample(4.25, 0.0, 0.0, false, false, 3, 0);
        QCOMPARE(live.interval, 0.25);
    }

    void windowExtremesAreSamplesOfTheWindow_data() {
        QTest::addColumn<bool>("anchored"); // a run of sample times per block, else one run for the stream
        QTest::addColumn<double>("gapChance");
        QTest::newRow("one clock") << false << 0.0;
        QTest::newRow("a clock per block") << true << 0.0;
        QTest::newRow("a clock per block, with gaps") << true << 0.05;
    }

    // The window's extreme points carry the time of a sample that holds
    // their value, however many runs of times lie between the window's
    // oldest point and the extreme.
    void windowExtremesAreSamplesOfTheWindow() {
        QFETCH(bool, anchored);
        QFETCH(double, gapChance);
        std::mt19937_64 random(77);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        ChannelLiveState live;
        // Looked up with the exact double, which works because the same clock call supplies the
        // time to the state and to this map. An extreme with a time worked out from the wrong run
        // of times would not be found.
        std::map<double, double> valueAt; // time -> value
        std::uint64_t next = 0;
        // 1200 blocks of 16 samples at 960 Hz are 20 s, twice the window, so the second half runs
        // with samples leaving it.
        for (int b = 0; b < 1200; ++b) {
            SampleBlock block;
            block.firstIndex = next + (unit(random) < gapChance ? 7 : 0);
            block.rate = SampleRate{960, 1};
            if (anchored) {
                block.timeAnchor = static_cast<double>(block.firstIndex) / 960.0 + 1e-4 * unit(random);
                block.samplePeriod = (1.0 + 1e-4 * (unit(random) - 0.5)) / 960.0;
            }
            const BlockClock clock = BlockClock::unchecked(block);
            live.useClock(clock);
            for (std::uint64_t i = 0; i < 16; ++i) {
                // The sine repeats after about 6283 samples, or 6.5 s. The extremes therefore lie
                // many blocks behind the newest sample and have to be found across several clocks.
                const double value = std::sin(0.001 * static_cast<double>(b * 16 + i)) + 0.01 * unit(random);
                live.recordClockedSample(i, clock.at(i), value, value, false, false, block.firstIndex + i, 0);
                valueAt[clock.at(i)] = value;
            }
            live.finishSamples();
            next = block.firstIndex + 16;
            if (b % 97 != 96) {
                continue;
            }
            const double newest = live.history.back().time;
            for (const SeriesPoint& extreme : {live.windowMinima.front(), live.windowMaxima.front()}) {
                // Both edges belong to the window, so an extreme may be the oldest or the newest
                // sample in it.
                QVERIFY(extreme.time >= newest - ChannelLiveState::kWindowSeconds && extreme.time <= newest);
                const auto sample = valueAt.find(extreme.time);
                QVERIFY(sample != valueAt.end());
                QCOMPARE(extreme.value, sample->second);
            }
        }
    }

    void stretchesRecordWhatSamplesRecord_data() {
        QTest::addColumn<bool>("anchored");      // blocks carry a time anchor and a measured period
        QTest::addColumn<int>("largestStretch"); // stretches of 1 up to this many samples
        QTest::addColumn<double>("skipChance");  // a sample left out before a stretch, as a non-finite one is
        QTest::addColumn<double>("alarmChance");
        QTest::addColumn<double>("uncleanChance"); // a block flagged device-invalid
        QTest::addColumn<double>("resetAt");       // statistics reset at this time (s); 0: never
        QTest::newRow("32-sample blocks") << false << 32 << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("stretches of any size, alarms") << false << 128 << 0.0 << 0.05 << 0.0 << 0.0;
        QTest::newRow("one sample a stretch") << false << 1 << 0.02 << 0.05 << 0.02 << 0.0;
        QTest::newRow("anchored, samples left out inside blocks") << true << 40 << 0.2 << 0.01 << 0.0 << 0.0;
        QTest::newRow("device-invalid blocks, a reset") << true << 90 << 0.05 << 0.02 << 0.1 << 9.3;
    }

    // The same finite samples recorded one by one and a stretch at a time
    // leave the same state, bit for bit: the store's flags and time runs, the
    // buckets, the clean run, the interval and the window's statistics. Both
    // match the reference, whose extremes are the first of equal values,
    // with either sign of zero among them.
    void stretchesRecordWhatSamplesRecord() {
        QFETCH(bool, anchored);
        QFETCH(int, largestStretch);
        QFETCH(double, skipChance);
        QFETCH(double, alarmChance);
        QFETCH(double, uncleanChance);
        QFETCH(double, resetAt);
        constexpr int kRate = 4800;
        // The seed depends on the row, so rows do not share one sequence, yet each is the same on
        // every run.
        std::mt19937_64 random(static_cast<std::uint64_t>(largestStretch * 977 + (anchored ? 1 : 0)));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<std::uint64_t> blockSize(1, 300);
        std::uniform_int_distribution<std::uint64_t> stretchSize(1, static_cast<std::uint64_t>(largestStretch));
        // Three records of the same samples: one state fed singly, one fed in stretches, and the
        // plain list. The two states must agree bit for bit, while the list is matched within the
        // tolerance of close().
        ChannelLiveState bySample;
        ChannelLiveState byStretch;
        std::vector<Point> all;
        std::uint64_t next = 0;
        bool reset = false;
        int blocks = 0;
        while (static_cast<double>(next) / kRate < 14.0) {
            SampleBlock block;
            block.firstIndex = next + (unit(random) < 0.01 ? 1 + next % 29 : 0);
            block.rate = SampleRate{kRate, 1};
            if (anchored) {
                block.timeAnchor = static_cast<double>(block.firstIndex) / kRate + 1e-4 * unit(random);
                block.samplePeriod = (1.0 + 1e-4 * (unit(random) - 0.5)) / kRate;
            }
            const std::uint32_t flags = unit(random) < uncleanChance ? SampleFlags::deviceInvalid : 0;
            // The 32-sample row uses blocks of one fixed size; the other rows vary from 1 to 300
            // samples. Stretches are drawn separately, so a block is usually made of several.
            const std::uint64_t n = largestStretch == 32 ? 32 : blockSize(random);
            const BlockClock clock = BlockClock::unchecked(block);
            bySample.useClock(clock);
            byStretch.useClock(clock);
            // The break belongs to the first sample recorded from the block, because an index was
            // skipped or at random. It is cleared once a stretch has carried it.
            bool gap = block.firstIndex != next || unit(random) < 0.01;
            for (std::uint64_t from = 0; from < n;) {
                if (unit(random) < skipChance) {
                    // No record call is made for a sample left out, so the test sets its effects
                    // on both states by hand: the clean run ends and a break is pending.
                    for (ChannelLiveState* live : {&bySample, &byStretch}) {
                        live->inCleanRun = false;
                        live->pendingGap = true;
                    }
                    gap = true;
                    ++from;
                    continue;
                }
                // A stretch never crosses the end of its block, since it is timed by a single
                // clock.
                const std::uint64_t count = std::min(stretchSize(random), n - from);
                std::vector<double> times(count);
                std::vector<double> values(count);
                std::vector<double> raws(count);
                std::vector<std::uint8_t> marks(count);
                for (std::uint64_t k = 0; k < count; ++k) {
                    times[k] = clock.at(from + k);
                    // Few values, either sign of zero among them: extremes tie often.
                    values[k] = (unit(random) < 0.5 ? -1.0 : 1.0) * std::round(unit(random) * 3.0);
                    raws[k] = values[k] * 10.0 + 1.0;
                    const bool alarm = unit(random) < alarmChance;
                    // Samples left out never enter a stretch, so all marks say finite; the alarm
                    // is the part that varies from sample to sample.
                    marks[k] = SampleMarks::finite | (alarm ? SampleMarks::alarm : 0);
                    // A stretch has one gap flag, which stands for its first sample. The single
                    // calls must therefore pass the break for k == 0 and for no other sample.
                    bySample.recordClockedSample(from + k, times[k], values[k], raws[k], k == 0 && gap, alarm,
                                                 block.firstIndex + from + k, flags);
                    all.push_back({times[k], values[k], k == 0 && gap, alarm});
                }
                // The arrays start at the stretch's first sample, while from counts within the
                // block. The index passed is that of the block's first sample, whereas the single
                // calls pass the index of each sample.
                byStretch.recordClockedStretch(ChannelLiveState::ClockedStretch{
                    from, count, times.data(), values.data(), raws.data(), marks.data(), gap, block.firstIndex,
                    flags});
                gap = false;
                from += count;
            }
            bySample.finishSamples();
            byStretch.finishSamples();
            next = block.firstIndex + n;
            // The reset falls between two blocks, after both states were finished, so neither is
            // reset with samples still waiting.
            if (!reset && resetAt > 0.0 && static_cast<double>(next) / kRate >= resetAt) {
                bySample.resetStatistics();
                byStretch.resetStatistics();
                all.clear();
                reset = true;
            }
            // The block counter goes up before the emptiness test, so blocks without points count
            // too. Right after a reset there may be nothing to compare.
            if (++blocks % 97 == 0 && !all.empty()) {
                compareStates(bySample, byStretch);
                compareWithReference(byStretch, all);
                if (QTest::currentTestFailed()) {
                    return;
                }
            }
        }
        compareStates(bySample, byStretch);
        compareWithReference(byStretch, all);
    }

    void resetKeepsTheCounters() {
        ChannelLiveState live;
        for (int i = 0; i < 5; ++i) {
            live.recordSample(i / 10.0, i, i, false, i == 2, i, 0);
        }
        // The counters are given distinct values by hand, so that one of them being cleared or
        // swapped by the reset would be seen.
        live.totalSamples = 5;
        live.lostSamples = 2;
        live.invalidCount = 1;
        live.nextIndex = 5;
        live.hasIndex = true;
        live.resetStatistics();
        QVERIFY(live.history.empty() && live.fineBuckets.empty() && live.coarseBuckets.empty());
        QVERIFY(live.windowMinima.empty() && live.windowMaxima.empty());
        QCOMPARE(live.windowCount, std::uint64_t(0));
        QVERIFY(!live.hasExtremes && !live.rangeAlarmSeen && !live.inCleanRun);
        QCOMPARE(live.totalSamples, std::uint64_t(5));
        QCOMPARE(live.lostSamples, std::uint64_t(2));
        QCOMPARE(live.invalidCount, std::uint64_t(1));
        QCOMPARE(live.nextIndex, std::uint64_t(5));
        QVERIFY(live.hasIndex);
        // The last raw value is that of sample 4 and outlives the reset, although the history it
        // came from is empty.
        QCOMPARE(live.lastRaw, 4.0);
        // The first sample after the reset has to set both extremes. If the old ones were still in
        // force, the maximum would remain 4 instead of becoming -7.
        live.recordSample(1.0, -7.0, 0.0, false, false, 5, 0);
        QCOMPARE(live.minimum, -7.0);
        QCOMPARE(live.maximum, -7.0);
    }
};

QTEST_GUILESS_MAIN(ChannelLiveStateTest)
#include "test_channel_live_state.moc"
