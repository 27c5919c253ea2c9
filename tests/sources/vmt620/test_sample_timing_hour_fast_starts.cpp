// A group's hour at 38400 S/s with a late first frame, the host's clock off
// and everything at once (group_hour.h).
#include "group_hour.h"

#include <QtTest>

using namespace grouphour;

class SampleTimingHourFastStartsTest : public QObject {
    Q_OBJECT

private slots:
    void busyHostLeavesTheTimes_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        addStartAndClockRows(38400.0);
    }

    void busyHostLeavesTheTimes() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourFastStartsTest)
#include "test_sample_timing_hour_fast_starts.moc"
