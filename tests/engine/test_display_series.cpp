// The display series the snapshot carries: raw points of a short window, the
// min/max envelope of millisecond buckets, statistics curves per display
// bucket, the window start, the frozen snapshots, and the numeric window
// statistics against a brute-force count over the samples.
#include "engine/display_series.h"
#include "engine_channels.h"
#include "engine_rig.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::rawBlock;

Q_DECLARE_METATYPE(tovrin::DisplayMode)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A deterministic code sequence with some spread, well inside the input range.
std::int32_t wobble(std::uint64_t k) {
    const std::uint64_t h = (k * 2654435761u) % 20011u;
    return static_cast<std::int32_t>(h) - 10000 + static_cast<std::int32_t>(k % 7) * 300;
}

// Channel A's codes wobble(k) (value code × 0.5) for count samples at rate,
// fed in blocks of 480.
void feedWobble(EngineRig& rig, std::uint64_t count, SampleRate rate = SampleRate{4800, 1}) {
    for (std::uint64_t first = 0; first < count; first += 480) {
        rig.feed({rawBlock(kBridgeA, first, std::min<std::uint64_t>(480, count - first), wobble, 0, rate)});
    }
}

std::vector<ChannelDescriptor> channelsAt(SampleRate rate) {
    std::vector<ChannelDescriptor> channels = engineChannels();
    channels[0].rate = rate;
    return channels;
}

AcquisitionSnapshot pollA(EngineRig& rig, const std::vector<PlotWindowRequest>& windows, DisplayMode mode,
                          double interval = 0.1, double displayWindow = 10.0) {
    return rig.engine->pollDisplay(kBridgeA, false, mode, {kBridgeA}, windows, false, SpectrumResolution::High,
                                   displayWindow, interval);
}

const ChannelLiveStatus& statusOf(const AcquisitionSnapshot& snapshot, const std::string& id) {
    for (const ChannelLiveStatus& status : snapshot.channels) {
        if (status.id == id) {
            return status;
        }
    }
    throw std::logic_error("no such channel");
}

bool strictlyIncreasing(const std::vector<SeriesPoint>& points) {
    return std::adjacent_find(points.begin(), points.end(), [](const SeriesPoint& a, const SeriesPoint& b) {
               return !(a.time < b.time);
           }) == points.end();
}

} // namespace

class DisplaySeriesTest : public QObject {
    Q_OBJECT

private slots:
    // A window of 1 s in mode 0 shows the samples themselves.
    void shortWindowGivesRawPoints() {
        const SampleRate rate{1000, 1};
        EngineRig rig(channelsAt(rate));
        rig.start();
        feedWobble(rig, 3000, rate);
        rig.stop();
        const ChannelLiveStatus a = statusOf(pollA(rig, {{{kBridgeA}, 1.0}}, DisplayMode::Envelope), kBridgeA);
        // 1 s plus the 0.1 s margin of samples, and the one before the start.
        QVERIFY(a.points.size() >= 1101 && a.points.size() <= 1103);
        QCOMPARE(a.bucketSeconds, 0.0);
        const std::uint64_t first = 3000 - a.points.size();
        for (std::size_t i = 0; i < a.points.size(); ++i) {
            QCOMPARE(a.points[i].time, double(first + i) / 1000.0);
            QCOMPARE(a.points[i].value, 0.5 * wobble(first + i));
        }
    }

