// The calibration-point capture: the number of samples it waits for, the
// refusals, the samples that reject a point, the 15 s deadline on the
// engine's clock and the end of the run.
#include "engine_channels.h"
#include "engine_rig.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::rawBlock;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An absolute tolerance, fit for the small codes averaged here. A NaN on either side gives false,
// so an undefined mean cannot pass.
bool close(double a, double b) {
    return std::abs(a - b) < 1e-9;
}

} // namespace

class CalibrationCaptureTest : public QObject {
    Q_OBJECT

private slots:
    // The target is the rate times the duration: 4800 * 0.5 = 2400 and 10 * 10 = 100. At 10 Hz,
    // 0.1 s would give a single sample, which is raised to 2. The durations 0.1 s and 10 s are
    // also the accepted neighbours of the refused 0.05 s and 12 s further down.
    void targets_data() {
        QTest::addColumn<int>("rateHz");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("target");
        QTest::newRow("0.5 s at 4800 Hz") << 4800 << 0.5 << 2400;
        QTest::newRow("0.1 s at 10 Hz: at least 2") << 10 << 0.1 << 2;
        QTest::newRow("10 s at 10 Hz") << 10 << 10.0 << 100;
    }

    // The capture averages the raw codes of a bridge channel until the
    // target is reached.
    void targets() {
        QFETCH(int, rateHz);
        QFETCH(double, seconds);
        QFETCH(int, target);
        const SampleRate rate{std::uint32_t(rateHz), 1};
        std::vector<ChannelDescriptor> channels = engineChannels();
        // The blocks fed below carry the same rate, since a block whose rate differs from the
        // channel's ends the run.
        channels[0].rate = rate;
        EngineRig rig(channels);
        rig.start();
        rig.engine->startCalibrationCapture(kBridgeA, seconds);
        // The target is known as soon as the capture starts, before a sample has arrived.
        QCOMPARE(rig.poll().capture.target, std::uint64_t(target));
        QVERIFY(rig.poll().capture.active);
        // Codes 2, 4, 2, 4, …: one short of the target, then the rest.
        const auto code = [](std::uint64_t k) { return k % 2 == 0 ? 2 : 4; };
        rig.feed({rawBlock(kBridgeA, 0, std::uint64_t(target - 1), code, 0, rate)});
        QVERIFY(rig.poll().capture.active);
        // One sample is missing but five arrive, so the capture has to stop inside the block and
        // ignore the last four. The first index continues at target - 1, which keeps the 2, 4
        // pattern in step.
        rig.feed({rawBlock(kBridgeA, std::uint64_t(target - 1), 5, code, SampleFlags::simulated, rate)});
        const CalibrationCaptureResult capture = rig.poll().capture;
        QVERIFY(!capture.active);
        QVERIFY(capture.complete);
        QCOMPARE(capture.count, std::uint64_t(target));
        // The targets are even, so codes 2 and 4 occur equally often: the mean is 3 and each code
        // is 1 away from it. The deviation is exactly 1 because the squares are divided by the
        // count; dividing by count - 1 would give about 1.41 for a target of 2.
        QVERIFY(close(capture.mean, 3.0));
        QVERIFY(close(capture.standardDeviation, 1.0));
        // The flag comes from the second block, of which a single sample was used; that is enough
        // to mark the result.
        QCOMPARE(capture.flags, SampleFlags::simulated);
        rig.stop();
    }

    // The first rows share one text for two causes: no preview running, and a duration outside the
    // accepted range. NaN belongs to the second, and needs care because each ordered comparison
    // with it is false.
    void refusals_data() {
        QTest::addColumn<bool>("previewing");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("error");
        const QString wait = QStringLiteral("请先开始预览，等待当前采集完成");
        const QString a = QString::fromStdString(kBridgeA);
        QTest::newRow("no preview") << false << a << 1.0 << wait;
        QTest::newRow("12 s") << true << a << 12.0 << wait;
        QTest::newRow("0.05 s") << true << a << 0.05 << wait;
        QTest::newRow("NaN seconds") << true << a << kNaN << wait;
        QTest::newRow("unknown channel") << true << QStringLiteral("dev/x") << 1.0 << QStringLiteral("Unknown channel");
        QTest::newRow("formula channel") << true << QString::fromStdString(kFormula) << 1.0
                                         << QStringLiteral("标定采点需要物理输入通道");
        // The placeholder is what messageOf returns when nothing was thrown, so this row expects
        // the capture to start.
        QTest::newRow("device voltage channel accepted") << true << QString::fromStdString(kVoltageOfA) << 1.0
                                                         << QStringLiteral("<no exception>");
    }

    void refusals() {
        QFETCH(bool, previewing);
        QFETCH(QString, channel);
        QFETCH(double, seconds);
        EngineRig rig(engineChannels());
        rig.engine->setMathDefinitions({quotientOfBridges()});
        if (previewing) {
            rig.start();
        }
        QFETCH(QString, error);
        const QString message = messageOf<std::logic_error>(
            [&] { rig.engine->startCalibrationCapture(channel.toStdString(), seconds); });
        QCOMPARE(message, error);
        // A refusal must leave no capture behind, and an accepted start must show at once.
        QCOMPARE(rig.poll().capture.active, error == QStringLiteral("<no exception>"));
        if (previewing) {
            // One capture at a time.
            if (!rig.poll().capture.active) {
                // Rows that were refused start a capture here, so the attempt below meets a
                // running one whichever row is tested.
                rig.engine->startCalibrationCapture(kBridgeB, 1.0);
            }
            QCOMPARE(messageOf<std::logic_error>([&] { rig.engine->startCalibrationCapture(kBridgeB, 1.0); }),
                     QStringLiteral("请先开始预览，等待当前采集完成"));
            rig.stop();
        }
    }

