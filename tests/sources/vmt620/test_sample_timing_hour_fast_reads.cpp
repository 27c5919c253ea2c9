// A group's hour at 38400 S/s with a busy host's reading thread (group_hour.h).
#include "group_hour.h"

#include <QtTest>

using namespace grouphour;

class SampleTimingHourFastReadsTest : public QObject {
    Q_OBJECT

private slots:
    void busyHostLeavesTheTimes_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        addReaderRows(38400.0);
    }

    void busyHostLeavesTheTimes() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourFastReadsTest)
#include "test_sample_timing_hour_fast_reads.moc"
