// A group's hour where the samples depart from their reported rate by
// about the largest departure that is followed, with the host reading them
// on time (group_hour.h).
#include "group_hour.h"

#include <QtTest>

using namespace grouphour;

class SampleTimingHourLimitTest : public QObject {
    Q_OBJECT

private slots:
    // Up to the largest departure the times follow the samples and say so
    // once; beyond it they keep to the reported rate without a jump and say
    // that once. A departure right at the limit is decided once.
    void oneDecisionAtTheLimit_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        addDepartureRows(4800.0, {4.99, -4.99, 5.0, -5.0, 5.01, -5.01, 10.0, -10.0});
    }

    void oneDecisionAtTheLimit() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourLimitTest)
#include "test_sample_timing_hour_limit.moc"
