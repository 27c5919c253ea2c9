// A group's hour where the instruments' samples do not come at the rate they
// report (group_hour.h).
#include "group_hour.h"

#include <QtTest>

using namespace grouphour;

class SampleTimingHourRatesTest : public QObject {
    Q_OBJECT

private slots:
    // An instrument whose samples do not come at the rate it reports: the
    // arrivals show it, and the times follow.
    void samplesOffTheirRateAreFollowed_data() {
        QTest::addColumn<double>("rateHz");
        QTest::addColumn<HostBehaviour>("behaviour");
        for (const double rate : {4800.0, 38400.0, 10.0}) {
            const QByteArray at = QByteArray::number(rate, 'f', 0) + " S/s, ";
            for (const double ppm : {1000.0, -800.0}) {
                HostBehaviour behaviour;
                behaviour.ratePpm = ppm;
                hourRow(at + "samples " + QByteArray::number(ppm, 'f', 0) + " ppm off the reported rate")
                    << rate << behaviour;
            }
            hourRow(at + "samples 1000 ppm fast, first read 20 s late, stalls of 4 s, host clock slow")
                << rate << HostBehaviour{0.0, 4.0, 20.0, -100.0, 0.0, 1000.0};
        }
    }

    void samplesOffTheirRateAreFollowed() {
        QFETCH(double, rateHz);
        QFETCH(HostBehaviour, behaviour);
        checkTheHour(rateHz, behaviour);
    }
};

QTEST_GUILESS_MAIN(SampleTimingHourRatesTest)
#include "test_sample_timing_hour_rates.moc"
