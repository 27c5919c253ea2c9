// A group's hour in which the host is suspended while the instruments
// sample on (group_hour.h).
#include "group_hour.h"

#include <QtTest>

using namespace grouphour;

class SampleTimingHourSuspendTest : public QObject {
    Q_OBJECT

private slots:
    // The host clocks stop while the host sleeps and the frames of the
    // sleep are read at the resume: the times keep the samples' true
    // instants across it and after it, and one note says the host slept.
    void suspendIsNoRate_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        const auto suspend = [](double seconds, double at) {
            HostBehaviour behaviour;
            behaviour.suspend = seconds;
            behaviour.suspendAt = at;
            return behaviour;
        };
        for (const double at : {30.0, 600.0}) {
            for (const double seconds : {5.0, 30.0, 600.0}) {
                hourRow("4800 S/s, suspended " + QByteArray::number(seconds, 'f', 0) + " s at " +
                              QByteArray::number(at, 'f', 0) + " s")
                    << 4800.0 << suspend(seconds, at);
            }
        }
        hourRow("10 S/s, suspended 30 s at 600 s") << 10.0 << suspend(30.0, 600.0);
        HostBehaviour busy = suspend(30.0, 600.0);
        busy.readLateness = 0.2;
        busy.ratePpm = 1000.0;
        hourRow("4800 S/s, suspended 30 s at 600 s, reads late, samples 1000 ppm fast") << 4800.0 << busy;
    }

    void suspendIsNoRate() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourSuspendTest)
#include "test_sample_timing_hour_suspend.moc"
