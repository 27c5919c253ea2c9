// A group's hour where the instruments' millisecond clocks keep rates, steps
// and jitter of their own, or their first sample comes late (group_hour.h).
#include "group_hour.h"

#include <QtTest>

using namespace grouphour;

class SampleTimingHourClocksTest : public QObject {
    Q_OBJECT

private slots:
    // The instrument's millisecond clock keeps a rate of its own, steps and
    // stamps its frames late, while its samples come at their reported rate
    // and the host reads them on time: the times follow the samples, and no
    // rate is noted.
    void instrumentClockMovesNoTime_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        const auto clock = [](double ppm, double hostPpm = 0.0) {
            HostBehaviour behaviour;
            behaviour.clockPpm = ppm;
            behaviour.hostPpm = hostPpm;
            return behaviour;
        };
        const auto step = [](double seconds, double at) {
            HostBehaviour behaviour;
            behaviour.clockStep = seconds;
            behaviour.clockStepAt = at;
            return behaviour;
        };
        const auto jitter = [](double seconds) {
            HostBehaviour behaviour;
            behaviour.clockJitter = seconds;
            return behaviour;
        };
        hourRow("4800 S/s, clock 1000 ppm fast") << 4800.0 << clock(1000.0);
        hourRow("4800 S/s, clock 600 ppm fast") << 4800.0 << clock(600.0);
        hourRow("4800 S/s, clock 300 ppm slow, host clock 300 ppm fast")
            << 4800.0 << clock(-300.0, 300.0);
        hourRow("4800 S/s, clock 2 % fast") << 4800.0 << clock(20000.0);
        hourRow("38400 S/s, clock 5 % slow") << 38400.0 << clock(-50000.0);
        hourRow("4800 S/s, clock steps 1000 ms forward at 5 s") << 4800.0 << step(1.0, 5.0);
        hourRow("10 S/s, clock steps 500 ms forward at 300 s") << 10.0 << step(0.5, 300.0);
        hourRow("4800 S/s, stamps up to 10 ms late") << 4800.0 << jitter(0.010);
        hourRow("4800 S/s, stamps up to 20 ms late") << 4800.0 << jitter(0.020);
        hourRow("10 S/s, stamps up to 20 ms late") << 10.0 << jitter(0.020);
    }

    void instrumentClockMovesNoTime() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }

    // A first sample that comes late, or a first read that comes late at a
    // slow rate: the arrivals that follow show where the samples lie, and
    // the times get there within the first minute of them.
    void lateStartIsFound_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        const auto late = [](double firstSample, double firstRead = 0.0, double ratePpm = 0.0) {
            HostBehaviour behaviour;
            behaviour.firstSample = firstSample;
            behaviour.firstLate = firstRead;
            behaviour.ratePpm = ratePpm;
            return behaviour;
        };
        hourRow("2.5 S/s, first sample 1.2 s after start") << 2.5 << late(1.2);
        hourRow("10 S/s, first sample 0.5 s after start") << 10.0 << late(0.5);
        hourRow("2.5 S/s, first sample 0.4 s after start, first read 20 s late")
            << 2.5 << late(0.4, 20.0);
        // The backlog's samples are timed at the reported rate: until the
        // arrivals prove another, nothing shows it.
        hourRow("2.5 S/s, first read 20 s late, samples 1000 ppm fast")
            << 2.5 << late(0.0, 20.0, 1000.0);
        hourRow("2.5 S/s, first read 20 s late, samples 1000 ppm slow")
            << 2.5 << late(0.0, 20.0, -1000.0);
    }

    void lateStartIsFound() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourClocksTest)
#include "test_sample_timing_hour_clocks.moc"
