// The worker and a 30 Hz display refresh at once: while the worker takes in
// each 33 ms of samples (and rebuilds its snapshot on its own clock), the
// interface thread polls the display, reads window statistics and, as a
// user would, switches windows and display modes, resets the statistics and
// freezes the display, the series of a new setting built by the poll or by
// the worker.
// Under the tsan preset this shows that the two threads share nothing
// unguarded; in every build it checks that each snapshot holds sound series.
#include "engine_channels.h"
#include "engine_rig.h"

#include <QtTest>

#include <chrono>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::rawBlock;

Q_DECLARE_METATYPE(tovrin::DisplayMode)
Q_DECLARE_METATYPE(tovrin::SeriesBuild)

namespace {

constexpr std::uint64_t kSamplesPerTick = 160; // 33.3 ms at 4800 S/s
constexpr auto kTick = std::chrono::microseconds(33333);
constexpr int kTicks = 300;                    // ten seconds of the run

std::int32_t wave(std::uint64_t k) {
    return static_cast<std::int32_t>(30000.0 * std::sin(static_cast<double>(k) * 0.002) +
                                     static_cast<double>((k * 2654435761u) % 2001) - 1000.0);
}

// What is wrong with a series, or empty.
QString faultOf(const std::vector<SeriesPoint>& points, double newest) {
    if (points.size() > kMaxSeriesPoints) {
        return QStringLiteral("%1 points").arg(points.size());
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!std::isfinite(points[i].value) || points[i].time > newest) {
            return QStringLiteral("point %1 at %2 s, value %3").arg(i).arg(points[i].time).arg(points[i].value);
        }
        if (i > 0 && !(points[i].time > points[i - 1].time)) {
            return QStringLiteral("time goes back at point %1").arg(i);
        }
    }
    return {};
}

} // namespace

class DisplayRefreshThreadsTest : public QObject {
    Q_OBJECT

private slots:
    void refreshWhileTheWorkerRuns_data() {
        QTest::addColumn<DisplayMode>("mode");
        QTest::addColumn<bool>("switching"); // windows and modes change, the statistics reset
        QTest::addColumn<SeriesBuild>("build"); // who builds the series of a changed setting
        QTest::addColumn<SeriesBuild>("freezes"); // who builds a freeze's snapshots (with build ByWorker)
        QTest::newRow("envelopes") << DisplayMode::Envelope << false << SeriesBuild::ByPoll << SeriesBuild::ByPoll;
        QTest::newRow("mean curves") << DisplayMode::Mean << false << SeriesBuild::ByPoll << SeriesBuild::ByPoll;
        QTest::newRow("switching windows, modes and resets")
            << DisplayMode::Envelope << true << SeriesBuild::ByPoll << SeriesBuild::ByPoll;
        // The worker builds each new setting's series outside the mutex
        // while the interface polls, freezes and resets.
        QTest::newRow("switching, built by the worker, with freezes")
            << DisplayMode::Envelope << true << SeriesBuild::ByWorker << SeriesBuild::ByPoll;
        // And the freezes too, some cancelled before they come.
        QTest::newRow("switching, built by the worker, freezes too")
            << DisplayMode::Envelope << true << SeriesBuild::ByWorker << SeriesBuild::ByWorker;
    }

    void refreshWhileTheWorkerRuns() {
        QFETCH(DisplayMode, mode);
        QFETCH(bool, switching);
        QFETCH(SeriesBuild, build);
        QFETCH(SeriesBuild, freezes);
        const std::vector<double> lengths{60.0, 2.0, 0.5, 10.0, 0.0};
        const DisplayMode modes[] = {DisplayMode::Envelope, DisplayMode::Rms, DisplayMode::Maximum};
        EngineRig rig(engineChannels());
        rig.start();
        std::vector<PlotWindowRequest> windows{{{kBridgeA}, 60.0}, {{kBridgeA, kBridgeB}, 2.0}};
        for (int tick = 0; tick < kTicks; ++tick) {
            const std::uint64_t first = static_cast<std::uint64_t>(tick) * kSamplesPerTick;
            rig.push({rawBlock(kBridgeA, first, kSamplesPerTick, wave), rawBlock(kBridgeB, first, kSamplesPerTick, wave)});
            rig.clock->advance(kTick);
            if (switching && tick % 20 == 19) {
                windows[1].windowSeconds = lengths[static_cast<std::size_t>(tick / 20) % lengths.size()];
                mode = modes[static_cast<std::size_t>(tick / 20) % std::size(modes)];
            }
            if (switching && tick % 70 == 69) {
                rig.engine->resetStatistics();
            }
            // The refresh, while the worker takes in the samples.
            const AcquisitionSnapshot snapshot =
                rig.engine->pollDisplay(kBridgeA, false, mode, {kBridgeA, kBridgeB}, windows, false,
                                        SpectrumResolution::High, 10.0, 0.1, build);
            std::vector<AcquisitionSnapshot> frozen;
            if (build == SeriesBuild::ByWorker && tick % 45 == 44) {
                if (freezes == SeriesBuild::ByPoll) {
                    frozen = rig.engine->snapshotsForWindows({0.25, 5.0, 60.0, 0.0}, 1.0);
                } else if (auto atOnce = rig.engine->requestFrozenSnapshots({0.25, 5.0, 60.0, 0.0}, 1.0)) {
                    frozen = std::move(*atOnce);
                }
            }
            if (freezes == SeriesBuild::ByWorker) {
                if (tick % 90 == 45) {
                    rig.engine->cancelFrozenSnapshots();
                } else if (auto taken = rig.engine->takeFrozenSnapshots()) {
                    frozen = std::move(*taken);
                }
            }
            const WindowStatistics statistics = rig.engine->windowStatistics(kBridgeA, 5.0);
            rig.finishFeed();
            const double newest = static_cast<double>(first + kSamplesPerTick) / 4800.0;
            for (const ChannelLiveStatus& status : snapshot.channels) {
                QString fault = faultOf(status.points, newest);
                for (const DisplaySeries& series : status.series) {
                    fault += faultOf(series.points, newest);
                }
                for (const AcquisitionSnapshot& one : frozen) {
                    for (const ChannelLiveStatus& frozenStatus : one.channels) {
                        fault += frozenStatus.id == status.id ? faultOf(frozenStatus.points, newest) : QString();
                    }
                }
                QVERIFY2(fault.isEmpty(), qPrintable(QStringLiteral("tick %1, %2: %3")
                                                         .arg(tick)
                                                         .arg(QString::fromStdString(status.id), fault)));
            }
            QVERIFY(statistics.count == 0 || (statistics.minimum <= statistics.mean && statistics.mean <= statistics.maximum));
        }
        rig.stop();
        // After the run, the snapshot holds both channels' series.
        const AcquisitionSnapshot last = rig.engine->pollDisplay(kBridgeA, false, DisplayMode::Envelope,
                                                                 {kBridgeA, kBridgeB}, windows, false,
                                                                 SpectrumResolution::High, 10.0, 0.1);
        QVERIFY(!last.channels[0].points.empty());
        QVERIFY(!last.channels[1].points.empty());
    }
};

QTEST_GUILESS_MAIN(DisplayRefreshThreadsTest)
#include "test_display_refresh_threads.moc"
