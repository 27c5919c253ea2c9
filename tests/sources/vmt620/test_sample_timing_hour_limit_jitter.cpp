// A group's hour where the samples depart from their reported rate by
// about the largest departure that is followed, and the frames reach the
// reading thread with jitter (group_hour.h).
#include "group_hour.h"

#include <QtTest>

using namespace grouphour;

class SampleTimingHourLimitJitterTest : public QObject {
    Q_OBJECT

private slots:
    // The jitter widens what the arrivals leave uncertain about the
    // departure; the decision at the limit is still taken once, and the
    // times follow it.
    void oneDecisionThroughJitter_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        addDepartureRows(4800.0, {4.9, -4.9, 5.0, -5.0, 5.1, -5.1}, 0.002);
        addDepartureRows(38400.0, {-5.0}, 0.002);
        addDepartureRows(4800.0, {-5.1}, 0.2);
    }

    void oneDecisionThroughJitter() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourLimitJitterTest)
#include "test_sample_timing_hour_limit_jitter.moc"