    // 1.5 s at 4800 S/s: the minimum and maximum of every millisecond,
    // reduced to the series limit.
    void longerWindowGivesAnEnvelope() {
        EngineRig rig(engineChannels());
        rig.start();
        feedWobble(rig, 4800 * 3);
        rig.stop();
        const ChannelLiveStatus a = statusOf(pollA(rig, {{{kBridgeA}, 1.5}}, DisplayMode::Envelope), kBridgeA);
        QCOMPARE(a.points.size(), std::size_t(kMaxSeriesPoints));
        QCOMPARE(a.bucketSeconds, 0.0);
        QVERIFY(strictlyIncreasing(a.points));
        const double newest = (4800 * 3 - 1) / 4800.0;
        QCOMPARE(a.points.back().time, newest);
        QVERIFY(a.points.front().time < newest - 1.5 && a.points.front().time > newest - 1.65);
        // The window's extremes survive the reduction.
        double low = std::numeric_limits<double>::max();
        double high = std::numeric_limits<double>::lowest();
        for (std::uint64_t k = 0; k < 4800 * 3; ++k) {
            if (k / 4800.0 >= newest - 1.5) {
                low = std::min(low, 0.5 * wobble(k));
                high = std::max(high, 0.5 * wobble(k));
            }
        }
        const auto [lowest, highest] = std::minmax_element(
            a.points.begin(), a.points.end(), [](const SeriesPoint& p, const SeriesPoint& q) { return p.value < q.value; });
        QCOMPARE(lowest->value, low);
        QCOMPARE(highest->value, high);
    }

    void statisticsCurves_data() {
        QTest::addColumn<DisplayMode>("mode");
        QTest::addColumn<int>("rateHz");
        QTest::newRow("mean") << DisplayMode::Mean << 1000;
        QTest::newRow("rms") << DisplayMode::Rms << 1000;
        QTest::newRow("maximum") << DisplayMode::Maximum << 1000;
        QTest::newRow("minimum") << DisplayMode::Minimum << 1000;
        // Most milliseconds hold no sample, so a bucket's number runs behind its key.
        QTest::newRow("mean, 250 S/s") << DisplayMode::Mean << 250;
        QTest::newRow("maximum, 250 S/s") << DisplayMode::Maximum << 250;
    }

    // A 10 s window with a 0.1 s statistics interval: one point per complete
    // 100 ms bucket at its last sample, valued by the mode.
    void statisticsCurves() {
        QFETCH(DisplayMode, mode);
        QFETCH(int, rateHz);
        const SampleRate rate{static_cast<std::uint64_t>(rateHz), 1};
        const std::uint64_t samples = static_cast<std::uint64_t>(rateHz) * 25 / 2;
        EngineRig rig(channelsAt(rate));
        rig.start();
        feedWobble(rig, samples, rate);
        rig.stop();
        const ChannelLiveStatus a = statusOf(pollA(rig, {{{kBridgeA}, 10.0}}, mode), kBridgeA);
        QCOMPARE(a.bucketSeconds, 0.1);
        QVERIFY(a.points.size() >= 101 && a.points.size() <= 103);
        // Each point stands for the samples of its 100 ms display bucket
        // (by the samples' millisecond keys) and lies at the last of them.
        for (const SeriesPoint& point : a.points) {
            const std::int64_t slot = millisecondKey(point.time) / 100;
            double sum = 0.0, squares = 0.0, lastTime = -1.0;
            double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
            int n = 0;
            for (std::uint64_t k = 0; k < samples; ++k) {
                const double t = static_cast<double>(k) / rateHz;
                if (millisecondKey(t) / 100 != slot) {
                    continue;
                }
                const double v = 0.5 * wobble(k);
                ++n;
                sum += v;
                squares += v * v;
                low = std::min(low, v);
                high = std::max(high, v);
                lastTime = t;
            }
            QCOMPARE(point.time, lastTime);
            QVERIFY(n >= rateHz / 10 - 1); // complete buckets only
            const double expected = mode == DisplayMode::Mean  ? sum / n
                                    : mode == DisplayMode::Rms ? std::sqrt(squares / n)
                                    : mode == DisplayMode::Maximum ? high
                                                                   : low;
            QVERIFY2(std::abs(point.value - expected) <= 1e-9 * std::max(1.0, std::abs(expected)),
                     qPrintable(QString::number(point.time)));
        }
    }

