// Bridge sensor nameplates and stored calibration points of the simulator.
#include "simulator_test_support.h"

#include "core/calibration.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace tovrin;
using namespace simtest;

namespace {

// Gives bridge channels a sensor nameplate and stores calibration points, then checks the scale,
// unit, serial and raw codes that result. A nameplate changes the channel's scale, and the
// simulated raw codes follow it so that the force stays the same; calibration points are only kept
// and read back. Both are refused while acquisition runs, so the helper that fetches a sample
// block stops the simulator again before it returns. A refused call must leave the stored points
// as they were.
const std::string kBridge = "sim-bridge/ch1";
const std::string kAI5 = "sim-measurements/AI5";

// The last field marks the settings as valid; the row "nameplate not valid" builds its settings by
// hand to pass false.
BridgeSettings nameplate(std::uint8_t unitCode, double sensitivity, double range) {
    return BridgeSettings{unitCode, sensitivity, range, true};
}

// The raw code of the bridge channel's first sample after a fresh start.
SampleBlockPtr firstBlockOf(Simulator& simulator, const std::string& id) {
    // Both ways out stop the simulator again, because callers go on to setBridgeSensor, which is
    // refused while running. The id must name a channel that delivers a block, as callers use the
    // result without a null check.
    simulator.start();
    for (const auto& block : simulator.read()) {
        if (block->channelId == id) {
            simulator.stop();
            return block;
        }
    }
    simulator.stop();
    return nullptr;
}

using Operation = std::function<void(Simulator&)>;

} // namespace

Q_DECLARE_METATYPE(Operation)

