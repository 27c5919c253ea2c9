// Conversions from a sensor's nameplate: voltage-sensor nameplates saved to
// the archive, bridge sensor settings written into the device, and switching
// a channel to its nameplate conversion.
#include "calibration_bench.h"
#include "core/calibration.h"
#include "desktop/controller/calibration_nameplate.h"

#include <QtTest>

using namespace testsupport;
using tovrin::ChannelDescriptor;
using tovrin::InputKind;

namespace {

// The channel types a nameplate may be offered to. Bridge and TTL are there to be refused by the
// voltage nameplate save.
enum class Kind { directVoltage, displacement, iepe, bridge, ttl };

// Direct voltage and displacement are both voltage inputs and differ only in the flag given to
// benchVoltageInput; that flag decides below whether a negative sensitivity is accepted.
ChannelDescriptor channelOf(Kind kind) {
    switch (kind) {
    case Kind::directVoltage: return benchVoltageInput(InputKind::voltage, true);
    case Kind::displacement: return benchVoltageInput(InputKind::voltage, false);
    case Kind::iepe: return benchVoltageInput(InputKind::iepe);
    case Kind::bridge: return benchBridge();
    case Kind::ttl: {
        ChannelDescriptor channel = benchVoltageInput(InputKind::engineering);
        // TTL has no input kind of its own here: the channel is an engineering input whose
        // measurement type is TTL, with TTL also as the only entry of its list.
        channel.measurementType = tovrin::ChannelMeasurementTypes{tovrin::MeasurementType::ttl,
                                                                  {tovrin::MeasurementType::ttl}};
        return channel;
    }
    }
    // Reached only for a value outside the enum, since each named kind returns inside the switch.
    return {};
}

// A bridge archive document in compact form: a rewrite by the controller
// (indented) shows in its bytes.
QJsonObject bridgeDocument(bool enabled) {
    // The points stay empty because the tests that use this document look only at the enabled flag
    // and at whether the file's bytes changed.
    return {{"format", 1}, {"enabled", enabled}, {"valueEncoding", "milli-unit"}, {"points", QJsonArray()}};
}

} // namespace

// Needed for the Kind column of the table below, and placed outside the unnamed namespace as the
// macro requires.
Q_DECLARE_METATYPE(Kind)

class SensorNameplatesTest : public QObject {
    Q_OBJECT

private slots:
    // Clears stored settings before each test and each table row, so that rows do not depend on
    // their order.
    void init() { PrivateStorage::clearSettings(); }

