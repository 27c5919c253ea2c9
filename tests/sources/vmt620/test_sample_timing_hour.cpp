// A group's hour on a busy computer at 4800 S/s, and backlogs read in one
// burst at the rates whose serial buffers hold them (group_hour.h).
#include "group_hour.h"

#include <QtTest>

using namespace grouphour;

class SampleTimingHourTest : public QObject {
    Q_OBJECT

private slots:
    void busyHostLeavesTheTimes_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        addReaderRows(4800.0);
        addStartAndClockRows(4800.0);
        // A backlog read in one burst, at rates whose serial buffers hold it:
        // its frames fill many seconds of device time within an instant.
        for (const double rate : {2.5, 10.0, 4800.0}) {
            const QByteArray at = QByteArray::number(rate, 'f', rate < 10.0 ? 1 : 0) + " S/s, ";
            for (const double late : {12.0, 20.0, 60.0}) {
                HostBehaviour behaviour;
                behaviour.firstLate = late;
                hourRow(at + "first read " + QByteArray::number(late, 'f', 0) + " s late") << rate << behaviour;
            }
            for (const double stall : {150.0, 200.0}) {
                HostBehaviour behaviour;
                behaviour.longStall = stall;
                hourRow(at + "a stall of " + QByteArray::number(stall, 'f', 0) + " s at minute 10")
                    << rate << behaviour;
            }
            hourRow(at + "first read 60 s late, a stall of 200 s, host clock fast")
                << rate << HostBehaviour{0.0, 0.0, 60.0, 100.0, 200.0, 0.0};
        }
        hourRow("4800 S/s, first read 60 s late, a stall of 200 s, reads late, host clock fast")
            << 4800.0 << HostBehaviour{0.2, 0.0, 60.0, 100.0, 200.0, 0.0};
    }

    void busyHostLeavesTheTimes() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourTest)
#include "test_sample_timing_hour.moc"
