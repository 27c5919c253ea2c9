// Input configuration, measurement-type switching and bridge excitation of
// the simulator, with the refusals that leave it unchanged.
#include "simulator_test_support.h"

#include <QtTest>

using namespace tovrin;
using namespace simtest;

namespace {

// Drives channel configuration changes through the simulator's setters and reads the effect back
// from its channel list. Each test builds its own simulator, so nothing carries over from one test
// to another. Refusals are table-driven: a data slot stores closures with the expected message,
// and the matching slot runs one closure per row. A refused call must give the exact message and
// leave the fingerprint of the channel list as it was. The later tests follow what a type switch
// remembers, such as range and excitation, and what it resets.
const std::string kBridge = "sim-bridge/ch1";
const std::string kAI1 = "sim-measurements/AI1";
const std::string kAI3 = "sim-measurements/AI3";
const std::string kAI5 = "sim-measurements/AI5";
const std::string kDI1 = "sim-measurements/DI1";

// One refused call on a fresh multi-device simulator.
using Operation = std::function<void(Simulator&)>;

} // namespace

// QTest passes column values through the meta-type system, so the closure type is declared to it.
// The macro specialises a global template and therefore has to stand outside the unnamed
// namespace.
Q_DECLARE_METATYPE(Operation)

class SimulatorConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    void configureInputAppliesToTheSampleGroup() {
        Simulator simulator(1, makeClock());
        // 6400/1 written as 12800/2 names a supported rate.
        simulator.configureInput(kAI3, InputConfiguration{{12800, 2}, 1, false});
        for (const auto& channel : simulator.channels()) {
            // The group decides, not the id prefix: DI1 also starts with "sim-measurements/" but
            // must keep its own rate.
            const bool analogue = channel.groupId == "sim-measurements/adc";
            QVERIFY2(sameSampleRate(channel.rate, analogue ? SampleRate{6400, 1} : channel.supportedRates.back()),
                     channel.id.c_str());
        }
        // The loop compares with each channel's own rate list, so these two checks pin the actual
        // numbers for channels outside the group.
        QVERIFY(sameSampleRate(channelById(simulator.channels(), kBridge).rate, {4800, 1}));
        QVERIFY(sameSampleRate(channelById(simulator.channels(), kDI1).rate, {1000, 1}));
    }

    void configureInputOfTheBridgeChannel() {
        Simulator simulator(1, makeClock());
        simulator.configureInput(kBridge, InputConfiguration{{600, 1}, 4, true});
        // One snapshot serves all the checks below. Holding it in a local also keeps the bridge
        // reference usable if the lookup returns a reference into it.
        const auto channels = simulator.channels();
        const ChannelDescriptor& bridge = channelById(channels, kBridge);
        QVERIFY(sameSampleRate(bridge.rate, {600, 1}));
        QCOMPARE(bridge.gain, std::uint16_t(4));
        QVERIFY(bridge.sixWire);
        QVERIFY(!channelById(channels, kAI1).sixWire);
        // The two devices are configured separately, so 600/1 on the bridge must not reach the
        // measurement inputs.
        QVERIFY(sameSampleRate(channelById(channels, kAI1).rate, {12800, 1}));
    }

    void refusals_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("message");
        const auto configure = [](std::string id, SampleRate rate, std::uint16_t gain, bool sixWire) {
            // Captures by value, because the closure runs in refusals() after this slot and its
            // arguments are gone.
            return Operation([=](Simulator& s) { s.configureInput(id, InputConfiguration{rate, gain, sixWire}); });
        };
        // Takes the type as a plain number and casts it, so the rows can pair a channel with a
        // type that it does not offer.
        const auto mode = [](std::string id, int type, std::optional<double> range) {
            return Operation([=](Simulator& s) { s.setInputMode(id, static_cast<MeasurementType>(type), range); });
        };
        const auto excitation = [](std::string id, double volts) {
            return Operation([=](Simulator& s) { s.setExcitationVoltage(id, volts); });
        };
        const QString unknownChannel = invalidArgument("Unknown channel");
        const QString badConfiguration = invalidArgument("Unsupported input configuration");
        const QString badMode = invalidArgument("Unsupported input mode");
        const QString badRange = invalidArgument("Unsupported voltage range");
        const QString noExcitation = invalidArgument("此通道不支持切换桥路激励电压");

        QTest::newRow("configure unknown channel") << configure("nope", {4800, 1}, 32, false) << unknownChannel;
        // Rate 4800/1, gain 32 and no six-wire is accepted on this channel, so this row and the
        // gain rows below each change one field and the refusal can only come from that field.
        QTest::newRow("configure unsupported rate") << configure(kBridge, {9600, 1}, 32, false) << badConfiguration;
        QTest::newRow("configure zero rate") << configure(kBridge, {0, 1}, 32, false) << badConfiguration;
        QTest::newRow("configure unsupported gain") << configure(kBridge, {4800, 1}, 64, false) << badConfiguration;
        QTest::newRow("configure zero gain") << configure(kAI1, {12800, 1}, 0, false) << badConfiguration;
        QTest::newRow("six-wire on an IEPE input") << configure(kAI1, {12800, 1}, 1, true) << badConfiguration;
        // AI5 is a bridge input, yet six-wire is refused here too; being of bridge type is not
        // enough to allow it.
        QTest::newRow("six-wire on a switchable bridge input")
            << configure(kAI5, {12800, 1}, 1, true) << badConfiguration;
        QTest::newRow("six-wire on a digital input") << configure(kDI1, {1000, 1}, 1, true) << badConfiguration;
        // 12800/1 is a valid rate for AI1, which shows that rates are checked against the
        // addressed channel.
        QTest::newRow("analogue rate on a digital input")
            << configure(kDI1, {12800, 1}, 1, false) << badConfiguration;

        // Unlike configureInput, setInputMode reports an unknown channel with the same message as
        // an unsupported type.
        QTest::newRow("mode unknown channel") << mode("nope", 0, std::nullopt) << badMode;
        QTest::newRow("mode of the bridge instrument") << mode(kBridge, 3, std::nullopt) << badMode;
        QTest::newRow("mode of a digital input") << mode(kDI1, 8, std::nullopt) << badMode;
        QTest::newRow("charge on AI1") << mode(kAI1, 2, std::nullopt) << badMode;
        QTest::newRow("bridge on AI3") << mode(kAI3, 3, std::nullopt) << badMode;
        // AI3 does offer type 2, so the call gets as far as the range. 5 V is a valid range for
        // voltage, but a charge input takes none; the bridge row below does the same with 10 V.
        QTest::newRow("range for charge") << mode(kAI3, 2, 5.0) << badRange;
        QTest::newRow("range for bridge") << mode(kAI5, 3, 10.0) << badRange;
        QTest::newRow("range of 7.5 V") << mode(kAI1, 0, 7.5) << badRange;
        // NaN fails every ordered comparison, so a check that only looked for values beyond a
        // limit would let it through.
        QTest::newRow("range of NaN") << mode(kAI1, 1, std::numeric_limits<double>::quiet_NaN()) << badRange;
        // Both arguments are wrong here; the message proves that the type is judged before the
        // range.
        QTest::newRow("unsupported type before range") << mode(kAI1, 2, 7.5) << badMode;

        // 10 V is a supported excitation, so this row and the next three are refused for their
        // channel alone.
        QTest::newRow("excitation of the bridge instrument") << excitation(kBridge, 10.0) << noExcitation;
        QTest::newRow("excitation of an IEPE input") << excitation(kAI1, 10.0) << noExcitation;
        QTest::newRow("excitation of a digital input") << excitation(kDI1, 10.0) << noExcitation;
        QTest::newRow("excitation of an unknown channel") << excitation("nope", 10.0) << noExcitation;
        // AI5 accepts excitation, so here the value is what fails: 7.5 is neither 5 nor 10.
        QTest::newRow("excitation of 7.5 V") << excitation(kAI5, 7.5) << invalidArgument("桥路激励电压仅支持 5 V 或 10 V");
    }
    void refusals() {
        QFETCH(Operation, operation);
        QFETCH(QString, message);
        Simulator simulator(1, makeClock());
        const std::string before = fingerprint(simulator.channels());
        // refusal() yields "no exception" when nothing is thrown, so an operation that is wrongly
        // accepted fails this comparison as well.
        QCOMPARE(refusal([&] { operation(simulator); }), message);
        QCOMPARE(fingerprint(simulator.channels()), before);
    }

    void refusedWhileRunning_data() {
        QTest::addColumn<Operation>("operation");
        // This row and the next two hold calls that succeed on a stopped simulator, which
        // refusedWhileRunning() relies on when it repeats them.
        QTest::newRow("configureInput")
            << Operation([](Simulator& s) { s.configureInput(kBridge, InputConfiguration{{4800, 1}, 32, false}); });
        QTest::newRow("setInputMode")
            << Operation([](Simulator& s) { s.setInputMode(kAI1, MeasurementType::voltage, std::nullopt); });
        QTest::newRow("setExcitationVoltage")
            << Operation([](Simulator& s) { s.setExcitationVoltage(kAI5, 10.0); });
        // The running state is checked before the channel.
        QTest::newRow("unknown channel") << Operation([](Simulator& s) {
            s.configureInput("nope", InputConfiguration{{4800, 1}, 32, false});
        });
    }
    void refusedWhileRunning() {
        QFETCH(Operation, operation);
        Simulator simulator(1, makeClock());
        simulator.start();
        const std::string before = fingerprint(simulator.channels());
        QCOMPARE(refusal([&] { operation(simulator); }), logicError("Stop acquisition before configuring"));
        QCOMPARE(fingerprint(simulator.channels()), before);
        simulator.stop();
        // The unknown channel is refused in either state, so repeating that row would throw out of
        // the test. For the others the repeat proves that running was the only obstacle.
        if (QByteArray(QTest::currentDataTag()) != "unknown channel") {
            operation(simulator); // accepted once stopped
        }
    }

    // Each of the voltage and IEPE types remembers the range chosen for it.
    void voltageRangesAreRememberedPerType() {
        Simulator simulator(1, makeClock());
        // Reads the channel list anew on each call and returns a copy, so the value is current
        // after every switch and does not depend on the temporary list.
        const auto limit = [&] { return channelById(simulator.channels(), kAI1).voltageLimit; };
        simulator.setInputMode(kAI1, MeasurementType::voltage, 5.0);
        QCOMPARE(limit(), std::optional<double>(5.0));
        QCOMPARE(channelById(simulator.channels(), kAI1).sensor.id, std::string("sim-lvdt-X"));
        simulator.setInputMode(kAI1, MeasurementType::iepe, std::nullopt);
        // No range was chosen for IEPE yet, so it gets 10 V and not the 5 V just set for voltage.
        QCOMPARE(limit(), std::optional<double>(10.0));
        simulator.setInputMode(kAI1, MeasurementType::voltage, std::nullopt);
        QCOMPARE(limit(), std::optional<double>(5.0));
        // Crosses the two ranges: IEPE 5 V, then voltage 10 V. A single shared memory would give
        // 10 V for IEPE at the end.
        simulator.setInputMode(kAI1, MeasurementType::iepe, 5.0);
        simulator.setInputMode(kAI1, MeasurementType::voltage, 10.0);
        simulator.setInputMode(kAI1, MeasurementType::iepe, std::nullopt);
        QCOMPARE(limit(), std::optional<double>(5.0));
    }

    void modeSwitchResetsTheSimulatedInputs() {
        Simulator simulator(1, makeClock());
        simulator.setInputMode(kAI1, MeasurementType::voltage, std::nullopt);
        // These 3 V must be gone after the switch to IEPE and back, where the last checks expect 0
        // V.
        simulator.setSimulatedVoltage(kAI1, 3.0);
        simulator.setInputMode(kAI1, MeasurementType::iepe, std::nullopt);
        simulator.setSimulatedIepe(kAI1, 1.0, 100.0);
        QCOMPARE(simulator.simulatedIepeRms(kAI1), std::optional<double>(1.0));
        // Switching to IEPE again drops the tone too.
        simulator.setInputMode(kAI1, MeasurementType::iepe, std::nullopt);
        QVERIFY(!simulator.simulatedIepeRms(kAI1).has_value());
        simulator.setSimulatedIepe(kAI1, 1.0, 100.0);
        simulator.setInputMode(kAI1, MeasurementType::voltage, std::nullopt);
        // A reset voltage reads as a present 0.0, whereas a reset tone reads as no value at all.
        QCOMPARE(simulator.simulatedVoltage(kAI1), std::optional<double>(0.0));
        QVERIFY(!simulator.simulatedIepeRms(kAI1).has_value());
    }

    void excitationIsRememberedForTheBridgeType() {
        Simulator simulator(1, makeClock());
        simulator.setExcitationVoltage(kAI5, 10.0);
        QCOMPARE(channelById(simulator.channels(), kAI5).bridgeExcitationVolts, std::optional<double>(10.0));
        simulator.setInputMode(kAI5, MeasurementType::current, std::nullopt);
        QVERIFY(!channelById(simulator.channels(), kAI5).bridgeExcitationVolts.has_value());
        // 5 V would be a valid excitation, so the refusal comes from the current type of the
        // channel.
        QCOMPARE(refusal([&] { simulator.setExcitationVoltage(kAI5, 5.0); }),
                 invalidArgument("此通道不支持切换桥路激励电压"));
        simulator.setInputMode(kAI5, MeasurementType::bridge, std::nullopt);
        // Still 10 V: leaving the bridge type kept the choice, and the refused 5 V did not
        // overwrite it.
        QCOMPARE(channelById(simulator.channels(), kAI5).bridgeExcitationVolts, std::optional<double>(10.0));
        // The other bridge input keeps its own excitation.
        QCOMPARE(channelById(simulator.channels(), "sim-measurements/AI6").bridgeExcitationVolts,
                 std::optional<double>(5.0));
    }

    void deviceLookupAndNeutralFeatures() {
        Simulator simulator(1, makeClock());
        // Compares addresses, so the lookup must return this very object. The cast gives both
        // sides the same pointer type for QCOMPARE.
        QCOMPARE(&simulator.deviceFor(kAI3), static_cast<DataSource*>(&simulator));
        QCOMPARE(&simulator.deviceFor(""), static_cast<DataSource*>(&simulator));
        QCOMPARE(refusal([&] { simulator.deviceFor("nope"); }), invalidArgument("请选择物理输入通道执行标定操作"));
        QVERIFY(!simulator.supportsTeds());
        QVERIFY(!simulator.supportsPortableCalibration());
        QVERIFY(!simulator.supportsExcitationPreheat());
        QCOMPARE(refusal([&] { simulator.readTeds(); }), logicError("此数据源不支持读取 TEDS 电子铭牌"));
    }
};

QTEST_GUILESS_MAIN(SimulatorConfigurationTest)
#include "test_simulator_configuration.moc"
