// The display poll: parameters refused before anything is stored, a changed
// parameter rebuilding the snapshot at once, and the per-channel notices.
#include "engine_channels.h"
#include "engine_rig.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::indexBlock;
using tovrin::testing::rawBlock;

// Feeds sample blocks to an engine through a test rig and compares the status it reports per
// channel with hand-worked numbers. Each test function builds its own rig, so no stored display
// parameters or samples carry over from one case to the next. Inside a case the order of feeds and
// polls matters, because the engine keeps the snapshot it last built along with the parameters of
// the last accepted poll. The sample count in a status therefore tells an old snapshot from a
// rebuilt one.
Q_DECLARE_METATYPE(std::vector<PlotWindowRequest>)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The ids differ from one another, dev/c0 up to dev/c16 for a count of 17, so a limit on plotted
// channels is reached whether or not duplicates are counted.
std::vector<std::string> manyIds(int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back("dev/c" + std::to_string(i));
    }
    return ids;
}

// One request per length, all for the same channel; an empty list gives no plot windows at all.
std::vector<PlotWindowRequest> windows(std::initializer_list<double> seconds) {
    std::vector<PlotWindowRequest> requests;
    for (double s : seconds) {
        requests.push_back({{kBridgeA}, s});
    }
    return requests;
}

} // namespace

class DisplayPollTest : public QObject {
    Q_OBJECT

private slots:
    // Each refused row breaks one parameter and keeps the others valid, so the message shows which
    // check refused it. NaN has rows of its own because every ordered comparison with it is false,
    // and a range check written as "below or above" would let it through.
    void parameters_data() {
        QTest::addColumn<int>("plotted");
        QTest::addColumn<std::vector<PlotWindowRequest>>("plotWindows");
        QTest::addColumn<double>("displayWindow");
        QTest::addColumn<double>("statisticsInterval");
        QTest::addColumn<QString>("error");
        const QString accepted = QStringLiteral("<no exception>");
        // The edges that must pass: 16 channels, a window of 0.0, and the shortest and longest
        // lengths, 0.1 and 60 s.
        QTest::newRow("controller's parameters") << 16 << windows({0.0, 0.1, 60.0}) << 10.0 << 0.1 << accepted;
        QTest::newRow("17 plotted channels") << 17 << windows({}) << 10.0 << 0.1
                                             << QStringLiteral("最多同时显示16个通道");
        QTest::newRow("plot window of 0.05 s") << 1 << windows({0.05}) << 10.0 << 0.1
                                               << QStringLiteral("Invalid plot windows");
        QTest::newRow("negative plot window") << 1 << windows({-1.0}) << 10.0 << 0.1
                                              << QStringLiteral("Invalid plot windows");
        QTest::newRow("NaN plot window") << 1 << windows({kNaN}) << 10.0 << 0.1
                                         << QStringLiteral("Invalid plot windows");
        // Lengths 1 to 9 are each valid alone, so only their number can be the cause of the
        // refusal.
        QTest::newRow("nine plot windows") << 1 << windows({1, 2, 3, 4, 5, 6, 7, 8, 9}) << 10.0 << 0.1
                                           << QStringLiteral("Invalid plot windows");
        QTest::newRow("display window of 61 s") << 1 << windows({}) << 61.0 << 0.1
                                                << QStringLiteral("Display window must be between 0.1 and 60 seconds");
        QTest::newRow("display window NaN") << 1 << windows({}) << kNaN << 0.1
                                            << QStringLiteral("Display window must be between 0.1 and 60 seconds");
        QTest::newRow("statistics interval of 0.5 ms")
            << 1 << windows({}) << 10.0 << 0.0005
            << QStringLiteral("Statistics window must be between 0.001 and 60 seconds");
    }

