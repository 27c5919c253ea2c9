// Reconfiguring inputs from the controller: each change reaches the device,
// and what the new configuration names (stored bridge curve, voltage-sensor
// nameplate and curve) is restored afterwards.
#include "archive_channels.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/calibration_nameplate.h"
#include "desktop/controller/settings_keys.h"
#include "instrument_rig.h"
#include "stored_calibration_fixtures.h"

#include <QtTest>

using namespace testsupport;
using tovrin::CalibrationPoints;
using tovrin::ChannelDescriptor;
using tovrin::InputKind;
using tovrin::MeasurementType;
using tovrin::desktop::applicationSettings;
using tovrin::desktop::calibrationFilePath;
using tovrin::desktop::channelSettingsKey;
using tovrin::desktop::ControllerProbe;
using tovrin::desktop::kDirectVoltageSensorsGroup;
using tovrin::desktop::nameplateFilePath;
using tovrin::desktop::SavedCalibrationView;
using tovrin::desktop::StoredCalibrationProbe;
using tovrin::desktop::writeCalibrationFile;

namespace {

// Builds an InstrumentRig around one made-up device, changes an input through the controller and
// checks the result from several sides: the channel as the engine has it, the writes counted by
// the instrument, and the messages and log lines. Curves and nameplates come from files, which a
// test writes into its own PrivateHome before the call that is to pick them up. The home therefore
// has to exist before the rig and the files. Where writes or messages are compared, they are
// cleared just before the call, so that building the rig and selecting a channel do not count. The
// channels are built anew for each rig, and no change is carried over.
const std::string kBridge = "dev1/ch1";
const std::string kVoltage = "dev1/ch2";
const std::string kIepe = "dev1/ch3";
const std::string kIepeCalibrated = "dev1/ch4";
const std::string kVoltageWithNameplate = "dev1/ch5";
const std::string kTtl = "dev1/ch6";
// Names the calculated voltage channel that belongs to the bridge. It is built from kBridge, so it
// has to stay below it: constants in one file are initialised in the order they are written.
const std::string kCompanion = kBridge + tovrin::kVoltageChannelSuffix;

// Puts the channel into the common group and lets it switch between four modes. It works on its
// own copy, so the caller's descriptor stays as it was.
ChannelDescriptor switchable(ChannelDescriptor channel, MeasurementType current) {
    channel.groupId = "dev1";
    channel.inputModeSwitchable = true;
    channel.measurementType = tovrin::ChannelMeasurementTypes{
        current, {MeasurementType::voltage, MeasurementType::iepe, MeasurementType::bridge, MeasurementType::ttl}};
    // setInputType relies on this list: it starts from 10.0 and asks for 5.0 as the other range.
    channel.supportedVoltageLimits = {5.0, 10.0};
    return channel;
}

// Clears the serial and sets the unit to V, so that another unit seen later, such as mm, must come
// from the change under test. A kind other than IEPE is marked as voltage, so a bridge cannot be
// made with this helper.
ChannelDescriptor inputOf(const std::string& id, InputKind kind) {
    ChannelDescriptor channel = voltageInput(kind, 10.0);
    channel.id = id;
    channel.sensor.serial.clear();
    channel.sensor.unit = "V";
    return switchable(channel, kind == InputKind::iepe ? MeasurementType::iepe : MeasurementType::voltage);
}

// One device: a switchable bridge with its voltage companion, voltage and
// IEPE inputs, and a TTL input, all converted together.
std::vector<ChannelDescriptor> deviceChannels() {
    ChannelDescriptor bridge = switchable(forceBridge(), MeasurementType::bridge);
    bridge.supportedBridgeTypes = {0, 1, 2};
    // setExcitationVoltage depends on these values: 5.0 is accepted and 12.0 is refused.
    bridge.supportedExcitationVolts = {2.5, 5.0};
    ChannelDescriptor calibrated = inputOf(kIepeCalibrated, InputKind::iepe);
    // Two points make this a curve in use, which the restoring of the group must leave alone. The
    // revision text is made recognisable so that a test can see it survive.
    calibrated.scale.points = {{0.1, 1.0}, {0.2, 2.0}};
    calibrated.scale.revision = "iepe-ac-rms/old";
    ChannelDescriptor withNameplate = inputOf(kVoltageWithNameplate, InputKind::voltage);
    // This nameplate sits on the channel itself, with 500.0 as its first value; the IEPE test
    // stores a file with 1000.0 for the same channel.
    withNameplate.sensor.voltageNameplate = tovrin::VoltageNameplate{500.0, 0.0, 41, 0.0};
    ChannelDescriptor ttl = inputOf(kTtl, InputKind::voltage);
    // The input kind stays voltage; only the measurement type says TTL. The arrow needs a
    // measurement type to be present, which switchable() has seen to.
    ttl.measurementType->current = MeasurementType::ttl;
    return {bridge,
            voltageCompanion(bridge),
            inputOf(kVoltage, InputKind::voltage),
            inputOf(kIepe, InputKind::iepe),
            calibrated,
            withNameplate,
            ttl};
}

// Only the presence of this view is checked later, so its content does not matter beyond being a
// view.
SavedCalibrationView heldView() {
    SavedCalibrationView view;
    view.message = QStringLiteral("held");
    return view;
}

// The file path is worked out from the descriptor, so the caller decides by the channel it passes
// which nameplate is written. setSensorType passes an altered copy for that reason.
void writeNameplate(const ChannelDescriptor& channel, const tovrin::VoltageNameplate& nameplate) {
    writeCalibrationFile(nameplateFilePath(channel), tovrin::desktop::voltageNameplateJson(nameplate));
}

} // namespace

