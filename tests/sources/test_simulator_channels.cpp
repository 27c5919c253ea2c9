// The channel tables of the simulated devices and what each measurement type
// sets on a switchable input.
#include "simulator_test_support.h"

#include <QtTest>

using namespace tovrin;
using namespace simtest;

namespace {

// Keeps the order of the table, so comparing the result checks the sequence of the channels as
// well as which ones exist.
QStringList idsOf(const std::vector<ChannelDescriptor>& channels) {
    QStringList ids;
    for (const auto& channel : channels) {
        ids << QString::fromStdString(channel.id);
    }
    return ids;
}

} // namespace

// These tests never start the simulator: they construct it, in some cases switch an input mode,
// and compare the descriptors that channels() returns. The clock is only needed for construction.
// Enum values are written as plain numbers in the rows, so renumbering an enum breaks the tables
// even if the behaviour stays the same.
class SimulatorChannelsTest : public QObject {
    Q_OBJECT

private slots:
    void channelList_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("ids");
        const QStringList bridgeOnly{"sim-bridge/ch1"};
        QTest::newRow("single device") << 0 << bridgeOnly;
        // A mode number without a device set of its own does not fail; 7 gives the same list as 0.
        QTest::newRow("unknown mode is the single device") << 7 << bridgeOnly;
        QTest::newRow("several devices")
            << 1
            << QStringList{"sim-bridge/ch1",       "sim-measurements/AI1", "sim-measurements/AI2",
                           "sim-measurements/AI3", "sim-measurements/AI4", "sim-measurements/AI5",
                           "sim-measurements/AI6", "sim-measurements/DI1", "sim-measurements/DI2"};
    }
    void channelList() {
        QFETCH(int, mode);
        QFETCH(QStringList, ids);
        Simulator simulator(mode, makeClock());
        const auto channels = simulator.channels();
        QCOMPARE(idsOf(channels), ids);
        for (const auto& channel : channels) {
            QVERIFY(channel.simulated);
            QVERIFY(!channel.calculated);
        }
    }

    void bridgeChannel() {
        Simulator simulator(1, makeClock());
        // front() is the bridge because the table lists it first, even with several devices
        // present.
        const ChannelDescriptor c = simulator.channels().front();
        // The name is AI1 although the id ends in ch1. The measurement device has a channel named
        // AI1 too, so look channels up by id and not by name.
        QCOMPARE(c.name, std::string("AI1"));
        QCOMPARE(c.deviceId, std::string("sim-bridge"));
        QCOMPARE(c.deviceName, std::string("VMT620（模拟）"));
        QCOMPARE(c.groupId, std::string("sim-bridge/adc"));
        QCOMPARE(c.clockId, std::string("sim-bridge/clock"));
        QCOMPARE(c.input, InputKind::bridge);
        QVERIFY(sameSampleRate(c.rate, {4800, 1}));
        QCOMPARE(c.gain, std::uint16_t(32));
        QCOMPARE(c.supportedRates.size(), std::size_t(4));
        QCOMPARE(c.supportedGains, (std::vector<std::uint16_t>{1, 2, 4, 8, 16, 32}));
        QCOMPARE(c.sensor.id, std::string("sensor-force-1"));
        QCOMPARE(c.sensor.name, std::string("测力传感器（模拟）"));
        QCOMPARE(c.sensor.serial, std::string("DEMO-F001"));
        QCOMPARE(c.sensor.unit, std::string("N"));
        QCOMPARE(c.scale.revision, std::string("sim-cal-1"));
        // One raw code is 0.001 N, so a code of 35000 reads as 35 N.
        QCOMPARE(c.scale.factor, 0.001);
        QVERIFY(c.scale.valid);
        QCOMPARE(c.bridgeExcitationVolts, std::optional<double>(5.0));
        // The bridge channel has no measurement type, so code that walks the table must check the
        // optional before using it. This goes together with the input not being switchable.
        QVERIFY(!c.measurementType.has_value());
        QVERIFY(!c.inputModeSwitchable);
    }

    // The columns of the measurement-type table, one row per channel and type.
    void inputModes_data() {
        QTest::addColumn<QString>("channel");
        // The type and input columns number two different enums. A voltage input, for example, is
        // type 0 but input 2, so the columns cannot be derived from each other.
        QTest::addColumn<int>("type"); // -1: the channel as constructed
        QTest::addColumn<int>("input");
        // An absent optional is written as -1, which cannot be mistaken for a real limit or
        // excitation because those are positive.
        QTest::addColumn<double>("voltageLimit"); // -1: none
        QTest::addColumn<int>("bridgeTypes");
        QTest::addColumn<double>("excitation"); // -1: none
        QTest::addColumn<QString>("calibrationRevision");
        QTest::addColumn<QString>("sensorId");
        QTest::addColumn<QString>("sensorName");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("scaleRevision");
        QTest::addColumn<double>("factor");

        // Used by both IEPE rows below, where it is the scale factor to the unit g(acc).
        const double perG = 1.0197162129779282;
        QTest::newRow("AI1 starts as IEPE")
            << "AI1" << -1 << 1 << 10.0 << 0 << -1.0 << "sim-iepe-v1" << "sim-measurements/AI1/signal/1"
            << "三轴加速度传感器（模拟）" << "DEMO-A001" << "g(acc)" << "sim-cal-a1-g" << perG;
        // AI1 and AI4 share the sensor name and serial but not the sensor id, so the serial does
        // not identify a channel.
        QTest::newRow("AI4 starts as IEPE")
            << "AI4" << -1 << 1 << 10.0 << 0 << -1.0 << "sim-iepe-v1" << "sim-measurements/AI4/signal/1"
            << "三轴加速度传感器（模拟）" << "DEMO-A001" << "g(acc)" << "sim-cal-a1-g" << perG;
        // The number at the end of the sensor id is the measurement type, here 3 for bridge. Only
        // a bridge input offers bridge types and an excitation voltage in these rows.
        QTest::newRow("AI5 starts as bridge")
            << "AI5" << -1 << 0 << -1.0 << 3 << 5.0 << "" << "sim-measurements/AI5/signal/3"
            << "测力传感器（模拟）" << "DEMO-AI5" << "N" << "sim-cal-m1" << 0.001;
        // Voltage breaks the id pattern of the other types: the sensor id and serial end in a
        // letter chosen by channel, such as X for AI1, Y for AI2 and W for AI6.
        QTest::newRow("AI1 voltage is LVDT X")
            << "AI1" << 0 << 2 << 10.0 << 0 << -1.0 << "sim-voltage-v1" << "sim-lvdt-X"
            << "LVDT 位移传感器（模拟）" << "DEMO-LVDT-X" << "V" << "sim-voltage-v1" << 1.0;
        QTest::newRow("AI2 voltage is LVDT Y")
            << "AI2" << 0 << 2 << 10.0 << 0 << -1.0 << "sim-voltage-v1" << "sim-lvdt-Y"
            << "LVDT 位移传感器（模拟）" << "DEMO-LVDT-Y" << "V" << "sim-voltage-v1" << 1.0;
        QTest::newRow("AI6 voltage is LVDT W")
            << "AI6" << 0 << 2 << 10.0 << 0 << -1.0 << "sim-voltage-v1" << "sim-lvdt-W"
            << "LVDT 位移传感器（模拟）" << "DEMO-LVDT-W" << "V" << "sim-voltage-v1" << 1.0;
        // Charge, current and potentiometer share the input kind, the scale revision and the
        // factor 1.0. Their rows differ in the unit and in the type number inside the sensor id.
        QTest::newRow("AI3 charge")
            << "AI3" << 2 << 3 << -1.0 << 0 << -1.0 << "" << "sim-measurements/AI3/signal/2" << "模拟信号"
            << "DEMO-AI3" << "pC" << "sim-measurements-v1" << 1.0;
        QTest::newRow("AI5 current")
            << "AI5" << 4 << 3 << -1.0 << 0 << -1.0 << "" << "sim-measurements/AI5/signal/4" << "模拟信号"
            << "DEMO-AI5" << "mA" << "sim-measurements-v1" << 1.0;
        QTest::newRow("AI6 potentiometer")
            << "AI6" << 5 << 3 << -1.0 << 0 << -1.0 << "" << "sim-measurements/AI6/signal/5" << "模拟信号"
            << "DEMO-AI6" << "%" << "sim-measurements-v1" << 1.0;
    }
    void inputModes() {
        QFETCH(QString, channel);
        QFETCH(int, type);
        QFETCH(int, input);
        QFETCH(double, voltageLimit);
        QFETCH(int, bridgeTypes);
        QFETCH(double, excitation);
        QFETCH(QString, calibrationRevision);
        QFETCH(QString, sensorId);
        QFETCH(QString, sensorName);
        QFETCH(QString, serial);
        QFETCH(QString, unit);
        QFETCH(QString, scaleRevision);
        QFETCH(double, factor);

        Simulator simulator(1, makeClock());
        const std::string id = "sim-measurements/" + channel.toStdString();
        // A switched row goes through the same call as a user's choice, with no voltage limit
        // given. The voltage rows therefore also check that the limit is then 10 V.
        if (type >= 0) {
            simulator.setInputMode(id, static_cast<MeasurementType>(type), std::nullopt);
        }
        // Copied on purpose: channelById returns a reference into the list it was given, and a
        // temporary list is gone after this statement.
        const ChannelDescriptor c = channelById(simulator.channels(), id);
        QCOMPARE(static_cast<int>(c.input), input);
        QVERIFY(c.measurementType.has_value());
        // Rows with -1 have no type number to compare. The initial types are checked by
        // multiTypeInputs instead.
        if (type >= 0) {
            QCOMPARE(static_cast<int>(c.measurementType->current), type);
        }
        QCOMPARE(c.voltageLimit.value_or(-1.0), voltageLimit);
        // The selectable ranges follow from the limit column: a limit of 10 expects the list 10,
        // 5, while -1 expects an empty list. The larger range comes first, and the order counts in
        // the comparison.
        const std::vector<double> ranges = voltageLimit > 0 ? std::vector<double>{10.0, 5.0} : std::vector<double>{};
        QCOMPARE(c.supportedVoltageLimits, ranges);
        QCOMPARE(static_cast<int>(c.supportedBridgeTypes.size()), bridgeTypes);
        QCOMPARE(c.bridgeExcitationVolts.value_or(-1.0), excitation);
        const std::vector<double> excitations =
            excitation > 0 ? std::vector<double>{10.0, 5.0} : std::vector<double>{};
        QCOMPARE(c.supportedExcitationVolts, excitations);
        QCOMPARE(c.bridgeType, std::uint32_t(0));
        QCOMPARE(QString::fromStdString(c.inputCalibrationRevision), calibrationRevision);
        QCOMPARE(QString::fromStdString(c.sensor.id), sensorId);
        QCOMPARE(QString::fromStdString(c.sensor.name), sensorName);
        QCOMPARE(QString::fromStdString(c.sensor.serial), serial);
        QCOMPARE(QString::fromStdString(c.sensor.unit), unit);
        // Holds after a switch as well as for the channel as constructed, even for the bridge
        // rows: the simulated sensors carry no bridge settings.
        QVERIFY(!c.sensor.bridgeSettings.has_value());
        QCOMPARE(QString::fromStdString(c.scale.revision), scaleRevision);
        QCOMPARE(c.scale.factor, factor);
        QVERIFY(c.scale.valid);
        // With no offset and no points, the factor alone describes the scale.
        QCOMPARE(c.scale.offset, 0.0);
        QVERIFY(c.scale.points.empty());
    }

    void multiTypeInputs_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("group");
        QTest::addColumn<quint64>("rate");
        QTest::addColumn<QList<int>>("supportedTypes");
        QTest::addColumn<int>("initialType");
        QTest::addColumn<bool>("switchable");
        // The supported types are compared as an ordered list, so the order of the numbers matters
        // here.
        QTest::newRow("AI1") << "AI1" << "sim-measurements/adc" << quint64(12800) << QList<int>{0, 1} << 1 << true;
        QTest::newRow("AI2") << "AI2" << "sim-measurements/adc" << quint64(12800) << QList<int>{0, 1} << 1 << true;
        QTest::newRow("AI3") << "AI3" << "sim-measurements/adc" << quint64(12800) << QList<int>{0, 1, 2} << 1 << true;
        QTest::newRow("AI4") << "AI4" << "sim-measurements/adc" << quint64(12800) << QList<int>{0, 1, 2} << 1 << true;
        // AI5 and AI6 start as type 3, which is not the first entry of their list. The initial
        // type must therefore not be taken from the front of the supported types.
        QTest::newRow("AI5") << "AI5" << "sim-measurements/adc" << quint64(12800) << QList<int>{0, 3, 4, 5} << 3
                             << true;
        QTest::newRow("AI6") << "AI6" << "sim-measurements/adc" << quint64(12800) << QList<int>{0, 3, 4, 5} << 3
                             << true;
        // A digital input supports only its own type 8, so there is nothing to switch to.
        QTest::newRow("DI1") << "DI1" << "sim-measurements/digital" << quint64(1000) << QList<int>{8} << 8 << false;
        QTest::newRow("DI2") << "DI2" << "sim-measurements/digital" << quint64(1000) << QList<int>{8} << 8 << false;
    }
    void multiTypeInputs() {
        QFETCH(QString, channel);
        QFETCH(QString, group);
        QFETCH(quint64, rate);
        QFETCH(QList<int>, supportedTypes);
        QFETCH(int, initialType);
        QFETCH(bool, switchable);

        Simulator simulator(1, makeClock());
        const ChannelDescriptor c = channelById(simulator.channels(), "sim-measurements/" + channel.toStdString());
        QCOMPARE(QString::fromStdString(c.name), channel);
        QCOMPARE(c.deviceId, std::string("sim-measurements"));
        QCOMPARE(c.deviceName, std::string("多类型采集器（模拟）"));
        QCOMPARE(QString::fromStdString(c.groupId), group);
        QCOMPARE(c.clockId, std::string("sim-measurements/clock"));
        QVERIFY(sameSampleRate(c.rate, {rate, 1}));
        QCOMPARE(c.supportedRates.size(), std::size_t(2));
        // Each input offers half its rate and its full rate, in ascending order, and starts at the
        // full one: 6400 and 12800 for the analog inputs, 500 and 1000 for the digital ones.
        QVERIFY(sameSampleRate(c.supportedRates[0], {rate / 2, 1}));
        QVERIFY(sameSampleRate(c.supportedRates[1], {rate, 1}));
        QCOMPARE(c.gain, std::uint16_t(1));
        QCOMPARE(c.supportedGains, std::vector<std::uint16_t>{1});
        QCOMPARE(c.inputModeSwitchable, switchable);
        QVERIFY(c.measurementType.has_value());
        QCOMPARE(static_cast<int>(c.measurementType->current), initialType);
        // The enum list is turned into plain numbers so that it can be compared with the row's
        // QList.
        QList<int> supported;
        for (MeasurementType type : c.measurementType->supported) {
            supported << static_cast<int>(type);
        }
        QCOMPARE(supported, supportedTypes);
    }

    void digitalInputSensor() {
        Simulator simulator(1, makeClock());
        const ChannelDescriptor c = channelById(simulator.channels(), "sim-measurements/DI2");
        QCOMPARE(c.input, InputKind::engineering);
        // Without a type number at the end, unlike the ids of the switchable inputs, whose sensor
        // depends on the chosen type.
        QCOMPARE(c.sensor.id, std::string("sim-measurements/DI2/signal"));
        QCOMPARE(c.sensor.name, std::string("模拟信号"));
        QCOMPARE(c.sensor.serial, std::string("DEMO-DI2"));
        QCOMPARE(c.sensor.unit, std::string("1"));
        QCOMPARE(c.scale.revision, std::string("sim-measurements-v1"));
        QCOMPARE(c.scale.factor, 1.0);
        QVERIFY(c.scale.valid);
        QVERIFY(!c.voltageLimit.has_value());
        // Asking a digital input for a simulated voltage is answered with an empty optional, not
        // an exception, so a caller can use the call to find out whether there is a voltage to
        // set.
        QVERIFY(!simulator.simulatedVoltage(c.id).has_value());
    }
};

// No window system is needed, since the generated main() creates a QCoreApplication. Q_OBJECT in a
// source file requires the moc include that follows.
QTEST_GUILESS_MAIN(SimulatorChannelsTest)
#include "test_simulator_channels.moc"
