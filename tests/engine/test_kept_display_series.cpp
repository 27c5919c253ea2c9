// The live display series are built from what the builder kept of the
// previous build: every build is compared point for point with a build from
// the live state alone, while blocks of random sizes arrive with gaps,
// skipped samples and alarms, the window changes, the display mode switches
// and the run's clock jumps.
#include "core/sample_block.h"
#include "engine/channel_live_state.h"
#include "engine/display_series.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <vector>

using namespace tovrin;

Q_DECLARE_METATYPE(tovrin::DisplayMode)

namespace {

constexpr double kRateHz = 4800.0;

// What a script varies while blocks arrive.
struct Script {
    std::uint32_t seed = 1;
    std::uint64_t largestBlock = 32;
    double gapChance = 0.0;       // a block after lost samples, or after a pause
    double skipChance = 0.0;      // a non-finite sample inside a block
    double alarmChance = 0.0;
    bool anchored = false;        // blocks carry a time anchor and a measured period
    int windowEvery = 0;          // builds between window changes (0: never)
    int modeEvery = 0;            // builds between display mode switches (0: never)
    bool clockJumps = false;      // the run's clock jumps back and forth
    int resetAt = -1;             // the build before which the statistics reset
    int newRunAt = -1;            // the build before which a new run starts over at time 0
    double prefillSeconds = 0.0;  // samples before the first build
    int compareEvery = 1;         // builds between comparisons with a fresh build
};

// Feeds blocks of the script into a live state, the way the engine does.
class Feeder {
public:
    explicit Feeder(const Script& script) : script_(script), random_(script.seed) {}

    void feedBlock(ChannelLiveState& live) {
        std::uniform_int_distribution<std::uint64_t> size(1, script_.largestBlock);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const std::uint64_t n = size(random_);
        SampleBlock block;
        block.firstIndex = next_;
        block.rate = SampleRate{4800, 1};
        bool gap = false;
        if (unit(random_) < script_.gapChance) {
            // Lost samples, now and then a pause of a few seconds.
            const std::uint64_t lost = unit(random_) < 0.2 ? 4800 * (1 + next_ % 4) : 1 + next_ % 300;
            block.firstIndex += lost;
            gap = true;
        }
        if (script_.anchored) {
            block.timeAnchor = static_cast<double>(block.firstIndex) / kRateHz + 1e-4 * unit(random_);
            block.samplePeriod = (1.0 + 1e-4 * (unit(random_) - 0.5)) / kRateHz;
        }
        block.values = RawSamples(n);
        const BlockClock clock = BlockClock::unchecked(block);
        live.useClock(clock);
        for (std::uint64_t i = 0; i < n; ++i) {
            if (unit(random_) < script_.skipChance) {
                gap = true; // a non-finite sample: the next finite one starts a new line
                continue;
            }
            const double t = static_cast<double>(block.firstIndex + i) / kRateHz;
            const double value = std::sin(7.0 * t) + 0.25 * std::sin(311.0 * t) + (unit(random_) - 0.5) * 0.1 +
                                 (unit(random_) < 0.01 ? 2.0 : 0.0);
            live.recordClockedSample(i, clock.at(i), value, value, gap, unit(random_) < script_.alarmChance,
                                     block.firstIndex + i, 0);
            gap = false;
        }
        live.finishSamples();
        next_ = block.firstIndex + n;
    }

    double seconds() const { return static_cast<double>(next_) / kRateHz; }

private:
    Script script_;
    std::mt19937 random_;
    std::uint64_t next_ = 0;
};

QString describe(const SeriesPoint& p) {
    return QStringLiteral("(%1, %2, gap %3, alarm %4)")
        .arg(p.time, 0, 'g', 17)
        .arg(p.value, 0, 'g', 17)
        .arg(p.gap)
        .arg(p.overRange);
}

// Point for point, the same series; the first difference otherwise.
QString difference(const DisplaySeries& kept, const DisplaySeries& fresh) {
    if (kept.bucketSeconds != fresh.bucketSeconds) {
        return QStringLiteral("bucket %1 s against %2 s").arg(kept.bucketSeconds).arg(fresh.bucketSeconds);
    }
    if (kept.points.size() != fresh.points.size()) {
        return QStringLiteral("%1 points against %2").arg(kept.points.size()).arg(fresh.points.size());
    }
    for (std::size_t i = 0; i < kept.points.size(); ++i) {
        const SeriesPoint& a = kept.points[i];
        const SeriesPoint& b = fresh.points[i];
        if (a.time != b.time || a.value != b.value || a.gap != b.gap || a.overRange != b.overRange) {
            return QStringLiteral("point %1: %2 against %3").arg(i).arg(describe(a), describe(b));
        }
    }
    return {};
}

} // namespace

Q_DECLARE_METATYPE(Script)