    // Plot windows of equal length give one series; a further length adds a
    // series; a plotted channel in no plot window gets the display window.
    void windowLengthsPerChannel() {
        EngineRig rig(engineChannels());
        rig.start();
        rig.feed({rawBlock(kBridgeA, 0, 4800 * 12, wobble), rawBlock(kBridgeB, 0, 4800 * 12, wobble)});
        rig.stop();
        const std::vector<PlotWindowRequest> windows{{{kBridgeA}, 2.0}, {{kBridgeA}, 2.0}, {{kBridgeA}, 5.0}};
        const AcquisitionSnapshot snapshot = rig.engine->pollDisplay(
            kBridgeA, false, DisplayMode::Envelope, {kBridgeA, kBridgeB}, windows, false, SpectrumResolution::High,
            10.0, 0.1);
        const ChannelLiveStatus& a = statusOf(snapshot, kBridgeA);
        const double newest = (4800 * 12 - 1) / 4800.0;
        QCOMPARE(int(a.series.size()), 1);
        QCOMPARE(a.series[0].windowSeconds, 5.0);
        QVERIFY(a.points.front().time > newest - 2.2);
        QVERIFY(a.series[0].points.front().time < newest - 5.0);
        const ChannelLiveStatus& b = statusOf(snapshot, kBridgeB);
        QVERIFY(b.series.empty());
        QVERIFY(b.points.front().time < newest - 10.0 && b.points.front().time > newest - 10.2);
        QVERIFY(statusOf(snapshot, kVoltageInput).points.empty());
    }

    void linesBreaksAndAlarmsCarryOver_data() {
        QTest::addColumn<DisplayMode>("mode");
        QTest::addColumn<double>("window");
        QTest::newRow("envelope") << DisplayMode::Envelope << 1.5;
        QTest::newRow("mean curve of 1 ms buckets") << DisplayMode::Mean << 0.1;
    }

    // Millisecond 5 holds samples 24, 25 (the maximum), 27 (after a lost
    // sample, in an over-range block) and 28 (the minimum). The bucket's line
    // break and the alarm that neither extreme carries show on its first
    // emitted point; a statistics point carries both.
    void linesBreaksAndAlarmsCarryOver() {
        QFETCH(DisplayMode, mode);
        QFETCH(double, window);
        EngineRig rig(engineChannels());
        const auto code = [](std::uint64_t k) { return k == 25 ? 20 : k == 27 ? 10 : k == 28 ? -20 : 0; };
        rig.start();
        rig.feed({rawBlock(kBridgeA, 0, 26, code)});
        rig.feed({rawBlock(kBridgeA, 27, 1, code, SampleFlags::overRange)});
        rig.feed({rawBlock(kBridgeA, 28, 60, code)});
        rig.stop();
        const ChannelLiveStatus a = statusOf(pollA(rig, {{{kBridgeA}, window}}, mode, 0.001), kBridgeA);
        const auto at = [&](std::uint64_t k) {
            const auto found = std::find_if(a.points.begin(), a.points.end(),
                                            [&](const SeriesPoint& p) { return p.time == k / 4800.0; });
            return found == a.points.end() ? SeriesPoint{-1, 0, 0, 0} : *found;
        };
        if (mode == DisplayMode::Envelope) {
            QCOMPARE(at(25).value, 10.0);
            QCOMPARE(int(at(25).gap), 1);
            QCOMPARE(int(at(25).overRange), 1);
            QCOMPARE(at(28).value, -10.0);
            QCOMPARE(int(at(28).gap), 1);
            QCOMPARE(int(at(28).overRange), 0);
            const auto gaps = std::count_if(a.points.begin(), a.points.end(), [](const SeriesPoint& p) { return p.gap; });
            const auto alarms =
                std::count_if(a.points.begin(), a.points.end(), [](const SeriesPoint& p) { return p.overRange; });
            QCOMPARE(int(gaps), 2);
            QCOMPARE(int(alarms), 1);
        } else {
            QCOMPARE(a.bucketSeconds, 0.001);
            QCOMPARE(at(28).value, (0.0 + 10.0 + 5.0 - 10.0) / 4.0);
            QCOMPARE(int(at(28).gap), 1);
            QCOMPARE(int(at(28).overRange), 1);
        }
    }

