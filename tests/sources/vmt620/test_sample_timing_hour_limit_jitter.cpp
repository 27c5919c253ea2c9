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
        for (const double percent : {4.9, -4.9, 5.0, -5.0, 5.1, -5.1}) {
            HostBehaviour behaviour;
            behaviour.ratePpm = percent * 1e4;
            behaviour.readLateness = 0.002;
            QTest::newRow("4800 S/s, reads late by up to 2 ms, samples " + QByteArray::number(percent, 'f', 1) +
                          " % off their rate")
                << 4800.0 << behaviour;
        }
        HostBehaviour slowAtTheLimit;
        slowAtTheLimit.ratePpm = -5e4;
        slowAtTheLimit.readLateness = 0.002;
        QTest::newRow("38400 S/s, reads late by up to 2 ms, samples -5.0 % off their rate")
            << 38400.0 << slowAtTheLimit;
        HostBehaviour busy;
        busy.ratePpm = -5.1e4;
        busy.readLateness = 0.2;
        QTest::newRow("4800 S/s, reads late by up to 200 ms, samples -5.1 % off their rate") << 4800.0 << busy;
    }

    void oneDecisionThroughJitter() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourLimitJitterTest)
#include "test_sample_timing_hour_limit_jitter.moc"