    void savingANameplate_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<double>("sensitivity");
        QTest::addColumn<double>("range");
        QTest::addColumn<QString>("refusal"); // empty: saved
        // The limit itself is allowed. The next row exceeds it by only 0.0001, which rounding to
        // three decimals would hide, so the range has to be compared before any such rounding.
        QTest::newRow("range at its limit") << Kind::directVoltage << 2.0 << 16777.215 << "";
        QTest::newRow("range above its limit") << Kind::directVoltage << 2.0 << 16777.2151
                                               << "量程须大于 0，最大为 16777.215（所选单位）";
        QTest::newRow("range 0") << Kind::directVoltage << 2.0 << 0.0 << "量程须大于 0，最大为 16777.215（所选单位）";
        // Both values are invalid, and the refusal names the sensitivity: it is checked before the
        // range. Swapping the two checks would change the text the user sees.
        QTest::newRow("sensitivity 0 before the range") << Kind::iepe << 0.0 << 0.0 << "请填写非零的铭牌灵敏度";
        // The sign matters by sensor type. With the same -5.0 and range 10.0, the displacement
        // nameplate is saved and the IEPE one in the next row is refused.
        QTest::newRow("negative displacement sensitivity") << Kind::displacement << -5.0 << 10.0 << "";
        QTest::newRow("negative IEPE sensitivity") << Kind::iepe << -5.0 << 10.0 << "Invalid voltage sensor nameplate";
        // Sensitivity 2.0 and range 10.0 would pass for a voltage sensor, so this row and the next
        // are refused for the kind of input and not for the numbers.
        QTest::newRow("bridge input") << Kind::bridge << 2.0 << 10.0 << "请先停止采集和记录";
        QTest::newRow("TTL input") << Kind::ttl << 2.0 << 10.0 << "请先停止采集和记录";
    }
    void savingANameplate() {
        QFETCH(Kind, kind);
        QFETCH(double, sensitivity);
        QFETCH(double, range);
        QFETCH(QString, refusal);
        PrivateHome home;
        CalibrationBench bench({channelOf(kind)});
        // A copy, not a reference: a successful save changes the bench's channel, and the file
        // path and old revision are still needed afterwards.
        const ChannelDescriptor before = bench.channel();
        // Unit code 17 is the one that must show as "mm" on the channel after the save.
        const tovrin::VoltageNameplate nameplate{sensitivity, 0.0, 17, range};
        QSignalSpy messages(&bench.controller(), &tovrin::desktop::Controller::message);

        const bool saved = bench.controller().saveSensorNameplate(nameplate);

        const QString path = tovrin::desktop::nameplateFilePath(before);
        // An empty refusal in the table means the save has to succeed.
        QCOMPARE(saved, refusal.isEmpty());
        if (!saved) {
            // A refusal is reported exactly once, as one message and one error with the same text.
            // It must leave no trace: no nameplate file is written and the scale keeps its
            // revision.
            QCOMPARE(messages.count(), 1);
            QCOMPARE(messages.first().first().toString(), refusal);
            QCOMPARE(bench.errors(), QStringList{refusal});
            QVERIFY(!QFile::exists(path));
            QCOMPARE(bench.channel().scale.revision, before.scale.revision);
            return;
        }
        QCOMPARE(messages.last().first().toString(), QString("铭牌参数已保存到本机"));
        // The file has to hold exactly what voltageNameplateJson makes of the nameplate, so a
        // field added in only one of the two places fails here.
        QCOMPARE(readJsonFile(path), tovrin::desktop::voltageNameplateJson(nameplate));
        const ChannelDescriptor& after = bench.channel();
        // With no multipoint curve on the channel, saving also applies the nameplate: scale
        // revision, unit and stored nameplate all change. The next test covers a channel that
        // already has a curve.
        QCOMPARE(after.scale.revision, std::string(tovrin::kScaleVoltageNameplate));
        QCOMPARE(after.sensor.unit, std::string("mm"));
        QVERIFY(after.sensor.voltageNameplate.has_value());
        QCOMPARE(after.sensor.voltageNameplate->sensitivity, sensitivity);
    }

    void aNameplateLeavesAMultipointCurveInPlace() {
        PrivateHome home;
        ChannelDescriptor channel = benchVoltageInput(InputKind::voltage, false);
        // The revision and the two points together stand for a curve in use. Both are compared
        // afterwards, since a save that replaced only the revision would mislabel the points.
        channel.scale.revision = "lvdt-voltage/2026-01-01T00:00:00.000Z";
        channel.scale.points = {{-5.0, -20.0}, {5.0, 20.0}};
        channel.sensor.unit = "mm";
        CalibrationBench bench({channel});
        // Centimetres are chosen because the curve is in millimetres: if the save overwrote the
        // channel's unit, the change would show.
        const tovrin::VoltageNameplate nameplate{80.0, 0.5, 18, 50.0}; // cm

        QVERIFY(bench.controller().saveSensorNameplate(nameplate));

        const ChannelDescriptor& after = bench.channel();
        QCOMPARE(after.scale.points, channel.scale.points);
        QCOMPARE(after.scale.revision, channel.scale.revision);
        QCOMPARE(after.sensor.unit, std::string("mm"));
        // The nameplate is still kept, with its own unit code 18, on the channel and in its file.
        // Only the scale and the unit shown stay with the curve.
        QCOMPARE(after.sensor.voltageNameplate->unitCode, std::uint8_t{18});
        QVERIFY(QFile::exists(tovrin::desktop::nameplateFilePath(after)));
    }

    // The quantity keeps following its default unit only when a serial is
    // written alone over unchanged parameters.
    void sensorSettingsAndTheDefaultUnit_data() {
        QTest::addColumn<bool>("withSerial");
        QTest::addColumn<double>("range");
        QTest::addColumn<bool>("stillFollows");
        // A range of 1000.0 repeats what the bench bridge already holds, so this row changes
        // nothing but the serial. The 500.0 of the next row is a real change of parameters.
        QTest::newRow("serial alone") << true << 1000.0 << true;
        QTest::newRow("serial and a new range") << true << 500.0 << false;
        // Writing the same parameters without a serial counts as a deliberate choice of unit: the
        // quantity stops following its default even though no value differs.
        QTest::newRow("no serial, same parameters") << false << 1000.0 << false;
    }
    void sensorSettingsAndTheDefaultUnit() {
        QFETCH(bool, withSerial);
        QFETCH(double, range);
        QFETCH(bool, stillFollows);
        PrivateHome home;
        CalibrationBench bench({benchBridge()});
        // The last argument switches on following the default unit. Each row must start from that
        // state, or a result of false would prove nothing.
        QVERIFY(bench.controller().setChannelQuantity(kBench, "displacement", "", true));
        QVERIFY(bench.channel().physicalQuantity->useDefaultUnit);

        // One branch names the full optional type because a plain number and std::nullopt share no
        // common type.
        const std::optional<std::uint32_t> serial = withSerial ? std::optional<std::uint32_t>(4242) : std::nullopt;
        QVERIFY(bench.controller().writeSensorSettings({4, 2.0, range, true}, serial));

        QCOMPARE(bench.channel().physicalQuantity->useDefaultUnit, stillFollows);
        QCOMPARE(bench.channel().sensor.bridgeSettings->range, range);
    }

    void sensorSettingsMessages_data() {
        QTest::addColumn<bool>("real");
        QTest::addColumn<bool>("withSerial");
        QTest::addColumn<QString>("shown");
        QTest::newRow("instrument, serial") << true << true << "传感器 SN 与铭牌参数已保存至设备并读回";
        QTest::newRow("instrument, no serial") << true << false << "传感器单位、灵敏度和量程已保存至设备并读回";
        // The simulated row passes a serial too, yet gets its own text, as nothing was written to
        // an instrument or read back from one.
        QTest::newRow("simulated") << false << true << "模拟通道传感器参数已更新";
    }
    void sensorSettingsMessages() {
        QFETCH(bool, real);
        QFETCH(bool, withSerial);
        QFETCH(QString, shown);
        PrivateHome home;
        // The channel's simulated flag and the bench's instrument flag are opposites and must
        // agree, so both are derived from the same column.
        CalibrationBench bench({benchBridge(!real)}, real);
        QSignalSpy messages(&bench.controller(), &tovrin::desktop::Controller::message);

        const std::optional<std::uint32_t> serial = withSerial ? std::optional<std::uint32_t>(31) : std::nullopt;
        QVERIFY(bench.controller().writeSensorSettings({5, 1.5, 200.0, true}, serial));

        QCOMPARE(messages.last().first().toString(), shown);
        const ChannelDescriptor& after = bench.channel();
        // A simulated bridge has no device to remember its parameters, so they go to a file beside
        // its calibration, told apart by the suffix. For an instrument that file must not appear.
        const QString copy = tovrin::desktop::calibrationFilePath(after, tovrin::desktop::kSimulatedBridgeNameplateSuffix);
        QCOMPARE(QFile::exists(copy), !real);
        if (!real) {
            const QJsonObject stored = readJsonFile(copy);
            // The serial is stored as text, "31", while the other values are stored as numbers.
            QCOMPARE(stored.value("serial").toString(), QString("31"));
            QCOMPARE(stored.value("sensitivity").toDouble(), 1.5);
            QCOMPARE(stored.value("unitCode").toInt(), 5);
            QCOMPARE(stored.value("range").toDouble(), 200.0);
            QCOMPARE(stored.value("zeroVolts").toDouble(), 0.0);
        }
    }

    // A device that keeps the settings but fails the read-back: the list
    // shows what it holds before the failure is shown.
    void aPartialSensorWriteReloadsBeforeReporting() {
        PrivateHome home;
        CalibrationBench bench({benchBridge(false)}, true);
        bench.state->failSensorReadBack = true;
        // Both signals write into one list, because their order relative to each other is the
        // point; separate spies would each see only their own.
        QStringList order;
        QObject::connect(&bench.controller(), &tovrin::desktop::Controller::channelsChanged,
                         [&] { order.append("channelsChanged"); });
        QObject::connect(&bench.controller(), &tovrin::desktop::Controller::message,
                         [&](const QString& text) { order.append(text); });

        // The call reports failure although the device already holds the new range. The list must
        // therefore show 700.0 and not the old value, or the user would be looking at settings the
        // device no longer has.
        QVERIFY(!bench.controller().writeSensorSettings({4, 2.0, 700.0, true}, std::nullopt));

        QCOMPARE(order, (QStringList{"channelsChanged", "Sensor readback differs"}));
        QCOMPARE(bench.channel().sensor.bridgeSettings->range, 700.0);
    }

    void bridgeSensitivityConversion_data() {
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<bool>("sixWire");
        QTest::addColumn<int>("companionPoints"); // 0: no companion
        QTest::addColumn<int>("companionGain");
        QTest::addColumn<QString>("revision"); // empty: refused
        const QString ratiometric = tovrin::kScaleNameplateRatiometric;
        const QString electrical = tovrin::kScaleNameplateElectrical;
        // A simulated bridge is converted even without the six-wire flag. The same flag on an
        // instrument, in the next row, leads to a refusal.
        QTest::newRow("simulated, four-wire flag") << true << false << 0 << 32 << ratiometric;
        QTest::newRow("instrument without six-wire") << false << false << 0 << 32 << QString();
        // A table of one point is not enough for the electrical conversion, so the channel falls
        // back to the ratiometric one instead of being refused.
        QTest::newRow("one-point companion table") << false << true << 1 << 32 << ratiometric;
        // Two points are enough, but this table belongs to gain 8 and not to the bridge's gain. It
        // has to be passed over, as in the row before. Only the last row, with two points at the
        // matching gain, gives the electrical scale.
        QTest::newRow("companion table of another gain") << false << true << 2 << 8 << ratiometric;
        QTest::newRow("companion table at the gain") << false << true << 2 << 32 << electrical;
    }
    void bridgeSensitivityConversion() {
        QFETCH(bool, simulated);
        QFETCH(bool, sixWire);
        QFETCH(int, companionPoints);
        QFETCH(int, companionGain);
        QFETCH(QString, revision);
        PrivateHome home;
        ChannelDescriptor bridge = benchBridge(simulated);
        bridge.sixWire = sixWire;
        // With the excitation removed, the electrical row has to use the default voltage that the
        // check at the end expects.
        bridge.bridgeExcitationVolts.reset();
        std::vector<ChannelDescriptor> channels{bridge};
        // Zero points means that no companion channel is added at all, which is a different case
        // from a companion with too short a table.
        if (companionPoints > 0) {
            channels.push_back(benchCompanion(static_cast<std::uint16_t>(companionGain),
                                              static_cast<std::size_t>(companionPoints)));
        }
        CalibrationBench bench(channels);
        QSignalSpy messages(&bench.controller(), &tovrin::desktop::Controller::message);

        const bool enabled = bench.controller().enableSensitivityConversion();

        QCOMPARE(enabled, !revision.isEmpty());
        if (!enabled) {
            QCOMPARE(messages.last().first().toString(), QString("请先填写有效的单位、灵敏度与量程"));
            return;
        }
        QCOMPARE(messages.last().first().toString(), QString("已应用灵敏度换算；此操作不覆盖设备多点标定"));
        const ChannelDescriptor& after = bench.channel();
        QCOMPARE(QString::fromStdString(after.scale.revision), revision);
        QCOMPARE(after.sensor.unit, std::string("N"));
        if (revision == QString(tovrin::kScaleNameplateElectrical)) {
            // No excitation known: 5 V.
            const tovrin::InputConfiguration configuration{bridge.rate, bridge.gain, true};
            // The expected factor comes from electricalScale itself, so this checks which rate,
            // gain and voltage the controller passes in, not the formula.
            QCOMPARE(after.scale.factor, tovrin::electricalScale(configuration, bridge.sensor, 5.0).factor);
        }
    }

    void tedsParametersNameTheScale() {
        PrivateHome home;
        CalibrationBench bench({benchBridge(false)}, true);
        tovrin::AcquisitionEngine& engine = tovrin::desktop::ControllerProbe::engine(bench.controller());
        // The TEDS parameters are put straight into the engine, past the controller, so only the
        // conversion that follows is under test.
        engine.applyTedsNameplate(kBench, {4, 3.0, 500.0, true}, 123u, std::string("TEDS"));

        QVERIFY(bench.controller().enableSensitivityConversion());
        // The revision records where the parameters came from. While the TEDS values are in force
        // the scale is named after the TEDS template and not after the ordinary nameplate
        // conversion.
        QCOMPARE(bench.channel().scale.revision, std::string("teds-template33-v1"));

        // Restoring the device's own parameters is followed by a second conversion before the
        // revision is checked; that conversion must then use the ordinary ratiometric name again.
        QVERIFY(engine.restoreDeviceSensorParameters(kBench));
        QVERIFY(bench.controller().enableSensitivityConversion());
        QCOMPARE(bench.channel().scale.revision, std::string(tovrin::kScaleNameplateRatiometric));
    }

    // A voltage file already switched off is left as it is; a bridge file is
    // always written back switched off.
    void storedCurvesAreSwitchedOff_data() {
        QTest::addColumn<bool>("bridge");
        QTest::addColumn<bool>("enabledBefore");
        QTest::addColumn<bool>("rewritten");
        QTest::newRow("voltage file enabled") << false << true << true;
        QTest::newRow("voltage file already off") << false << false << false;
        QTest::newRow("bridge file enabled") << true << true << true;
        QTest::newRow("bridge file already off") << true << false << true;
    }
    void storedCurvesAreSwitchedOff() {
        QFETCH(bool, bridge);
        QFETCH(bool, enabledBefore);
        QFETCH(bool, rewritten);
        PrivateHome home;
        ChannelDescriptor channel = bridge ? benchBridge() : benchVoltageInput(InputKind::voltage, true);
        if (!bridge) {
            // The voltage channel is given a nameplate here so that there is a sensitivity to
            // convert with; the bench bridge brings its own sensor settings.
            channel.sensor.voltageNameplate = tovrin::VoltageNameplate{100.0, 0.0, 41, 10.0};
        }
        const QString path = tovrin::desktop::calibrationFilePath(channel);
        // The file is in place before the bench is built, so the controller meets it as a curve
        // left from earlier use.
        writeJsonFile(path, bridge ? bridgeDocument(enabledBefore)
                                   : QJsonObject{{"format", 1}, {"enabled", enabledBefore}, {"method", "direct-voltage"}});
        // The bytes are kept, not the parsed values: rewriting a file that is already off would
        // leave the values equal and show only in the formatting.
        const QByteArray before = fileBytes(path);
        CalibrationBench bench({channel});

        QVERIFY(bench.controller().enableSensitivityConversion());

        QCOMPARE(fileBytes(path) != before, rewritten);
        // The flag ends up false in every row, rewritten or not.
        QCOMPARE(readJsonFile(path).value("enabled").toBool(), false);
    }

    // On an instrument with a portable calibration the record is switched
    // off in the instrument and the archive is not touched.
    void anInstrumentCurveIsSwitchedOffInTheInstrument() {
        PrivateHome home;
        const ChannelDescriptor channel = benchBridge(false);
        CalibrationBench bench({channel}, true);
        tovrin::vmt620::PortableCalibration record;
        record.points = {{-100.0, 0.0}, {100.0, 10.0}};
        record.revision = "voltage-loading/x";
        // Starts at 1 so that the switch-off has something to change; it has to be 0 afterwards.
        record.conditionsBound = 1;
        bench.state->portable = record;
        const QString path = tovrin::desktop::calibrationFilePath(channel);
        // The archive copy is enabled on purpose. Code that also switched off the archive would
        // have to change this file, and the byte comparison at the end would show it.
        writeJsonFile(path, bridgeDocument(true));
        const QByteArray before = fileBytes(path);

        QVERIFY(bench.controller().enableSensitivityConversion());

        // One save to the instrument is enough. It clears the bound conditions but keeps the
        // points, so the curve is switched off and not lost.
        QCOMPARE(bench.state->portableSaves, 1);
        QCOMPARE(bench.state->portable->conditionsBound, std::uint8_t{0});
        QCOMPARE(bench.state->portable->points, record.points);
        QCOMPARE(fileBytes(path), before);
    }
};

QTEST_GUILESS_MAIN(SensorNameplatesTest)
#include "test_sensor_nameplates.moc"
