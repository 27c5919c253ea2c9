// The simulated input voltage and IEPE tone that the user may set, also
// during acquisition.
#include "simulator_test_support.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace tovrin;
using namespace simtest;

namespace {

// Sets simulated voltages and IEPE tones on inputs of different types and checks which values are
// taken. Whether a value is accepted depends on the channel's present type, range and sample rate,
// so the tests set the type or configuration first and the simulated input after it. A refused
// value must leave what was stored before. The last test shows that the inputs may be set during
// acquisition and last through a restart.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
const std::string kAI1 = "sim-measurements/AI1";
const std::string kAI2 = "sim-measurements/AI2";

} // namespace

class SimulatorInputsTest : public QObject {
    Q_OBJECT

private slots:
    void simulatedVoltage_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<double>("volts");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("within the range") << "AI1" << 1.25 << true;
        // The limits are inclusive and come from the 5 V range that simulatedVoltage() selects for
        // AI1.
        QTest::newRow("at the positive limit") << "AI1" << 5.0 << true;
        QTest::newRow("at the negative limit") << "AI1" << -5.0 << true;
        QTest::newRow("beyond the limit") << "AI1" << 5.000001 << false;
        QTest::newRow("not a number") << "AI1" << kNaN << false;
        QTest::newRow("infinite") << "AI1" << kInf << false;
        // AI2 is left at its IEPE type, so a voltage well within range is still refused.
        QTest::newRow("an IEPE input") << "AI2" << 1.0 << false;
        QTest::newRow("a digital input") << "DI1" << 0.0 << false;
        QTest::newRow("an unknown channel") << "AI9" << 0.0 << false;
    }
    void simulatedVoltage() {
        QFETCH(QString, channel);
        QFETCH(double, volts);
        QFETCH(bool, accepted);
        Simulator simulator(1, makeClock());
        simulator.setInputMode(kAI1, MeasurementType::voltage, 5.0);
        const std::string id = "sim-measurements/" + channel.toStdString();
        // Read instead of assumed, because a channel may have no simulated voltage at all; a
        // refusal must keep an empty value as well as a number.
        const auto before = simulator.simulatedVoltage(id);
        const QString outcome = refusal([&] { simulator.setSimulatedVoltage(id, volts); });
        if (accepted) {
            QCOMPARE(outcome, QString("no exception"));
            QCOMPARE(simulator.simulatedVoltage(id), std::optional<double>(volts));
        } else {
            QCOMPARE(outcome, invalidArgument("Invalid simulated voltage"));
            QCOMPARE(simulator.simulatedVoltage(id), before);
        }
    }

    void onlySwitchableInputsHaveASimulatedVoltage() {
        Simulator simulator(1, makeClock());
        QVERIFY(!simulator.simulatedVoltage("sim-bridge/ch1").has_value());
        QVERIFY(!simulator.simulatedVoltage("sim-measurements/DI2").has_value());
        // A switchable input that was never set reads as a present 0.0, not as an empty value.
        QCOMPARE(simulator.simulatedVoltage("sim-measurements/AI6"), std::optional<double>(0.0));
        // Zero volts is within any range, so the channel itself is the reason for the refusal.
        QCOMPARE(refusal([&] { simulator.setSimulatedVoltage("sim-bridge/ch1", 0.0); }),
                 invalidArgument("Invalid simulated voltage"));
    }

    void simulatedIepe_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<double>("rms");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<bool>("accepted");
        // A sine peaks at RMS times the square root of 2, so a 10 V range allows 10 / 1.41421,
        // about 7.071 V RMS.
        const double fullScaleRms = 10.0 / std::sqrt(2.0);
        QTest::newRow("a tone") << "AI2" << 1.0 << 159.2 << true;
        QTest::newRow("zero RMS") << "AI2" << 0.0 << 100.0 << true;
        // The lower frequency bound is inclusive, while the upper one, half the sample rate, is
        // exclusive: at 12800/s a tone of 6399.999 Hz passes and 6400 Hz does not.
        QTest::newRow("lowest frequency") << "AI2" << 1.0 << 1.0 << true;
        QTest::newRow("just below half the rate") << "AI2" << 1.0 << 6399.999 << true;
        QTest::newRow("peak at the range") << "AI2" << fullScaleRms << 100.0 << true;
        // One millionth more RMS gives a peak of about 10.00001 V, just over the range.
        QTest::newRow("peak beyond the range") << "AI2" << fullScaleRms * 1.000001 << 100.0 << false;
        QTest::newRow("negative RMS") << "AI2" << -0.1 << 100.0 << false;
        QTest::newRow("RMS not a number") << "AI2" << kNaN << 100.0 << false;
        QTest::newRow("half the rate") << "AI2" << 1.0 << 6400.0 << false;
        QTest::newRow("below 1 Hz") << "AI2" << 1.0 << 0.5 << false;
        QTest::newRow("frequency not a number") << "AI2" << 1.0 << kNaN << false;
        QTest::newRow("infinite frequency") << "AI2" << 1.0 << kInf << false;
        QTest::newRow("a voltage input") << "AI1" << 1.0 << 100.0 << false;
        QTest::newRow("a bridge input") << "AI5" << 1.0 << 100.0 << false;
        QTest::newRow("an unknown channel") << "AI9" << 1.0 << 100.0 << false;
    }
    void simulatedIepe() {
        QFETCH(QString, channel);
        QFETCH(double, rms);
        QFETCH(double, frequency);
        QFETCH(bool, accepted);
        Simulator simulator(1, makeClock());
        // Makes AI1 the voltage input that the table names; it starts out as IEPE and would
        // otherwise accept the tone.
        simulator.setInputMode(kAI1, MeasurementType::voltage, std::nullopt);
        const std::string id = "sim-measurements/" + channel.toStdString();
        const QString outcome = refusal([&] { simulator.setSimulatedIepe(id, rms, frequency); });
        if (accepted) {
            QCOMPARE(outcome, QString("no exception"));
            QCOMPARE(simulator.simulatedIepeRms(id), std::optional<double>(rms));
        } else {
            QCOMPARE(outcome, invalidArgument("无效的模拟 IEPE 电压或参考频率"));
            // No tone was set on this new simulator, so a refused call must leave the value empty.
            QVERIFY(!simulator.simulatedIepeRms(id).has_value());
        }
    }

    // Half the rate follows the configured rate, and a 5 V range halves the
    // largest tone.
    void iepeLimitsFollowTheConfiguration() {
        Simulator simulator(1, makeClock());
        // Half of 6400/s is 3200 Hz, so 3200 is refused below and 3199 accepted, although both
        // would pass at the rate of 12800/s.
        simulator.configureInput(kAI2, InputConfiguration{{6400, 1}, 1, false});
        simulator.setInputMode(kAI2, MeasurementType::iepe, 5.0);
        QCOMPARE(refusal([&] { simulator.setSimulatedIepe(kAI2, 1.0, 3200.0); }),
                 invalidArgument("无效的模拟 IEPE 电压或参考频率"));
        // 3.6 V RMS peaks at about 5.09 V and exceeds the 5 V range; the 3.5 V used next peaks at
        // about 4.95 V and fits.
        QCOMPARE(refusal([&] { simulator.setSimulatedIepe(kAI2, 3.6, 100.0); }),
                 invalidArgument("无效的模拟 IEPE 电压或参考频率"));
        simulator.setSimulatedIepe(kAI2, 3.5, 3199.0);
        // Replacing the tone keeps one override.
        simulator.setSimulatedIepe(kAI2, 0.5, 10.0);
        QCOMPARE(simulator.simulatedIepeRms(kAI2), std::optional<double>(0.5));
    }

    void simulatedInputsSurviveStopAndStart() {
        const auto clock = makeClock();
        Simulator simulator(1, clock);
        // The type has to be chosen before start(), since setInputMode is refused during
        // acquisition, and before the voltage is set, since a switch resets it.
        simulator.setInputMode(kAI1, MeasurementType::voltage, std::nullopt);
        simulator.start();
        simulator.setSimulatedVoltage(kAI1, 2.0);
        simulator.setSimulatedIepe(kAI2, 1.0, 50.0);
        simulator.stop();
        simulator.start();
        QCOMPARE(simulator.simulatedVoltage(kAI1), std::optional<double>(2.0));
        QCOMPARE(simulator.simulatedIepeRms(kAI2), std::optional<double>(1.0));
        for (const auto& block : simulator.read()) {
            if (block->channelId == kAI1) {
                // The block comes from the second start, so the 2 V set during the first run still
                // drives the samples, and the value arrives in volts without scaling.
                QCOMPARE(block->value(0), 2.0);
            }
        }
    }
};

QTEST_GUILESS_MAIN(SimulatorInputsTest)
#include "test_simulator_inputs.moc"
