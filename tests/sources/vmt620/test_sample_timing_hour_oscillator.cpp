// A group's hour where the host's oscillator is off and NTP keeps the host
// clock the program reads true (group_hour.h).
#include "group_hour.h"

#include <QtTest>

using namespace grouphour;

class SampleTimingHourOscillatorTest : public QObject {
    Q_OBJECT

private slots:
    // The rate is said in the host clock's seconds, which are true: an
    // instrument within the bound of them is not noted however far the
    // oscillator is off, and one beyond it is noted with its true figure.
    void oscillatorOffTheTrueClock_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        for (const double oscillatorPpm : {100.0, -100.0}) {
            for (const double ratePpm : {450.0, -450.0, 1000.0}) {
                HostBehaviour behaviour;
                behaviour.hostPpm = oscillatorPpm;
                behaviour.steadySlewPpm = (1.0 / (1.0 + oscillatorPpm * 1e-6) - 1.0) * 1e6;
                behaviour.ratePpm = ratePpm;
                hourRow("4800 S/s, oscillator " + QByteArray::number(oscillatorPpm, 'f', 0) +
                              " ppm, host clock true, samples " + QByteArray::number(ratePpm, 'f', 0) + " ppm")
                    << 4800.0 << behaviour;
            }
        }
    }

    void oscillatorOffTheTrueClock() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourOscillatorTest)
#include "test_sample_timing_hour_oscillator.moc"
