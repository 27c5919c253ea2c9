// What a rebuilt voltage-type input takes back from the archive: the sensor
// type chosen for it, the nameplate scale and then an enabled curve that
// replaces it; and the nameplate of a simulated bridge sensor.
#include "desktop/controller/calibration_documents.h"
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/calibration_nameplate.h"
#include "desktop/controller/settings_keys.h"
#include "desktop/controller/voltage_input_calibration.h"
#include "archive_channels.h"
#include "instrument_rig.h"

#include <QFile>
#include <QtTest>

#include <optional>

using namespace testsupport;
using tovrin::CalibrationPoints;
using tovrin::ChannelDescriptor;
using tovrin::InputKind;
using tovrin::desktop::calibrationFilePath;
using tovrin::desktop::nameplateFilePath;
using tovrin::desktop::SavedCalibrationView;
using tovrin::desktop::StoredCalibrationProbe;
using tovrin::desktop::VoltageInputCurve;
using tovrin::desktop::voltageInputCalibrationDocument;
using tovrin::desktop::writeCalibrationFile;

namespace {

// Written by curveOf and compared after a restore, where it tells that the curve, not the
// nameplate, supplied the scale.
const std::string kDirectRevision = "direct-voltage/2026-03-01T08:00:00.000Z";

// The limit is the input range in volts. It is a parameter because a curve saved at 10 V must not
// be found at 5 V.
ChannelDescriptor directVoltageInput(double limit = 10.0) {
    ChannelDescriptor channel = voltageInput(InputKind::voltage, limit, true);
    channel.measurementType = tovrin::ChannelMeasurementTypes{tovrin::MeasurementType::voltage,
                                                              {tovrin::MeasurementType::voltage}};
    return channel;
}

ChannelDescriptor iepeInput() {
    return voltageInput(InputKind::iepe, 10.0);
}

// A curve of the channel as the calibration save writes it.
QJsonObject curveOf(const ChannelDescriptor& channel, bool enabled = true) {
    // The input kind picks the curve. IEPE gets 0.1 to 1.0 and 0.2 to 2.0, a slope of 10, with
    // reference frequency, unit code and range; a direct voltage gets 0 to 0 and 5 to 10 V, a
    // slope of 2, and leaves those three fields at their defaults.
    VoltageInputCurve curve;
    curve.enabled = enabled;
    if (channel.input == InputKind::iepe) {
        curve.unit = QStringLiteral("m/s²");
        curve.points = {{0.1, 1.0}, {0.2, 2.0}};
        curve.revision = QStringLiteral("iepe-ac-rms/2026-03-01T08:00:00.000Z");
        curve.referenceFrequencyHz = 159.2;
        curve.unitCode = 7;
        curve.range = 50.0;
    } else {
        curve.unit = QStringLiteral("V");
        curve.points = {{0.0, 0.0}, {5.0, 10.0}};
        curve.revision = QString::fromStdString(kDirectRevision);
    }
    // Built by the application's own document function, so the rows start from a valid document
    // and spoil one thing at a time.
    return voltageInputCalibrationDocument(channel, curve);
}

// Keeps the channel and its document in one test column, since a document is judged against the
// channel it is read for.
struct CurveCase {
    ChannelDescriptor channel;
    QJsonObject document;
};

CurveCase withChange(ChannelDescriptor channel, const std::function<void(QJsonObject&)>& change) {
    // The document is made from the channel before the channel is moved into the result.
    QJsonObject document = curveOf(channel);
    change(document);
    return {std::move(channel), document};
}

// 1 V per V, 0 to 10 V.
tovrin::VoltageNameplate voltNameplate() {
    return tovrin::VoltageNameplate{1000.0, 0.0, 41, 10.0};
}

using OptionalSerial = std::optional<std::uint32_t>;

// Appears in two roles: as the exception text when a document is read directly, and as the
// controller's message when a restore meets such a document.
const QString kMismatch = QStringLiteral("标定档与当前传感器或输入条件不匹配");

} // namespace

// Needs the complete type and global scope, therefore it follows the unnamed namespace. QFETCH
// also requires the type to be default constructible and copyable.
Q_DECLARE_METATYPE(CurveCase)