class InputConfigurationTest : public QObject {
    Q_OBJECT

private slots:
    void applyConfigurationRefusals_data() {
        QTest::addColumn<std::string>("selected");
        QTest::addColumn<bool>("sleeping");
        QTest::addColumn<QString>("refusal");
        // The two rows separate the causes: the first selects a calculated channel while nothing
        // else stands in the way, the second selects a physical input but marks the controller as
        // asleep.
        QTest::newRow("calculated channel, idle") << kCompanion << false << "请选择物理输入通道执行此操作";
        QTest::newRow("asleep") << kBridge << true << "请先停止采集";
    }

    // Refusals reload the channels and are operation errors.
    void applyConfigurationRefusals() {
        QFETCH(std::string, selected);
        QFETCH(bool, sleeping);
        QFETCH(QString, refusal);

        PrivateHome home;
        InstrumentRig rig(deviceChannels());
        rig.controller().selectChannel(selected);
        // Set after the channel is selected, so that the sleeping state bears on the configuration
        // call and not on the selection.
        ControllerProbe::setSleeping(rig.controller(), sleeping);
        QSignalSpy changed(&rig.controller(), &tovrin::desktop::Controller::channelsChanged);
        rig.messages->clear();
        rig.instrument->inputWrites = 0;

        // The request differs only in its rate from the one that the next test gets accepted, so
        // the refusal comes from the selection or the sleeping state.
        QVERIFY(!rig.controller().applyInputConfiguration({{20, 1}, 32, true}));
        QCOMPARE(rig.instrument->inputWrites, 0);
        QCOMPARE(rig.messageTexts(), QStringList{refusal});
        // The same text must arrive twice, once as a message to the user and once as a logged
        // error, and each list must hold nothing else.
        QCOMPARE(rig.operationErrors(), QStringList{refusal});
        QCOMPARE(changed.count(), 1);
    }