class SimulatorSensorTest : public QObject {
    Q_OBJECT

private slots:
    void nameplateScalesTheBridgeChannel_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<int>("unitCode");
        QTest::addColumn<qint64>("serial"); // -1: none given
        QTest::addColumn<QString>("expectedSerial");
        QTest::addColumn<QString>("expectedUnit");
        QTest::newRow("serial 0 is unknown") << "sim-bridge/ch1" << 47 << qint64(0) << "unknown" << "kN";
        // 4294967295 is the largest 32-bit unsigned value; a signed conversion on the way to text
        // would show a negative number. The column is 64 bits wide to hold both this and the -1
        // marker.
        QTest::newRow("serial in decimal") << "sim-bridge/ch1" << 4 << qint64(4294967295) << "4294967295" << "N";
        // Without a serial the unit still changes, but the serial that the channel had before
        // stays.
        QTest::newRow("no serial keeps it") << "sim-bridge/ch1" << 4 << qint64(-1) << "DEMO-F001" << "N";
        QTest::newRow("shown symbol of code 7") << "sim-bridge/ch1" << 7 << qint64(-1) << "DEMO-F001" << "m/s²";
        QTest::newRow("bridge input of the multi-type device")
            << "sim-measurements/AI5" << 4 << qint64(12) << "12" << "N";
    }
    void nameplateScalesTheBridgeChannel() {
        QFETCH(QString, channel);
        QFETCH(int, unitCode);
        QFETCH(qint64, serial);
        QFETCH(QString, expectedSerial);
        QFETCH(QString, expectedUnit);
        const std::string id = channel.toStdString();
        Simulator simulator(1, makeClock());
        // Taken before the nameplate is applied, as the reference for the force comparison at the
        // end.
        const double before = firstBlockOf(simulator, id)->value(0);
        const BridgeSettings settings = nameplate(static_cast<std::uint8_t>(unitCode), 2.0, 50.0);
        // A negative serial in the table becomes an empty optional, which setBridgeSensor treats
        // differently from serial 0.
        const auto serialNumber = serial < 0 ? std::nullopt : std::optional<std::uint32_t>(std::uint32_t(serial));
        simulator.setBridgeSensor(id, settings, serialNumber);

        // Copied by value, since the channel list it comes from is a temporary.
        const ChannelDescriptor c = channelById(simulator.channels(), id);
        QCOMPARE(QString::fromStdString(c.sensor.serial), expectedSerial);
        QCOMPARE(QString::fromStdString(c.sensor.unit), expectedUnit);
        QVERIFY(c.sensor.bridgeSettings.has_value());
        QCOMPARE(c.sensor.bridgeSettings->range, 50.0);
        QCOMPARE(c.scale.revision, std::string(kScaleNameplateRatiometric));
        QVERIFY(c.scale.valid);
        // The nameplate scale of the channel's own rate and gain, six-wire.
        const double expectedFactor = 50.0 * 1000.0 / (2.0 * (double(c.gain) * 8388608.0));
        // The factor is the force per raw code. With a gain of 32, for example, it is 50000 / (2 *
        // 32 * 8388608), about 0.0000931.
        QCOMPARE(c.scale.factor, expectedFactor);
        QVERIFY(!c.sixWire); // the channel's own configuration is untouched

        // Raw codes follow the factor; the simulated force does not change.
        const SampleBlockPtr block = firstBlockOf(simulator, id);
        // The same force divided by a different factor has to give a different code.
        QVERIFY(block->value(0) != before);
        const double forceBefore = before * 0.001; // both simulated scales have factor 0.001
        // Scaling the new code must give back the force from before. Less than one code step of
        // the new scale is allowed as difference, since a raw code cannot express finer steps.
        QVERIFY(std::abs(applyScale(c.scale, block->value(0)) - forceBefore) < c.scale.factor);
    }

    void refusals_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("message");
        const auto sensor = [](std::string id, BridgeSettings settings) {
            return Operation([=](Simulator& s) { s.setBridgeSensor(id, settings, 7u); });
        };
        const QString notBridge = invalidArgument("请选择桥式通道");
        QTest::newRow("IEPE input") << sensor("sim-measurements/AI1", nameplate(4, 2, 50)) << notBridge;
        QTest::newRow("digital input") << sensor("sim-measurements/DI1", nameplate(4, 2, 50)) << notBridge;
        QTest::newRow("unknown channel") << sensor("nope", nameplate(4, 2, 50)) << notBridge;
        // Two calls in one row: the type switch succeeds and only the nameplate after it is
        // refused, so this row does change the channel.
        QTest::newRow("bridge input switched to current") << Operation([](Simulator& s) {
            s.setInputMode(kAI5, MeasurementType::current, std::nullopt);
            s.setBridgeSensor(kAI5, nameplate(4, 2, 50), std::nullopt);
        }) << notBridge;
        QTest::newRow("nameplate not valid")
            << sensor(kBridge, BridgeSettings{4, 2, 50, false}) << invalidArgument("请选择传感器单位");
        // Both the sensitivity of 0 and the channel are wrong; the message shows that the
        // nameplate is judged first.
        QTest::newRow("nameplate checked before the channel")
            << sensor("nope", nameplate(4, 0.0, 50)) << invalidArgument("传感器灵敏度须为非零数，范围 -100 至 100 mV/V");
        // Only 0.001 above the largest accepted range of 16777.215.
        QTest::newRow("range too large")
            << sensor(kBridge, nameplate(4, 2, 16777.216)) << invalidArgument("量程须大于 0，最大为 16777.215（所选单位）");
        QTest::newRow("calibration with one point")
            << Operation([](Simulator& s) { s.writeCalibration({{0, 0}}, 1); })
            << invalidArgument("标定需要 2 至 11 个有效加载点");
        // The first values rise 0, 10, 20 while the second go 0, 10, 5, so the direction reverses
        // at the last point.
        QTest::newRow("calibration not monotonic")
            << Operation([](Simulator& s) { s.writeCalibration({{0, 0}, {10, 10}, {20, 5}}, 1); })
            << invalidArgument("载荷与原始码不单调，请检查加载方向和采集点");
    }
    void refusals() {
        QFETCH(Operation, operation);
        QFETCH(QString, message);
        Simulator simulator(1, makeClock());
        // Stores two valid points first, so that a refused writeCalibration can be shown not to
        // have replaced them. They are given in falling order and must read back sorted.
        simulator.writeCalibration({{100, 1}, {0, 0}}, 1);
        const std::string before = fingerprint(simulator.channels());
        QCOMPARE(refusal([&] { operation(simulator); }), message);
        // That row has legitimately switched AI5 to current before the refusal, so its fingerprint
        // differs.
        if (QByteArray(QTest::currentDataTag()) != "bridge input switched to current") {
            QCOMPARE(fingerprint(simulator.channels()), before);
        }
        QCOMPARE(simulator.readCalibrationPoints(), (CalibrationPoints{{0, 0}, {100, 1}}));
    }

    void refusedWhileRunning() {
        Simulator simulator(1, makeClock());
        simulator.start();
        const QString stopFirst = logicError("请先停止采集");
        // These settings are valid and the channel is a bridge, which leaves the running state as
        // the only reason to refuse.
        QCOMPARE(refusal([&] { simulator.setBridgeSensor(kBridge, nameplate(4, 2, 50), 1u); }), stopFirst);
        // The running state is checked before the nameplate.
        QCOMPARE(refusal([&] { simulator.setBridgeSensor(kBridge, BridgeSettings{}, 1u); }), stopFirst);
        QCOMPARE(refusal([&] { simulator.writeCalibration({{0, 0}, {10, 1}}, 1); }), stopFirst);
        // The refused points were valid too, yet nothing may be stored, not even for use after the
        // stop.
        QVERIFY(simulator.readCalibrationPoints().empty());
        QVERIFY(!channelById(simulator.channels(), kBridge).sensor.bridgeSettings.has_value());
    }

    void calibrationPointsAreStoredSorted() {
        Simulator simulator(0, makeClock());
        QVERIFY(simulator.readCalibrationPoints().empty());
        const std::string before = fingerprint(simulator.channels());
        // Sorting goes by the first value of each point. The second values fall as the first ones
        // rise, which is accepted: the points only have to keep one direction.
        simulator.writeCalibration({{2000, -20}, {0, 0}, {1000, -10}}, 3);
        QCOMPARE(simulator.readCalibrationPoints(), (CalibrationPoints{{0, 0}, {1000, -10}, {2000, -20}}));
        QCOMPARE(fingerprint(simulator.channels()), before); // no channel's scale changes
        // Starting and stopping acquisition must not clear the stored points.
        simulator.start();
        simulator.stop();
        QCOMPARE(simulator.readCalibrationPoints().size(), std::size_t(3));
    }

    void modeSwitchDropsTheNameplate() {
        Simulator simulator(1, makeClock());
        // Unit code 47 shows as kN and the serial as 99, so the checks below can tell the
        // nameplate's values from the channel's own.
        simulator.setBridgeSensor(kAI5, nameplate(47, 1.5, 10), 99u);
        simulator.setInputMode(kAI5, MeasurementType::voltage, std::nullopt);
        simulator.setInputMode(kAI5, MeasurementType::bridge, std::nullopt);
        // Back at the bridge type the channel has its own serial, unit and scale again. The
        // nameplate is dropped by the switch, unlike the excitation voltage, which is remembered.
        const ChannelDescriptor c = channelById(simulator.channels(), kAI5);
        QVERIFY(!c.sensor.bridgeSettings.has_value());
        QCOMPARE(c.sensor.serial, std::string("DEMO-AI5"));
        QCOMPARE(c.sensor.unit, std::string("N"));
        QCOMPARE(c.scale.revision, std::string("sim-cal-m1"));
    }

    // A nameplate whose factor is so small that the code leaves the 32-bit
    // range saturates instead of overflowing.
    void extremeNameplateSaturatesRawCodes() {
        Simulator simulator(0, makeClock());
        // The range only has to be above 0, so 1e-300 is accepted. With a gain of 32 the factor
        // would be 1e-297 / (100 * 32 * 8388608), about 3.7e-308, and dividing an ordinary force
        // by it gives a code far beyond 32 bits.
        simulator.setBridgeSensor(kBridge, nameplate(4, 100.0, 1e-300), std::nullopt);
        const SampleBlockPtr block = firstBlockOf(simulator, kBridge);
        // Converting a double that does not fit into a 32-bit integer is undefined in C++, so the
        // code has to be clamped first; a positive force ends at 2147483647.
        QCOMPARE(block->value(0), double(std::numeric_limits<std::int32_t>::max()));
    }
};

QTEST_GUILESS_MAIN(SimulatorSensorTest)
#include "test_simulator_sensor.moc"