class VoltageInputRestoreTest : public QObject {
    Q_OBJECT

private slots:
    // A document has three outcomes: a view with a message, no view without an error, or an
    // exception. Rows with an error text expect no view.
    void readsCurveDocuments_data() {
        QTest::addColumn<CurveCase>("input");
        QTest::addColumn<bool>("onlyIfEnabled");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("hasView");
        QTest::addColumn<QString>("message");

        const auto same = [](QJsonObject&) {};
        QTest::newRow("direct voltage") << withChange(directVoltageInput(), same) << true << "" << true
                                        << "已读取本机电压输入标定";
        QTest::newRow("IEPE") << withChange(iepeInput(), same) << true << "" << true
                              << "已读取 IEPE 多点标定 · 参考频率 159.2 Hz";
        // The same disabled document is read twice. With onlyIfEnabled it is passed over silently,
        // and in the next row, without it, it gives a normal view.
        QTest::newRow("disabled, only if enabled")
            << CurveCase{directVoltageInput(), curveOf(directVoltageInput(), false)} << true << "" << false << "";
        QTest::newRow("disabled, for the panel")
            << CurveCase{directVoltageInput(), curveOf(directVoltageInput(), false)} << false << "" << true
            << "已读取本机电压输入标定";
        // An empty object counts as nothing saved and not as a damaged document, so there is
        // neither a view nor an error, even without onlyIfEnabled.
        QTest::newRow("empty document") << CurveCase{directVoltageInput(), QJsonObject()} << false << "" << false
                                        << "";
        // Units are compared as text: "m/s2" is refused although the curve was saved with "m/s²".
        QTest::newRow("unit m/s2") << withChange(iepeInput(), [](QJsonObject& d) { d.insert("unit", "m/s2"); })
                                   << true << kMismatch << false << "";
        // The binding must match as a whole, so one key too many is a mismatch. toObject returns a
        // copy, which has to be inserted again for the change to count.
        QTest::newRow("binding with an extra key") << withChange(directVoltageInput(), [](QJsonObject& d) {
            QJsonObject binding = d.value("binding").toObject();
            binding.insert("bridgeType", 1);
            d.insert("binding", binding);
        }) << true << kMismatch << false << "";
        QTest::newRow("displacement method on a direct-voltage input")
            << withChange(directVoltageInput(), [](QJsonObject& d) { d.insert("method", "lvdt-voltage"); }) << true
            << kMismatch << false << "";
        QTest::newRow("format 2") << withChange(directVoltageInput(), [](QJsonObject& d) { d.insert("format", 2); })
                                  << true << kMismatch << false << "";
        QTest::newRow("empty revision")
            << withChange(directVoltageInput(), [](QJsonObject& d) { d.insert("revision", ""); }) << true << kMismatch
            << false << "";
        // The rest of the document fits the channel, so the frequency check answers with its own
        // text: 0.5 Hz is below the minimum of 1 Hz.
        QTest::newRow("IEPE at 0.5 Hz")
            << withChange(iepeInput(), [](QJsonObject& d) { d.insert("referenceFrequencyHz", 0.5); }) << true
            << "参考频率须至少为 1 Hz，且低于采样率的一半。" << false << "";
        // Only the raw values are bound by the input range: 10.0001 V lies just above 10 V and is
        // refused, while the value 20.0 beside it is no matter.
        QTest::newRow("10.0001 V on the 10 V range") << withChange(directVoltageInput(), [](QJsonObject& d) {
            d.insert("points", QJsonArray{QJsonObject{{"raw", 0.0}, {"value", 0.0}},
                                          QJsonObject{{"raw", 10.0001}, {"value", 20.0}}});
        }) << true << "标定点必须在已校准的电压输入量程内" << false << "";
        // The revision is cleared before the document is made, so document and channel still
        // agree. The refusal is therefore the one about the calibrated range and not kMismatch.
        ChannelDescriptor uncalibrated = directVoltageInput();
        uncalibrated.inputCalibrationRevision.clear();
        QTest::newRow("input calibration revision empty")
            << withChange(uncalibrated, same) << true << "标定点必须在已校准的电压输入量程内" << false << "";
    }

