// Host timestamps from the instrument's millisecond clock: wrap, repeats,
// slow rates, the drift ratio and the clamp that keeps blocks from overlapping.
#include "sources/vmt620/sample_timing.h"

#include <QtTest>

#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

using tovrin::vmt620::FrameTime;
using tovrin::vmt620::SampleTiming;

namespace {

struct TimedFrame {
    std::uint32_t deviceMs = 0;
    std::size_t count = 32;
    std::uint64_t firstIndex = 0;
    double hostSeconds = 0.0;
};
using TimedFrames = std::vector<TimedFrame>;

constexpr double kNone = -1.0; // no sample period expected

} // namespace

Q_DECLARE_METATYPE(TimedFrames)

class SampleTimingTest : public QObject {
    Q_OBJECT

private slots:
    void lastFrameTime_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<TimedFrames>("frames");
        QTest::addColumn<QString>("error");
        QTest::addColumn<double>("anchor");
        QTest::addColumn<double>("period");
        const double p4800 = 1.0 / 4800.0;
        QTest::newRow("first frame: host offset and nominal period")
            << 4800.0 << TimedFrames{{100, 32, 0, 0.25}} << "" << 0.25 << p4800;
        QTest::newRow("device time wraps: 12 ms")
            << 4800.0 << TimedFrames{{4294967290u, 32, 0, 0.0}, {6, 32, 32, 0.0}} << "" << 0.012 << 0.012 / 32.0;
        QTest::newRow("device time goes back")
            << 4800.0 << TimedFrames{{100, 32, 0, 0.0}, {99, 32, 32, 0.0}}
            << "VMT620 设备时间戳重复或倒退，采集已中断" << 0.0 << 0.0;
        QTest::newRow("equal device times at 10 S/s")
            << 10.0 << TimedFrames{{100, 1, 0, 0.0}, {100, 1, 1, 0.0}}
            << "VMT620 设备时间戳重复或倒退，采集已中断" << 0.0 << 0.0;
        // The same time again: the block follows the previous one, its period
        // shortened by an eighth of the lag spread over its samples.
        QTest::newRow("equal device times at 4800 S/s")
            << 4800.0 << TimedFrames{{100, 32, 0, 0.0}, {100, 32, 32, 0.0}} << "" << 32 * p4800
            << p4800 - 32 * p4800 / (8.0 * 32);
        QTest::newRow("count 2 at 2.5 S/s")
            << 2.5 << TimedFrames{{100, 2, 0, 0.0}}
            << "VMT620 低速采样包的有效点数异常，无法确定样点时间" << 0.0 << 0.0;
        QTest::newRow("slow rate: anchor only")
            << 10.0 << TimedFrames{{100, 1, 0, 0.5}, {200, 1, 1, 0.6}} << "" << 0.6 << kNone;
        // A long nominal first block at 60 S/s ends far beyond the second
        // frame's device time: the period falls to its floor of a quarter.
        QTest::newRow("late estimate: quarter-period floor")
            << 60.0 << TimedFrames{{100, 32, 0, 0.0}, {110, 32, 32, 0.0}} << "" << 32.0 / 60.0
            << 0.010 / 32.0 * 0.25;
    }

    void lastFrameTime() {
        QFETCH(double, rateHz);
        QFETCH(TimedFrames, frames);
        QFETCH(QString, error);
        QFETCH(double, anchor);
        QFETCH(double, period);
        SampleTiming timing;
        FrameTime time;
        QString failure;
        try {
            for (const TimedFrame& frame : frames) {
                time = timing.stamp(frame.deviceMs, frame.count, frame.firstIndex, rateHz, frame.hostSeconds);
            }
        } catch (const std::runtime_error& thrown) {
            failure = QString::fromUtf8(thrown.what());
        }
        QCOMPARE(failure, error);
        if (!error.isEmpty()) {
            return;
        }
        QCOMPARE(time.anchor, anchor);
        QCOMPARE(time.samplePeriod.has_value(), period != kNone);
        if (time.samplePeriod) {
            QCOMPARE(*time.samplePeriod, period);
        }
    }

    // The drift ratio follows host against device time by a hundredth of the
    // difference per frame, once a device second has passed and only inside
    // 0.95 to 1.05.
    void driftRatio_data() {
        QTest::addColumn<double>("hostPerDevice");
        QTest::addColumn<bool>("follows");
        QTest::newRow("host runs at 0.97") << 0.97 << true;
        QTest::newRow("host runs at 1.2") << 1.2 << false;
    }

    void driftRatio() {
        QFETCH(double, hostPerDevice);
        QFETCH(bool, follows);
        SampleTiming timing;
        double expected = 1.0;
        double previousEnd = 0.0;
        for (std::uint32_t frame = 0; frame <= 150; ++frame) {
            const std::uint32_t deviceMs = 10 * frame;
            const double deviceSeconds = deviceMs / 1000.0;
            const FrameTime time = timing.stamp(deviceMs, 48, 48ULL * frame, 4800.0, deviceSeconds * hostPerDevice);
            if (follows && deviceSeconds >= 1.0) {
                expected += (hostPerDevice - expected) * 0.01;
            }
            QCOMPARE(timing.driftRatio(), expected);
            // Blocks never overlap.
            QVERIFY(time.anchor >= previousEnd - 1e-12);
            previousEnd = time.anchor + *time.samplePeriod * 48;
        }
        QVERIFY(follows ? timing.driftRatio() < 0.9985 : timing.driftRatio() == 1.0);
    }
};

QTEST_GUILESS_MAIN(SampleTimingTest)
#include "test_sample_timing.moc"