    // A refused poll stores nothing: the next poll with the old parameters
    // still finds the snapshot as the worker left it.
    void parameters() {
        QFETCH(int, plotted);
        QFETCH(std::vector<PlotWindowRequest>, plotWindows);
        QFETCH(double, displayWindow);
        QFETCH(double, statisticsInterval);
        EngineRig rig(engineChannels());
        rig.start();
        // The snapshot takes in this first block, but not the next one, which leaves 10 samples
        // shown of 20 fed. That difference is what the final check reads.
        rig.feed({indexBlock(kBridgeA, 0, 10)});
        rig.feed({indexBlock(kBridgeA, 10, 10)}); // not yet in the snapshot
        QTEST(messageOf<std::invalid_argument>([&] {
                  rig.engine->pollDisplay(kBridgeA, false, DisplayMode::Envelope, manyIds(plotted), plotWindows, false,
                                          SpectrumResolution::High, displayWindow, statisticsInterval);
              }),
              "error");
        // The default parameters again: an accepted poll had stored others, so
        // this one rebuilds; after a refused one nothing changed.
        QFETCH(QString, error);
        const bool accepted = error == QStringLiteral("<no exception>");
        // QCOMPARE needs the same type on both sides, hence the cast of the int literals.
        QCOMPARE(rig.status(kBridgeA).samples, std::uint64_t(accepted ? 20 : 10));
        rig.stop();
    }

    // Any changed parameter rebuilds the snapshot at once; the same
    // parameters again use the snapshot the worker last built.
    void changedParametersRebuildTheSnapshot() {
        EngineRig rig(engineChannels());
        rig.start();
        rig.feed({indexBlock(kBridgeA, 0, 10)});
        rig.feed({indexBlock(kBridgeA, 10, 10)});
        QCOMPARE(rig.status(kBridgeA).samples, std::uint64_t(10));
        // Everything but the mode is fixed here, so between two of these polls only the mode can
        // count as a changed parameter.
        const auto poll = [&](DisplayMode mode) {
            return rig.engine->pollDisplay({}, false, mode, {}, {}, false, SpectrumResolution::High, 10.0, 0.1);
        };
        QCOMPARE(poll(DisplayMode::Mean).channels[0].samples, std::uint64_t(20));
        rig.feed({indexBlock(kBridgeA, 20, 10)});
        // 30 samples are fed by now, yet 20 are shown: the repeated mode does not rebuild. The
        // next poll changes the mode and shows all 30.
        QCOMPARE(poll(DisplayMode::Mean).channels[0].samples, std::uint64_t(20));
        QCOMPARE(poll(DisplayMode::Envelope).channels[0].samples, std::uint64_t(30));
        rig.stop();
    }

    void statusNumbers() {
        EngineRig rig(engineChannels());
        rig.start();
        // Codes 0, 2, 4, 6 at factor 0.5: values 0, 1, 2, 3.
        rig.feed({rawBlock(kBridgeA, 5, 4, [](std::uint64_t k) { return 2 * int(k - 5); })});
        rig.stop();
        const ChannelLiveStatus a = rig.status(kBridgeA);
        QCOMPARE(a.samples, std::uint64_t(4));
        QCOMPARE(a.lastValue, 3.0);
        // The raw value is the code before the factor: 6, against a value of 3.0.
        QCOMPARE(a.lastRaw, 6.0);
        QCOMPARE(a.minimum, 0.0);
        QCOMPARE(a.maximum, 3.0);
        QCOMPARE(a.windowMinimum, 0.0);
        QCOMPARE(a.windowMaximum, 3.0);
        QCOMPARE(a.windowMean, 1.5);
        // The squares 0, 1, 4 and 9 add up to 14 over four samples.
        QCOMPARE(a.windowRms, std::sqrt(14.0 / 4.0));
        // Deviations from the mean 1.5 square to 2.25, 0.25, 0.25 and 2.25; their sum 5 is divided
        // by n = 4, not by n - 1.
        QCOMPARE(a.windowStdDev, std::sqrt(1.25));
        QCOMPARE(a.lastTime, 8.0 / 4800.0);
        QCOMPARE(a.interval, 8.0 / 4800.0 - 7.0 / 4800.0);
        // A channel that received nothing still has a status, with a zero count and no notice.
        const ChannelLiveStatus b = rig.status(kBridgeB);
        QCOMPARE(b.samples, std::uint64_t(0));
        QVERIFY(b.notice.empty());
    }