    void readsCurveDocuments() {
        QFETCH(CurveCase, input);
        QFETCH(bool, onlyIfEnabled);
        QFETCH(QString, error);
        QFETCH(bool, hasView);
        QFETCH(QString, message);

        // Starts empty and stays so when the call throws, which is why the rows with an error
        // expect hasView to be false.
        std::optional<SavedCalibrationView> view;
        QString thrown;
        try {
            view = tovrin::desktop::voltageInputCalibrationView(input.channel, input.document, onlyIfEnabled);
        } catch (const std::exception& failure) {
            thrown = QString::fromUtf8(failure.what());
        }
        // Compared first, so that an unexpected exception shows its text in the failure instead of
        // just a missing view.
        QCOMPARE(thrown, error);
        QCOMPARE(view.has_value(), hasView);
        if (view) {
            QCOMPARE(view->message, message);
            // Holds for the disabled curve as well: a view of it can be switched on.
            QVERIFY(view->canEnable);
            QVERIFY(!view->voltageInput);
            QCOMPARE(view->unit, input.document.value("unit").toString());
        }
    }

    // The scale of an IEPE view fits the points at the reference frequency
    // and keeps the curve's range.
    void iepeViewGivesItsScale() {
        const ChannelDescriptor channel = iepeInput();
        const std::optional<SavedCalibrationView> view =
            tovrin::desktop::voltageInputCalibrationView(channel, curveOf(channel), true);
        QVERIFY(view);
        QCOMPARE(view->referenceFrequencyHz, std::optional<double>(159.2));
        QCOMPARE(view->range, std::optional<double>(50.0));
        const tovrin::ChannelScale scale = tovrin::desktop::voltageInputScaleFromView(channel, *view);
        QCOMPARE(scale.referenceFrequencyHz, std::optional<double>(159.2));
        QCOMPARE(scale.outputRange, std::optional<double>(50.0));
        // Both points lie on one line through zero, 1.0 / 0.1 = 2.0 / 0.2 = 10, so the factor is
        // 10 output units per volt.
        QCOMPARE(scale.factor, 10.0);
    }

    // The revision column names the winner: the nameplate constant when the nameplate scale stays
    // in force, the curve's own revision when the curve has replaced it.
    void restoresNameplateThenCurve_data() {
        QTest::addColumn<bool>("nameplate");
        QTest::addColumn<int>("curve"); // 0 none, 1 enabled, 2 disabled, 3 refused
        QTest::addColumn<double>("rangeNow");
        QTest::addColumn<QString>("revision");
        QTest::addColumn<QStringList>("messages");

        const QString nameplate = QString::fromLatin1(tovrin::kScaleVoltageNameplate);
        const QString curve = QString::fromStdString(kDirectRevision);
        QTest::newRow("nameplate only") << true << 0 << 10.0 << nameplate << QStringList();
        QTest::newRow("disabled curve keeps the nameplate") << true << 2 << 10.0 << nameplate << QStringList();
        QTest::newRow("enabled curve replaces the nameplate") << true << 1 << 10.0 << curve << QStringList();
        QTest::newRow("no nameplate file, straight to the curve") << false << 1 << 10.0 << curve << QStringList();
        // The curve's file name depends on the input range. At 5 V another name is looked up and
        // nothing is found, so there is no message, unlike the refused curve in the next row.
        QTest::newRow("5 V range does not see the 10 V curve") << true << 1 << 5.0 << nameplate << QStringList();
        QTest::newRow("refused curve keeps the nameplate") << true << 3 << 10.0 << nameplate << QStringList{kMismatch};
    }