    void windowStart_data() {
        QTest::addColumn<double>("newest");
        QTest::addColumn<double>("window");
        QTest::addColumn<double>("spacing");
        QTest::addColumn<DisplayMode>("mode");
        QTest::addColumn<double>("interval");
        QTest::addColumn<double>("runSeconds"); // NaN: not running
        QTest::addColumn<double>("start");
        const double s = 1.0 / 4800.0;
        QTest::newRow("stopped") << 20.0 << 10.0 << s << DisplayMode::Envelope << 0.1 << kNaN << 9.9;
        QTest::newRow("statistics interval widens the margin")
            << 20.0 << 10.0 << s << DisplayMode::Mean << 0.5 << kNaN << 9.0;
        QTest::newRow("whole history reaches a minute") << 100.0 << 0.0 << s << DisplayMode::Envelope << 0.1 << kNaN
                                                        << 39.9;
        QTest::newRow("clock ahead of the samples") << 20.0 << 10.0 << s << DisplayMode::Envelope << 0.1 << 25.0
                                                    << 9.9;
        QTest::newRow("clock behind: start follows it") << 20.0 << 10.0 << s << DisplayMode::Envelope << 0.1 << 19.5
                                                        << 19.5 - 10.0 - 0.09 - 0.08;
        QTest::newRow("following by at most a second") << 20.0 << 10.0 << s << DisplayMode::Envelope << 0.1 << 18.0
                                                       << 8.9;
        QTest::newRow("slow channel: latency of its spacing")
            << 20.0 << 10.0 << 0.25 << DisplayMode::Envelope << 0.1 << 19.8 << 19.8 - 10.0 - 0.33 - 0.08;
    }

    void windowStart() {
        QFETCH(double, newest);
        QFETCH(double, window);
        QFETCH(double, spacing);
        QFETCH(DisplayMode, mode);
        QFETCH(double, interval);
        QFETCH(double, runSeconds);
        QFETCH(double, start);
        const std::optional<double> run = std::isnan(runSeconds) ? std::nullopt : std::optional<double>(runSeconds);
        const double computed = seriesWindowStart(newest, window, spacing, mode, interval, run);
        QVERIFY2(std::abs(computed - start) < 1e-12, qPrintable(QString::number(computed, 'g', 17)));
    }

    // While the run runs, a channel's window follows the engine's clock.
    void runningSeriesFollowTheClock() {
        EngineRig rig(engineChannels());
        rig.start();
        rig.feed({rawBlock(kBridgeA, 0, 4800 * 4, wobble)}); // up to 4 s of sample time
        const auto firstTime = [&] {
            return statusOf(pollA(rig, {{{kBridgeA}, 2.0}}, DisplayMode::Envelope), kBridgeA).points.front().time;
        };
        // The clock stands at the run's start: the window reaches back a
        // further second.
        QVERIFY(std::abs(firstTime() - (4.0 - 1.0 / 4800 - 3.1)) < 0.002);
        // Four seconds later the samples are due up to the clock: the
        // window starts by the clock, less the latency allowance.
        rig.clock->advance(std::chrono::seconds(4));
        const double start = rig.engine
                                 ->pollDisplay(kBridgeA, false, DisplayMode::Envelope, {kBridgeA},
                                               {{{kBridgeA}, 3.0}}, false, SpectrumResolution::High, 10.0, 0.1)
                                 .channels[0]
                                 .points.front()
                                 .time;
        QVERIFY(std::abs(start - (4.0 - 3.0 - 0.09 - 0.08)) < 0.002);
        rig.stop();
    }