    // A status's values come from the held samples: with none held they stay
    // zero while the counters go on, and the first sample held sets them.
    void statusValuesNeedHeldSamples_data() {
        QTest::addColumn<bool>("invalidOnly"); // a device voltage channel's non-finite samples only
        QTest::addColumn<bool>("reset");       // the statistics are reset after four samples
        QTest::addColumn<bool>("afterReset");  // and one more sample comes
        QTest::addColumn<quint64>("samples");
        QTest::addColumn<double>("lastValue");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<double>("windowMaximum");
        QTest::addColumn<double>("minimum");
        QTest::newRow("four samples") << false << false << false << quint64(4) << 3.0 << 3.0 << 3.0 << 0.0;
        // Both NaN samples count in samples, but neither is held.
        QTest::newRow("non-finite samples only") << true << false << false << quint64(2) << 0.0 << 0.0 << 0.0 << 0.0;
        QTest::newRow("statistics reset") << false << true << false << quint64(4) << 0.0 << 0.0 << 0.0 << 0.0;
        // Code -4 at factor 0.5 is -2. The maximum must become -2 too: if it were compared with
        // the zero left by the reset, it would stay 0. The count goes on from 4 to 5.
        QTest::newRow("a sample after the reset")
            << false << true << true << quint64(5) << -2.0 << -2.0 << -2.0 << -2.0;
    }
    void statusValuesNeedHeldSamples() {
        QFETCH(bool, invalidOnly);
        QFETCH(bool, reset);
        QFETCH(bool, afterReset);
        EngineRig rig(engineChannels());
        rig.start();
        const std::string id = invalidOnly ? kVoltageOfA : kBridgeA;
        if (invalidOnly) {
            rig.feed({realBlock(kVoltageOfA, 0, {kNaN, kNaN})});
        } else {
            // Codes 0, 2, 4, 6 at factor 0.5: values 0, 1, 2, 3.
            rig.feed({rawBlock(kBridgeA, 0, 4, [](std::uint64_t k) { return 2 * int(k); })});
        }
        // The reset has to fall between the two feeds, so that the later sample is the first one
        // held.
        if (reset) {
            rig.engine->resetStatistics();
        }
        if (afterReset) {
            rig.feed({rawBlock(kBridgeA, 4, 1, [](std::uint64_t) { return -4; })});
        }
        rig.stop();
        const ChannelLiveStatus status = rig.status(id);
        // The cast matches the quint64 column, since std::uint64_t can be a different type of the
        // same width and QTEST compares equal types.
        QTEST(quint64(status.samples), "samples");
        QTEST(status.lastValue, "lastValue");
        QTEST(status.maximum, "maximum");
        QTEST(status.windowMaximum, "windowMaximum");
        QTEST(status.minimum, "minimum");
    }

    void notices() {
        EngineRig rig(engineChannels());
        // The formula is defined before the start, so it covers the run from its first sample.
        rig.engine->setMathDefinitions({quotientOfBridges()});
        rig.start();
        // Channel B is 0 at sample 3 only, which gives the formula exactly one invalid result, the
        // count its notice names. The voltage block's NaN raises that channel's own notice.
        rig.feed({indexBlock(kBridgeA, 0, 6), rawBlock(kBridgeB, 0, 6, [](std::uint64_t k) { return k == 3 ? 0 : 1; }),
                  realBlock(kVoltageOfA, 0, {1.0, kNaN})});
        rig.stop();
        QCOMPARE(rig.status(kFormula).notice, std::string("本段有1个无效运算样本（除零/定义域/溢出），已断线"));
        QCOMPARE(rig.status(kVoltageOfA).notice, std::string("设备电气电压无效：无匹配标定、数据缺失或 ADC 报警"));
        // An input of the failed formula gets no notice itself.
        QVERIFY(rig.status(kBridgeA).notice.empty());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(DisplayPollTest)
#include "test_display_poll.moc"