    // The bad value is a code for the bridge channel and a voltage for the other one. In the
    // overRange and deviceInvalid rows the value itself is ordinary, so the flag alone has to
    // reject the point.
    void rejectedPoints_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<double>("badValue"); // NaN, or a code/value
        QTest::addColumn<std::uint32_t>("badFlags");
        QTest::addColumn<QString>("message");
        const QString a = QString::fromStdString(kBridgeA);
        const QString voltage = QString::fromStdString(kVoltageOfA);
        QTest::newRow("input over range after good samples")
            << a << double(kBridgeLimitCode + 1) << 0u << QStringLiteral("输入信号超出量程，本点未接受");
        QTest::newRow("device voltage outside the electrical calibration")
            << voltage << 1.0 << SampleFlags::overRange << QStringLiteral("超出设备电气标定范围，本点未接受");
        QTest::newRow("device voltage not finite") << voltage << kNaN << 0u
                                                   << QStringLiteral("固件校准电压无效，本点未接受");
        QTest::newRow("device voltage marked invalid")
            << voltage << 1.0 << SampleFlags::deviceInvalid << QStringLiteral("固件校准电压无效，本点未接受");
    }

    // One unusable sample ends the capture at once; what was averaged stays
    // visible, but the point is not complete.
    void rejectedPoints() {
        QFETCH(QString, channel);
        QFETCH(double, badValue);
        QFETCH(std::uint32_t, badFlags);
        const std::string id = channel.toStdString();
        EngineRig rig(engineChannels());
        rig.start();
        rig.engine->startCalibrationCapture(id, 1.0);
        // Builds 50 equal samples in the form the channel delivers. NaN must stay with the voltage
        // channel, as converting it to an integer code is undefined.
        const auto block = [&](std::uint64_t first, double value, std::uint32_t flags) -> SampleBlockPtr {
            if (id == kVoltageOfA) {
                return flagged(realBlock(id, first, std::vector<double>(50, value)), flags);
            }
            return rawBlock(id, first, 50, [=](std::uint64_t) { return std::int32_t(value); }, flags);
        };
        // Good, bad, good: a count of 50 with mean 7 shows that neither the bad block nor the good
        // one after it was averaged.
        rig.feed({block(0, 7.0, 0)});
        rig.feed({block(50, badValue, badFlags)});
        rig.feed({block(100, 7.0, 0)});
        rig.stop();
        const AcquisitionSnapshot snapshot = rig.poll();
        QVERIFY(!snapshot.capture.active);
        QVERIFY(!snapshot.capture.complete);
        QCOMPARE(snapshot.capture.count, std::uint64_t(50));
        QCOMPARE(snapshot.capture.mean, 7.0);
        QFETCH(QString, message);
        // Checked after the stop on purpose: the end of the run must not replace the reason of the
        // rejection with its own text.
        QCOMPARE(QString::fromStdString(snapshot.captureMessage), message);
    }

    // A channel that stops delivering fails the capture 15 s after its
    // start on the engine's clock, however short the capture.
    void deadline() {
        EngineRig rig(engineChannels());
        rig.start();
        rig.engine->startCalibrationCapture(kBridgeA, 0.1);
        // Exactly 15 s is still in time and one millisecond more is too late. The empty batches
        // bring no samples, so the deadline must be checked even when the channel delivers
        // nothing.
        rig.clock->advance(std::chrono::seconds(15));
        rig.feed({});
        QVERIFY(rig.poll().capture.active);
        rig.clock->advance(std::chrono::milliseconds(1));
        rig.feed({});
        const AcquisitionSnapshot snapshot = rig.poll();
        QVERIFY(!snapshot.capture.active && !snapshot.capture.complete);
        QCOMPARE(snapshot.captureMessage, std::string("标定点采集超时"));
        rig.stop();
    }

    void endOfTheRun() {
        EngineRig rig(engineChannels());
        rig.start();
        // A capture of 1 s gets ten samples, too few for its target, so the stop finds it still
        // active and has to end it. The partial count stays readable next to the message.
        rig.engine->startCalibrationCapture(kBridgeA, 1.0);
        rig.feed({rawBlock(kBridgeA, 0, 10, [](std::uint64_t) { return 3; })});
        rig.stop();
        const AcquisitionSnapshot snapshot = rig.poll();
        QVERIFY(!snapshot.capture.active);
        QCOMPARE(snapshot.capture.count, std::uint64_t(10));
        QCOMPARE(snapshot.captureMessage, std::string("标定点未采集完成，预览已停止"));
        // The next run starts without the old outcome.
        rig.start();
        // Old text or counts must not survive into a new run, where they would look like the
        // outcome of a capture that was never started.
        QVERIFY(rig.poll().captureMessage.empty());
        QCOMPARE(rig.poll().capture.count, std::uint64_t(0));
        rig.stop();
    }
};

QTEST_GUILESS_MAIN(CalibrationCaptureTest)
#include "test_calibration_capture.moc"