    // A frozen display gets one snapshot per window length with the elapsed
    // time it asked for.
    void frozenSnapshots() {
        EngineRig rig(engineChannels());
        rig.start();
        rig.feed({rawBlock(kBridgeA, 0, 4800 * 5, wobble)});
        rig.stop();
        pollA(rig, {}, DisplayMode::Envelope);
        const std::vector<AcquisitionSnapshot> frozen = rig.engine->snapshotsForWindows({0.0, 2.0}, 12.5);
        QCOMPARE(int(frozen.size()), 2);
        QCOMPARE(frozen[0].elapsedSeconds, 12.5);
        QCOMPARE(frozen[1].running, false);
        const ChannelLiveStatus& whole = statusOf(frozen[0], kBridgeA);
        const ChannelLiveStatus& two = statusOf(frozen[1], kBridgeA);
        QCOMPARE(whole.points.front().time, 0.0);
        QCOMPARE(whole.samples, std::uint64_t(4800 * 5));
        QVERIFY(two.points.front().time > 2.8 && two.points.front().time < 2.9);
        QVERIFY(whole.series.empty() && two.series.empty());
        QCOMPARE(messageOf<std::invalid_argument>([&] { rig.engine->snapshotsForWindows({0.05}, 1.0); }),
                 QStringLiteral("Invalid plot windows"));
    }

    void windowStatistics_data() {
        QTest::addColumn<double>("seconds");
        QTest::newRow("0.1 s") << 0.1;
        QTest::newRow("start inside a millisecond") << 1.2345;
        QTest::newRow("longer than the samples") << 60.0;
    }

    // Whole buckets inside the window and the samples of the bucket that
    // straddles its start, against a count over the samples.
    void windowStatistics() {
        QFETCH(double, seconds);
        EngineRig rig(engineChannels());
        const std::uint64_t count = 4800 * 3;
        const auto code = [](std::uint64_t k) { return k == 9000 ? kBridgeLimitCode + 5 : wobble(k); };
        rig.start();
        rig.feed({rawBlock(kBridgeA, 0, count, code)});
        rig.stop();
        const WindowStatistics stats = rig.engine->windowStatistics(kBridgeA, seconds);

        const double newest = (count - 1) / 4800.0;
        std::uint64_t n = 0;
        double mean = 0.0, m2 = 0.0, squares = 0.0;
        double low = std::numeric_limits<double>::max(), high = std::numeric_limits<double>::lowest();
        bool alarm = false;
        for (std::uint64_t k = 0; k < count; ++k) {
            if (k / 4800.0 < newest - seconds) {
                continue;
            }
            const double v = 0.5 * code(k);
            ++n;
            const double d = v - mean;
            mean += d / n;
            m2 += d * (v - mean);
            squares += v * v;
            low = std::min(low, v);
            high = std::max(high, v);
            alarm = alarm || k == 9000;
        }
        QCOMPARE(stats.count, n);
        QCOMPARE(stats.minimum, low);
        QCOMPARE(stats.maximum, high);
        const auto close = [](double a, double b) { return std::abs(a - b) <= 1e-9 * std::max(1.0, std::abs(b)); };
        QVERIFY(close(stats.mean, mean));
        QVERIFY(close(stats.rms, std::sqrt(squares / n)));
        QVERIFY(close(stats.standardDeviation, std::sqrt(m2 / n)));
        QCOMPARE(int(stats.flags), alarm ? 1 : 0);
    }

    void windowStatisticsRefusalsAndEmptyChannels() {
        EngineRig rig(engineChannels());
        for (const double seconds : {0.05, 61.0, kNaN}) {
            QCOMPARE(messageOf<std::invalid_argument>([&] { rig.engine->windowStatistics(kBridgeA, seconds); }),
                     QStringLiteral("Numeric statistics window must be between 0.1 and 60 seconds"));
        }
        const WindowStatistics none = rig.engine->windowStatistics(kBridgeB, 1.0);
        QCOMPARE(none.count, std::uint64_t(0));
        QCOMPARE(none.mean, 0.0);
        QCOMPARE(none.maximum, 0.0);
    }
};

QTEST_GUILESS_MAIN(DisplaySeriesTest)
#include "test_display_series.moc"