    void restoresNameplateThenCurve() {
        QFETCH(bool, nameplate);
        QFETCH(int, curve);
        QFETCH(double, rangeNow);
        QFETCH(QString, revision);
        QFETCH(QStringList, messages);

        PrivateHome home;
        // The curve is saved for the 10 V input while the restore runs on the input as it is now.
        // In all rows but the 5 V one the two are the same.
        const ChannelDescriptor at10 = directVoltageInput(10.0);
        const ChannelDescriptor now = directVoltageInput(rangeNow);
        if (nameplate) {
            // The nameplate file's name does not depend on the range.
            writeCalibrationFile(nameplateFilePath(now), tovrin::desktop::voltageNameplateJson(voltNameplate()));
        }
        if (curve != 0) {
            // Codes 1 and 3 give an enabled curve, 2 a disabled one. Code 3 then gets a unit that
            // does not belong to a voltage input, so it is found but refused.
            QJsonObject document = curveOf(at10, curve != 2);
            if (curve == 3) {
                document.insert("unit", "m/s2");
            }
            writeCalibrationFile(calibrationFilePath(at10), document);
        }
        InstrumentRig rig({now});
        // Drops what was said while the rig was being built, so that the comparison below sees the
        // messages of the restore alone.
        rig.messages->clear();
        StoredCalibrationProbe::restoreVoltageSensorNameplate(rig.controller(), rig.engineChannel(now.id));

        QCOMPARE(rig.messageTexts(), messages);
        const ChannelDescriptor restored = rig.engineChannel(now.id);
        QCOMPARE(QString::fromStdString(restored.scale.revision), revision);
        // Points and unit are checked when the curve won, otherwise the nameplate's sensitivity of
        // 1000, which shows that a refused, disabled or unseen curve left it untouched.
        if (revision == QString::fromStdString(kDirectRevision)) {
            QCOMPARE(restored.scale.points, (CalibrationPoints{{0.0, 0.0}, {5.0, 10.0}}));
            QCOMPARE(restored.sensor.unit, std::string("V"));
        } else {
            QCOMPARE(restored.sensor.voltageNameplate->sensitivity, 1000.0);
        }
    }

    // An unreadable nameplate is reported and the curve still applies.
    void unreadableNameplateStillRestoresTheCurve() {
        PrivateHome home;
        const ChannelDescriptor channel = directVoltageInput();
        writeCalibrationFile(calibrationFilePath(channel), curveOf(channel));
        // Puts a file at the nameplate path first; the plain QFile below then replaces its
        // content, as the document function takes nothing but JSON objects.
        writeCalibrationFile(nameplateFilePath(channel), QJsonObject());
        QFile oversized(nameplateFilePath(channel));
        QVERIFY(oversized.open(QIODevice::WriteOnly));
        // 65537 bytes, one more than 64 KiB, and blanks alone are no JSON document either.
        oversized.write(QByteArray(65537, ' '));
        // Closing flushes the bytes to disk before the restore reads the file.
        oversized.close();
        InstrumentRig rig({channel});
        rig.messages->clear();
        StoredCalibrationProbe::restoreVoltageSensorNameplate(rig.controller(), channel);

        QCOMPARE(rig.messageTexts(), QStringList{QStringLiteral("无法读取电压传感器铭牌参数")});
        // The failed nameplate costs one message and no more: the scale carries the curve's
        // revision.
        QCOMPARE(rig.engineChannel(channel.id).scale.revision, kDirectRevision);
    }

    // The sensor type stored for the input is restored before the nameplate
    // is looked up, so the displacement nameplate is the one read.
    void storedSensorTypeComesFirst() {
        PrivateHome home;
        const ChannelDescriptor channel = directVoltageInput();
        ChannelDescriptor displacement = channel;
        // The copy differs from the channel in this flag alone, and that is enough to give it
        // another nameplate file.
        displacement.directVoltage = false;
        // Both nameplates are on disk, with sensitivities 1000 and 100, so the value found after
        // the restore tells which file was read.
        writeCalibrationFile(nameplateFilePath(channel), tovrin::desktop::voltageNameplateJson(voltNameplate()));
        writeCalibrationFile(nameplateFilePath(displacement),
                             tovrin::desktop::voltageNameplateJson(tovrin::VoltageNameplate{100.0, 0.0, 17, 20.0}));
        QVERIFY(nameplateFilePath(displacement).endsWith(QStringLiteral(".lvdt-nameplate.json")));
        // Stores false for an input that the rig reports as direct voltage. If the nameplate were
        // looked up before this setting is applied, the 1000 of the other file would win.
        tovrin::desktop::applicationSettings().setValue(
            tovrin::desktop::channelSettingsKey(tovrin::desktop::kDirectVoltageSensorsGroup, channel.id), false);

        InstrumentRig rig({channel});
        StoredCalibrationProbe::restoreVoltageSensorNameplate(rig.controller(), channel);
        const ChannelDescriptor restored = rig.engineChannel(channel.id);
        QVERIFY(!restored.directVoltage);
        QCOMPARE(restored.sensor.unit, std::string("mm"));
        QCOMPARE(restored.sensor.voltageNameplate->sensitivity, 100.0);
    }