    // On a bridge input the stored curve of the new configuration applies.
    void configurationReappliesBridgeCurve() {
        PrivateHome home;
        InstrumentRig rig(deviceChannels());
        rig.controller().selectChannel(kBridge);
        // Written after the selection, so selecting cannot have loaded the curve and only the
        // configuration call can bring it in. The content is made for a rate of 10/1, the one
        // about to be applied.
        writeCalibrationFile(calibrationFilePath(forceBridge()), loadingFile(forceBridge({10, 1}), QString()));
        rig.messages->clear();

        QVERIFY(rig.controller().applyInputConfiguration({{10, 1}, 32, true}));
        QVERIFY(tovrin::sameSampleRate(rig.engineChannel(kBridge).rate, {10, 1}));
        QCOMPARE(rig.engineChannel(kBridge).scale.points, (CalibrationPoints{{0.0, 0.0}, {100000.0, 1.2344}}));
        // The list must hold this one text: putting the stored curve back adds no message of its
        // own.
        QCOMPARE(rig.messageTexts(), QStringList{QStringLiteral("模拟器配置已应用并读回")});
        const QList<QJsonObject> logged = rig.rig().linesOf(QStringLiteral("input_configuration_applied"));
        QCOMPARE(logged.size(), 1);
        QVERIFY(logged.front().contains(QStringLiteral("inputs")));
    }

    // A change on an IEPE input restores the nameplate of every IEPE input of
    // the group without a point table; inputs with a curve in use or a
    // voltage input with a nameplate of its own keep their scale.
    void iepeConfigurationRestoresTheGroup() {
        PrivateHome home;
        InstrumentRig rig(deviceChannels());
        rig.controller().selectChannel(kIepe);
        const tovrin::VoltageNameplate iepeNameplate{10.0, 0.0, 7, 50.0};
        // Both inputs get the same file, so the different outcomes below can only come from the
        // point table that one of them already has.
        for (const std::string& id : {kIepe, kIepeCalibrated}) {
            writeNameplate(rig.engineChannel(id), iepeNameplate);
        }
        // A stored file exists for this input too. That its scale is still not taken from a
        // nameplate shows that the input was passed over, not that there was nothing to load.
        writeNameplate(rig.engineChannel(kVoltageWithNameplate), tovrin::VoltageNameplate{1000.0, 0.0, 41, 0.0});

        // Only kIepe is selected, yet the checks below look at three inputs, because the restoring
        // goes through the group.
        QVERIFY(rig.controller().applyInputConfiguration({{4800, 1}, 32, true}));
        QCOMPARE(rig.engineChannel(kIepe).scale.revision, std::string(tovrin::kScaleVoltageNameplate));
        QCOMPARE(rig.engineChannel(kIepe).sensor.unit, std::string("m/s²"));
        // The old revision shows that the two points were neither replaced by the nameplate's
        // scale nor marked anew.
        QCOMPARE(rig.engineChannel(kIepeCalibrated).scale.revision, std::string("iepe-ac-rms/old"));
        QVERIFY(rig.engineChannel(kVoltageWithNameplate).scale.revision != tovrin::kScaleVoltageNameplate);
    }

    void setInputType_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<std::optional<double>>("range");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("limit");

