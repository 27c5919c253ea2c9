// A group's hour where the instruments take their first sample a while
// after the start returned (group_hour.h).
#include "group_hour.h"

#include <QtTest>

using namespace grouphour;

class SampleTimingHourFirstSampleTest : public QObject {
    Q_OBJECT

private slots:
    // The first frame alone cannot tell a late first sample from a late
    // reader, so the times start at the start instant; the arrivals that
    // follow settle within seconds on where the samples lie, and the times
    // are there within the first minute, at every rate.
    void aLateFirstSampleIsFound_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        for (const double rate : {10.0, 50.0, 4800.0, 38400.0}) {
            for (const double late : {0.1, 0.3, 0.5}) {
                HostBehaviour behaviour;
                behaviour.firstSample = late;
                hourRow(QByteArray::number(rate, 'f', 0) + " S/s, first sample " +
                              QByteArray::number(late, 'f', 1) + " s after start")
                    << rate << behaviour;
            }
        }
    }

    void aLateFirstSampleIsFound() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourFirstSampleTest)
#include "test_sample_timing_hour_first_sample.moc"
