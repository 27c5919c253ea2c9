// A group's hour where NTP slews the host clock the program reads, and
// where the samples depart from their rate by about the largest departure
// that is followed (group_hour.h).
#include "group_hour.h"

#include <QtTest>

using namespace grouphour;

class SampleTimingHourHostClockTest : public QObject {
    Q_OBJECT

private slots:
    // The host clock is slewed while the instruments sample at their rate:
    // the times follow the host clock's readings, and no rate is noted.
    void aSlewedHostClockIsNoRate_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        const auto slew = [](double seconds, double ppm, double steadyPpm = 0.0) {
            HostBehaviour behaviour;
            behaviour.slewAmount = seconds;
            behaviour.slewPpm = ppm;
            behaviour.slewAt = 200.0;
            behaviour.steadySlewPpm = steadyPpm;
            return behaviour;
        };
        for (const double rate : {10.0, 4800.0}) {
            const QByteArray at = QByteArray::number(rate, 'f', 0) + " S/s, ";
            hourRow(at + "+0.3 s at 1 % over 30 s") << rate << slew(0.3, 10000.0);
            hourRow(at + "-0.3 s at 1 % over 30 s") << rate << slew(-0.3, 10000.0);
            hourRow(at + "+1 s at 8.3 %") << rate << slew(1.0, 83333.0);
            hourRow(at + "steadily 600 ppm fast") << rate << slew(0.0, 0.0, 600.0);
        }
        HostBehaviour lateReads = slew(1.0, 83333.0);
        lateReads.readLateness = 0.2;
        hourRow("38400 S/s, +1 s at 8.3 %, reads late by up to 200 ms") << 38400.0 << lateReads;
    }

    void aSlewedHostClockIsNoRate() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }

    // Samples off their reported rate by nearly the largest departure an
    // instrument may have are followed and noted; beyond it they are not
    // followed, and that is noted.
    void departuresAroundTheLimit_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        addDepartureRows(4800.0, {4.9, -4.9, 5.1, -5.1});
    }

    void departuresAroundTheLimit() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourHostClockTest)
#include "test_sample_timing_hour_host_clock.moc"