        const int voltage = static_cast<int>(InputKind::voltage);
        // The index is not the InputKind value. 1 is IEPE, 2 is voltage, 3 is turned down, and the
        // last row shows another number, 7, taken as bridge; so 3 has to be caught before that
        // general case.
        QTest::newRow("index 3 does nothing") << 3 << std::optional<double>() << false << false << voltage << 10.0;
        QTest::newRow("current mode, no range") << 2 << std::optional<double>() << true << false << voltage << 10.0;
        // Asking for what is already set succeeds without a write, which is why the result and the
        // write have separate columns. With 10.0 in place, 10.0 writes nothing and 5.0 does.
        QTest::newRow("current mode, same range") << 2 << std::optional<double>(10.0) << true << false << voltage
                                                  << 10.0;
        QTest::newRow("current mode, another range") << 2 << std::optional<double>(5.0) << true << true << voltage
                                                     << 5.0;
        QTest::newRow("IEPE") << 1 << std::optional<double>() << true << true << static_cast<int>(InputKind::iepe)
                              << 10.0;
        QTest::newRow("any other index is bridge")
            << 7 << std::optional<double>() << true << true << static_cast<int>(InputKind::bridge) << 10.0;
    }

    // The selected channel's held view goes with any change of its mode.
    void setInputType() {
        QFETCH(int, index);
        QFETCH(std::optional<double>, range);
        QFETCH(bool, result);
        QFETCH(bool, written);
        QFETCH(int, kind);
        QFETCH(double, limit);

        PrivateHome home;
        InstrumentRig rig(deviceChannels());
        rig.controller().selectChannel(kVoltage);
        // Placed on the selected channel by the probe, so that the check below can tell whether
        // the call dropped it.
        StoredCalibrationProbe::setSavedCalibrationView(rig.controller(), heldView());
        rig.instrument->inputWrites = 0;
        rig.messages->clear();

        QCOMPARE(rig.controller().setInputType(kVoltage, index, range), result);
        // Only whether a write happened is compared, not how many, since a change of mode may take
        // more than one.
        QCOMPARE(rig.instrument->inputWrites > 0, written);
        const ChannelDescriptor channel = rig.engineChannel(kVoltage);
        QCOMPARE(static_cast<int>(channel.input), kind);
        // The limit of 10.0 stays even when the input becomes IEPE or bridge; only the row that
        // names another range changes it.
        QCOMPARE(channel.voltageLimit, std::optional<double>(limit));
        // The held view and the write go together: no write keeps the view, a write drops it. A
        // new range in the same mode drops it as well.
        QCOMPARE(rig.controller().savedCalibrationView().has_value(), !written);
        // Index 3 returns false but is no operation error, so the log must stay empty in that row
        // too.
        QVERIFY(rig.operationErrors().isEmpty());
    }

    // Only a real change of bridge type moves the selection and re-applies
    // the curve stored for the new type.
    void setBridgeType() {
        PrivateHome home;
        InstrumentRig rig(deviceChannels());
        ChannelDescriptor half = forceBridge();
        half.bridgeType = tovrin::BridgeType::half;
        // Curves are stored for both bridge types. That no points appear after the first call is
        // then due to the unchanged type and not to a missing file.
        writeCalibrationFile(calibrationFilePath(half), loadingFile(half, QString()));
        writeCalibrationFile(calibrationFilePath(forceBridge()), loadingFile(forceBridge(), QString()));
        rig.controller().selectChannel(kVoltage);

        // The bridge is already full, so the call succeeds, but the selection stays on the voltage
        // input and the stored curve is not loaded.
        QVERIFY(rig.controller().setBridgeType(kBridge, tovrin::BridgeType::full));
        QCOMPARE(rig.controller().selectedChannelId(), kVoltage);
        QVERIFY(rig.engineChannel(kBridge).scale.points.empty());

        // A real change: the selection moves from the voltage input to the bridge, and the
        // half-bridge file supplies the two points.
        QVERIFY(rig.controller().setBridgeType(kBridge, tovrin::BridgeType::half));
        QCOMPARE(rig.controller().selectedChannelId(), kBridge);
        QCOMPARE(rig.engineChannel(kBridge).bridgeType, tovrin::BridgeType::half);
        QCOMPARE(rig.engineChannel(kBridge).scale.points, (CalibrationPoints{{0.0, 0.0}, {100000.0, 1.2344}}));
        QVERIFY(rig.controller().savedCalibrationView()->canEnable);
    }

    void setExcitationVoltage() {
        PrivateHome home;
        InstrumentRig rig(deviceChannels());
        rig.instrument->inputWrites = 0;
        QVERIFY(rig.controller().setExcitationVoltage(kBridge, 5.0));
        QCOMPARE(rig.engineChannel(kBridge).bridgeExcitationVolts, std::optional<double>(5.0));
        // One change of excitation is exactly one write to the instrument.
        QCOMPARE(rig.instrument->inputWrites, 1);
        // A failed change shows the channels as the device has them now.
        QSignalSpy changed(&rig.controller(), &tovrin::desktop::Controller::channelsChanged);
        QVERIFY(!rig.controller().setExcitationVoltage(kBridge, 12.0));
        QCOMPARE(rig.operationErrors(), QStringList{QStringLiteral("此通道不支持所选激励电压")});
        QCOMPARE(changed.count(), 1);
    }

    // "displacement" switches a direct-voltage input to the displacement
    // sensor with its own nameplate; other categories only name the quantity.
    void setSensorType_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("direct");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<std::string>("unit");
        QTest::addColumn<bool>("defaultUnit");

        // The third column is the stored direct-voltage flag. Displacement stores false and
        // voltage stores true, while force leaves the setting unwritten, which the empty QVariant
        // stands for.
        QTest::newRow("displacement") << "displacement" << false << QVariant(false) << std::string("mm") << false;
        QTest::newRow("force") << "force" << true << QVariant() << std::string("V") << true;
        QTest::newRow("voltage again") << "voltage" << true << QVariant(true) << std::string("V") << false;
    }

    void setSensorType() {
        QFETCH(QString, type);
        QFETCH(bool, direct);
        QFETCH(QVariant, stored);
        QFETCH(std::string, unit);
        QFETCH(bool, defaultUnit);

        PrivateHome home;
        InstrumentRig rig(deviceChannels());
        // A changed copy, used only to reach the nameplate file of the displacement sensor. The
        // engine's channel stays a direct-voltage input until the call below.
        ChannelDescriptor displacement = rig.engineChannel(kVoltage);
        displacement.directVoltage = false;
        writeNameplate(displacement, tovrin::VoltageNameplate{100.0, 0.0, 17, 20.0});
        rig.controller().selectChannel(kVoltage);
        rig.messages->clear();

        QVERIFY(rig.controller().setSensorType(type));
        const ChannelDescriptor channel = rig.engineChannel(kVoltage);
        QCOMPARE(channel.directVoltage, direct);
        QCOMPARE(channel.sensor.unit, unit);
        // A key that was never written reads as an invalid QVariant and so equals the empty value
        // of the force row.
        QCOMPARE(applicationSettings().value(channelSettingsKey(kDirectVoltageSensorsGroup, kVoltage)), stored);
        // The quantity is read from the controller's own list, not from the engine channel above.
        // Both the pointer and the optional have to be checked before they are used.
        const ChannelDescriptor* listed = rig.controller().selectedChannel();
        QVERIFY(listed && listed->physicalQuantity);
        QCOMPARE(QString::fromStdString(listed->physicalQuantity->category), type);
        QCOMPARE(listed->physicalQuantity->useDefaultUnit, defaultUnit);
        QVERIFY(rig.messageTexts().isEmpty());
    }

    void setSensorTypeRefusals_data() {
        QTest::addColumn<std::string>("selected");
        // This input has the kind voltage like the one that setSensorType accepts, so the refusal
        // has to come from its measurement type.
        QTest::newRow("TTL input") << kTtl;
        QTest::newRow("calculated channel") << kCompanion;
    }

    void setSensorTypeRefusals() {
        QFETCH(std::string, selected);
        PrivateHome home;
        InstrumentRig rig(deviceChannels());
        rig.controller().selectChannel(selected);
        rig.messages->clear();
        QVERIFY(!rig.controller().setSensorType(QStringLiteral("displacement")));
        QCOMPARE(rig.messageTexts(), QStringList{QStringLiteral("请先停止采集和记录")});
    }
};

// With Qt Gui linked in, this macro creates a GUI application, so a machine without a display then
// needs a Qt platform such as offscreen.
QTEST_MAIN(InputConfigurationTest)
#include "test_input_configuration.moc"
