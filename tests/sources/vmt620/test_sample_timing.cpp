// Host timestamps of sample frames: the device clock's wrap and repeats, slow
// rates, the first block, late and early frames, the drift ratio and its
// bound; recorded times that follow the device clock through host stalls and
// a real drift of the two clocks.
#include "sources/vmt620/sample_timing.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <functional>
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

// The host time at which the reader handles the frame that ends at the given
// device time.
using HostClock = std::function<double(double)>;

// Stamps the frames of an exact device clock for `seconds` and returns the
// largest distance of a block's anchor from where the host clock had the
// block's first sample: the first block's anchor, then `hostPerDevice` host
// seconds per device second.
double stampStream(SampleTiming& timing, double rateHz, std::size_t samplesPerFrame, double seconds,
                   const HostClock& host, double hostPerDevice = 1.0) {
    double worst = 0.0;
    std::optional<double> origin;
    for (std::uint64_t first = 0; static_cast<double>(first) / rateHz < seconds; first += samplesPerFrame) {
        const double start = static_cast<double>(first) / rateHz;
        const double end = static_cast<double>(first + samplesPerFrame) / rateHz;
        const auto deviceMs = static_cast<std::uint32_t>(std::floor(start * 1000.0));
        const FrameTime time = timing.stamp(deviceMs, samplesPerFrame, first, rateHz, host(end));
        if (!origin) {
            origin = time.anchor;
        }
        worst = std::max(worst, std::abs(time.anchor - (*origin + start * hostPerDevice)));
    }
    return worst;
}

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
        const double slower = p4800 * (1.0 - 500e-6); // the period's lower bound
        // A frame is handled at the earliest once its newest sample is taken.
        // The instrument starts sampling before its start answer comes back,
        // so the first sample lies at most 5 ms and two periods after the
        // start instant, and never before it; a first frame handled later
        // shows a late reader only, and the times start at the start instant.
        // They slow down towards earlier arrivals at once, as far as the
        // bound allows; they follow later ones only once the arrivals have
        // settled over real seconds.
        QTest::newRow("first frame handled at the start instant: no time before it")
            << 4800.0 << TimedFrames{{100, 32, 0, 0.0}} << "" << 0.0 << slower;
        QTest::newRow("first frame handled 250 ms after start: at the start instant")
            << 4800.0 << TimedFrames{{100, 32, 0, 0.25}} << "" << 0.0 << p4800;
        // Below, frames handled as their newest sample is taken, unless late.
        QTest::newRow("device time wraps")
            << 4800.0 << TimedFrames{{4294967290u, 32, 0, 31 * p4800}, {6, 32, 32, 63 * p4800}} << ""
            << 32 * p4800 << p4800;
        QTest::newRow("device time goes back")
            << 4800.0 << TimedFrames{{100, 32, 0, 0.0}, {99, 32, 32, 0.0}}
            << "VMT620 设备时间戳重复或倒退，采集已中断" << 0.0 << 0.0;
        QTest::newRow("equal device times at 10 S/s")
            << 10.0 << TimedFrames{{100, 1, 0, 0.0}, {100, 1, 1, 0.0}}
            << "VMT620 设备时间戳重复或倒退，采集已中断" << 0.0 << 0.0;
        // Several frames within one millisecond of the device clock: the
        // samples count the time.
        QTest::newRow("equal device times at 4800 S/s")
            << 4800.0 << TimedFrames{{100, 32, 0, 31 * p4800}, {100, 32, 32, 63 * p4800}} << "" << 32 * p4800
            << p4800;
        QTest::newRow("count 2 at 2.5 S/s")
            << 2.5 << TimedFrames{{100, 2, 0, 0.0}}
            << "VMT620 低速采样包的有效点数异常，无法确定样点时间" << 0.0 << 0.0;
        QTest::newRow("slow rate: anchor only")
            << 10.0 << TimedFrames{{100, 1, 0, 0.5}, {200, 1, 1, 0.6}} << "" << 0.1 << kNone;
        // A late frame moves nothing; an earlier one than the first moves the
        // times back by bending the period by a tenth of the distance per
        // second, at most by the bound: they never step back.
        QTest::newRow("second frame handled late")
            << 4800.0 << TimedFrames{{100, 32, 0, 31 * p4800}, {106, 32, 32, 63 * p4800 + 0.5}} << ""
            << 32 * p4800 << p4800;
        QTest::newRow("first frame handled 0.5 s late")
            << 4800.0 << TimedFrames{{100, 32, 0, 31 * p4800 + 0.5}, {106, 32, 32, 63 * p4800}} << ""
            << 32 * p4800 << p4800;
        QTest::newRow("first frame handled 0.5 ms late")
            << 4800.0 << TimedFrames{{100, 32, 0, 31 * p4800 + 0.0005}, {106, 32, 32, 63 * p4800}} << ""
            << 0.0005 + 32 * p4800 << p4800 * (1.0 - 0.0005 / 10.0);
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

    // The ratio follows host against device time as the earliest frames
    // show it, within 1 ± 500 ppm unless they prove the samples come at
    // another rate; beyond 5 % they show no rate, and no block's period
    // leaves the bound.
    void driftRatio_data() {
        QTest::addColumn<double>("hostPerDevice");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<double>("widestPeriod"); // the largest departure of a period from 1/H
        QTest::newRow("host runs at 0.97: the samples come 3 % fast") << 0.97 << 0.97 << 2.0 * 0.03 + 500e-6;
        QTest::newRow("host runs at 1.2") << 1.2 << 1.0 + 500e-6 << 500e-6;
        QTest::newRow("host 100 ppm slow") << 0.9999 << 0.9999 << 500e-6;
        QTest::newRow("host 300 ppm fast") << 1.0003 << 1.0003 << 500e-6;
    }

    void driftRatio() {
        QFETCH(double, hostPerDevice);
        QFETCH(double, ratio);
        QFETCH(double, widestPeriod);
        SampleTiming timing;
        for (std::uint32_t frame = 0; frame <= 3000; ++frame) {
            const std::uint32_t deviceMs = 10 * frame;
            const double newest = (48.0 * frame + 47.0) / 4800.0;
            const FrameTime time = timing.stamp(deviceMs, 48, 48ULL * frame, 4800.0, newest * hostPerDevice);
            QVERIFY(std::abs(*time.samplePeriod * 4800.0 - 1.0) <= widestPeriod * (1.0 + 1e-9));
        }
        QVERIFY2(std::abs(timing.driftRatio() - ratio) < 1e-9,
                 qPrintable(QString::number(timing.driftRatio(), 'g', 12)));
    }

    // The same device time teaches the ratio at every frame rate.
    void driftFollowsDeviceTime_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<int>("samplesPerFrame");
        QTest::newRow("38400 S/s, 15 a frame") << 38400.0 << 15;
        QTest::newRow("4800 S/s, 32 a frame") << 4800.0 << 32;
        QTest::newRow("10 S/s, one a frame") << 10.0 << 1;
    }

    void driftFollowsDeviceTime() {
        QFETCH(double, rateHz);
        QFETCH(int, samplesPerFrame);
        const HostClock slower = [](double deviceSeconds) { return 0.9998 * deviceSeconds; };
        SampleTiming timing;
        stampStream(timing, rateHz, static_cast<std::size_t>(samplesPerFrame), 5.0, slower);
        QVERIFY2(std::abs(timing.driftRatio() - 0.9998) < 1e-7,
                 qPrintable(QString::number(timing.driftRatio(), 'g', 12)));
    }

    // A reading thread that stalls handles its backlog late: the recorded
    // times stay on the device clock.
    void hostStallLeavesTheTimes_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<int>("samplesPerFrame");
        QTest::addColumn<double>("stallAt");
        QTest::newRow("38400 S/s, after a minute") << 38400.0 << 15 << 60.0;
        QTest::newRow("4800 S/s, after a minute") << 4800.0 << 32 << 60.0;
        QTest::newRow("38400 S/s, after five seconds") << 38400.0 << 15 << 5.0;
        QTest::newRow("4800 S/s, after five seconds") << 4800.0 << 32 << 5.0;
    }

    void hostStallLeavesTheTimes() {
        QFETCH(double, rateHz);
        QFETCH(int, samplesPerFrame);
        QFETCH(double, stallAt);
        const double stallEnd = stallAt + 1.5;
        // Every frame that arrived during the stall is handled at its end.
        const HostClock stalled = [=](double deviceSeconds) {
            return deviceSeconds >= stallAt && deviceSeconds < stallEnd ? stallEnd : deviceSeconds;
        };
        SampleTiming timing;
        const double deviation =
            stampStream(timing, rateHz, static_cast<std::size_t>(samplesPerFrame), stallEnd + 5.0, stalled);
        QVERIFY2(deviation < 0.001, qPrintable(QString::number(deviation)));
    }

    // A real difference of the two clocks is still followed.
    void clockDriftIsFollowed_data() {
        QTest::addColumn<double>("hostPerDevice");
        QTest::newRow("host 100 ppm fast") << 1.0001;
        QTest::newRow("host 100 ppm slow") << 0.9999;
    }

    void clockDriftIsFollowed() {
        QFETCH(double, hostPerDevice);
        const HostClock drifting = [=](double deviceSeconds) { return hostPerDevice * deviceSeconds; };
        SampleTiming timing;
        const double deviation = stampStream(timing, 4800.0, 32, 300.0, drifting, hostPerDevice);
        // Unfollowed, the last block would be 30 ms away from the host's time.
        QVERIFY2(deviation < 0.001, qPrintable(QString::number(deviation)));
        QVERIFY(std::abs(timing.driftRatio() - hostPerDevice) < 2e-6);
    }
};

QTEST_GUILESS_MAIN(SampleTimingTest)
#include "test_sample_timing.moc"