class KeptDisplaySeriesTest : public QObject {
    Q_OBJECT

private slots:
    void keptSeriesEqualFreshOnes_data() {
        QTest::addColumn<Script>("script");
        QTest::addColumn<DisplayMode>("mode");
        QTest::addColumn<double>("window");
        QTest::addColumn<int>("builds");
        const auto script = [](std::uint32_t seed) {
            Script s;
            s.seed = seed;
            return s;
        };
        QTest::newRow("envelope of 60 s, instrument frames") << [&] {
            Script s = script(1);
            s.anchored = true;
            s.prefillSeconds = 61.0;
            s.compareEvery = 6;
            return s;
        }() << DisplayMode::Envelope << 60.0 << 150;
        QTest::newRow("envelope of 2 s, random block sizes") << [&] {
            Script s = script(2);
            s.largestBlock = 700;
            return s;
        }() << DisplayMode::Envelope << 2.0 << 150;
        QTest::newRow("mean of 10 s with gaps, skipped samples and alarms") << [&] {
            Script s = script(3);
            s.largestBlock = 200;
            s.gapChance = 0.02;
            s.skipChance = 0.002;
            s.alarmChance = 0.001;
            return s;
        }() << DisplayMode::Mean << 10.0 << 200;
        QTest::newRow("envelope with gaps, pauses and alarms") << [&] {
            Script s = script(4);
            s.largestBlock = 300;
            s.gapChance = 0.03;
            s.skipChance = 0.001;
            s.alarmChance = 0.002;
            s.anchored = true;
            return s;
        }() << DisplayMode::Envelope << 5.0 << 150;
        QTest::newRow("window changes") << [&] {
            Script s = script(5);
            s.largestBlock = 400;
            s.windowEvery = 7;
            return s;
        }() << DisplayMode::Envelope << 10.0 << 150;
        QTest::newRow("mode switches") << [&] {
            Script s = script(6);
            s.largestBlock = 250;
            s.modeEvery = 5;
            s.gapChance = 0.01;
            return s;
        }() << DisplayMode::Rms << 20.0 << 200;
        QTest::newRow("clock jumps") << [&] {
            Script s = script(7);
            s.largestBlock = 300;
            s.clockJumps = true;
            return s;
        }() << DisplayMode::Envelope << 3.0 << 150;
        QTest::newRow("a new run while the window has not yet filled") << [&] {
            Script s = script(9);
            s.largestBlock = 100;
            s.newRunAt = 40;
            return s;
        }() << DisplayMode::Envelope << 10.0 << 80;
        QTest::newRow("everything at once, and a statistics reset") << [&] {
            Script s = script(8);
            s.largestBlock = 600;
            s.gapChance = 0.02;
            s.skipChance = 0.001;
            s.alarmChance = 0.002;
            s.anchored = true;
            s.windowEvery = 11;
            s.modeEvery = 13;
            s.clockJumps = true;
            s.resetAt = 150;
            s.prefillSeconds = 58.0;
            s.compareEvery = 2;
            return s;
        }() << DisplayMode::Maximum << 60.0 << 300;
    }

    // After each 33 ms of samples: a build through the kept display buckets
    // equals one made afresh from the live state.
    void keptSeriesEqualFreshOnes() {
        QFETCH(Script, script);
        QFETCH(DisplayMode, mode);
        QFETCH(double, window);
        QFETCH(int, builds);
        const double windows[] = {1.5, 2.0, 5.0, 10.0, 30.0, 60.0};
        const DisplayMode modes[] = {DisplayMode::Envelope, DisplayMode::Mean, DisplayMode::Rms,
                                     DisplayMode::Maximum, DisplayMode::Minimum};
        std::mt19937 random(script.seed * 7919u);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        ChannelLiveState live;
        Feeder feeder(script);
        SeriesBuilder kept;
        double interval = 0.1;
        while (feeder.seconds() < script.prefillSeconds) {
            feeder.feedBlock(live);
        }
        for (int build = 0; build < builds; ++build) {
            if (build == script.resetAt) {
                live.resetStatistics();
            }
            if (build == script.newRunAt) {
                live = ChannelLiveState{};
                feeder = Feeder(script);
            }
            // About 33 ms of samples between builds, in one or more blocks.
            const double until = feeder.seconds() + 0.033;
            do {
                feeder.feedBlock(live);
            } while (feeder.seconds() < until);
            if (script.windowEvery > 0 && build % script.windowEvery == 0) {
                window = windows[static_cast<std::size_t>(unit(random) * std::size(windows))];
            }
            if (script.modeEvery > 0 && build % script.modeEvery == 0) {
                mode = modes[static_cast<std::size_t>(unit(random) * std::size(modes))];
                interval = unit(random) < 0.5 ? 0.1 : 0.003;
            }
            std::optional<double> runSeconds;
            if (script.clockJumps) {
                const double behind = unit(random) < 0.3 ? 1.5 * unit(random) : 0.0;
                runSeconds = feeder.seconds() + (unit(random) < 0.5 ? -behind : behind);
            }
            if (live.history.empty()) {
                continue;
            }
            SeriesRequest request;
            request.windowSeconds = window;
            request.mode = mode;
            request.statisticsIntervalSeconds = interval;
            request.windowStart =
                seriesWindowStart(live.history.back().time, window, 1.0 / kRateHz, mode, interval, runSeconds);
            const DisplaySeries fromKept = kept.build("A", live, request);
            if (build % script.compareEvery != 0) {
                continue;
            }
            SeriesBuilder fresh;
            const DisplaySeries fromScratch = fresh.build(live, request);
            const QString different = difference(fromKept, fromScratch);
            QVERIFY2(different.isEmpty(), qPrintable(QStringLiteral("build %1 (window %2 s, mode %3): %4")
                                                         .arg(build)
                                                         .arg(window)
                                                         .arg(static_cast<int>(mode))
                                                         .arg(different)));
            QVERIFY(!fromKept.points.empty());
            QVERIFY(fromKept.points.size() <= kMaxSeriesPoints);
        }
    }
};

QTEST_GUILESS_MAIN(KeptDisplaySeriesTest)
#include "test_kept_display_series.moc"