    // An expected 0 and an empty optional differ: "unknown" is passed on as serial 0, while text
    // that is no 32-bit decimal number passes no serial at all. 4294967296 is 2^32, one above the
    // largest value that fits.
    void restoresSimulatedBridgeNameplate_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<OptionalSerial>("expected");
        QTest::newRow("decimal") << "4711" << OptionalSerial(4711);
        QTest::newRow("unknown") << "unknown" << OptionalSerial(0);
        QTest::newRow("12a") << "12a" << OptionalSerial();
        QTest::newRow("beyond 32 bits") << "4294967296" << OptionalSerial();
        QTest::newRow("empty") << "" << OptionalSerial();
    }

    // The serial decides just what is passed along with the settings. In every row, also with an
    // unusable serial, the bridge settings are written once and in full.
    void restoresSimulatedBridgeNameplate() {
        QFETCH(QString, serial);
        QFETCH(OptionalSerial, expected);

        PrivateHome home;
        const ChannelDescriptor channel = bridgeChannel();
        InstrumentRig rig({channel});
        writeCalibrationFile(calibrationFilePath(channel, tovrin::desktop::kSimulatedBridgeNameplateSuffix),
                             tovrin::desktop::simulatedBridgeNameplateJson(tovrin::VoltageNameplate{2.5, 0.0, 4, 500.0},
                                                                           serial.toStdString()));
        // Building the rig may write inputs too; the count starts from zero here so that the 1
        // below belongs to the restore.
        rig.instrument->inputWrites = 0;
        StoredCalibrationProbe::restoreSimulatedBridgeNameplate(rig.controller(), channel);

        QCOMPARE(rig.instrument->inputWrites, 1);
        QCOMPARE(rig.instrument->lastSensorSerial, expected);
        // The nameplate {2.5, 0.0, 4, 500.0} arrives as sensitivity 2.5 mV/V, unit code 4 and
        // range 500; its zero has no counterpart among the values checked here.
        const tovrin::BridgeSettings settings = *rig.engineChannel(channel.id).sensor.bridgeSettings;
        QCOMPARE(settings.unitCode, std::uint8_t{4});
        QCOMPARE(settings.sensitivityMvPerV, 2.5);
        QCOMPARE(settings.range, 500.0);
        QVERIFY(settings.valid);
    }

    // No file: nothing is written; an unreadable one is a message.
    void simulatedBridgeNameplateFailures() {
        PrivateHome home;
        const ChannelDescriptor channel = bridgeChannel();
        InstrumentRig rig({channel});
        rig.instrument->inputWrites = 0;
        rig.messages->clear();
        StoredCalibrationProbe::restoreSimulatedBridgeNameplate(rig.controller(), channel);
        QCOMPARE(rig.instrument->inputWrites, 0);
        QVERIFY(rig.messageTexts().isEmpty());

        // Valid JSON with wrong content: the sensitivity is text instead of a number, and unit and
        // range are absent. It is refused as a whole, with a message and no partial write.
        writeCalibrationFile(calibrationFilePath(channel, tovrin::desktop::kSimulatedBridgeNameplateSuffix),
                             QJsonObject{{"sensitivity", "2.5"}, {"zeroVolts", 0.0}});
        StoredCalibrationProbe::restoreSimulatedBridgeNameplate(rig.controller(), channel);
        QCOMPARE(rig.instrument->inputWrites, 0);
        QCOMPARE(rig.messageTexts(), QStringList{QStringLiteral("无效的电压传感器铭牌参数")});
    }
};

QTEST_MAIN(VoltageInputRestoreTest)
#include "test_voltage_input_restore.moc"
