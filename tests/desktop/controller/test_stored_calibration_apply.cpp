// Re-applying a bridge channel's stored curve: quietly when channels are
// rebuilt, where a refusal is only a message and no stored flag changes, or
// forced by the user, where the curve is switched on where it is stored and
// a refusal is an operation error.
#include "desktop/controller/calibration_file_names.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/stored_calibration_document.h"
#include "instrument_rig.h"
#include "stored_calibration_fixtures.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace testsupport;
using tovrin::CalibrationPoints;
using tovrin::ChannelDescriptor;
using tovrin::desktop::calibrationFilePath;
using tovrin::desktop::StoredCalibrationProbe;

namespace {

// What lies in the archive before the controller runs. With none the test writes no file at all;
// matching is an enabled curve for the rig's own bridge channel.
enum class StoredFile { none, matching, disabled, otherSensor };

// For none the result is an empty object, which refusals() never writes: an absent file and a file
// with an empty document are different cases. The matching kind is handled by the default branch.
QJsonObject storedFile(StoredFile kind) {
    switch (kind) {
    case StoredFile::none: return {};
    case StoredFile::otherSensor: {
        ChannelDescriptor other = forceBridge();
        // Only the serial differs from the channel in the rig, so the refusal comes from the
        // sensor binding and not from the curve or the electrical settings.
        other.sensor.serial = "SN-8";
        return loadingFile(other, QString());
    }
    case StoredFile::disabled: {
        QJsonObject document = loadingFile(forceBridge(), QString());
        // QJsonObject::insert replaces an existing value, so the document stays the matching one
        // except for its flag.
        document.insert(QStringLiteral("enabled"), false);
        return document;
    }
    default: return loadingFile(forceBridge(), QString());
    }
}

// A missing file reads as an empty array. In the rows without a file, comparing before and after
// thus also shows that no content was written, though a newly created empty file would compare
// equal.
QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

const QString kNoArchiveCurve = QStringLiteral("本机没有可读取的多点标定档案");
const QString kOtherSensor = QStringLiteral("点表已读取；传感器、单位、增益或接线条件不匹配，暂不能启用。");

} // namespace

Q_DECLARE_METATYPE(StoredFile)

class StoredCalibrationApplyTest : public QObject {
    Q_OBJECT

private slots:
    // A quiet call says nothing when there is no curve or it is switched off, and gives one
    // message when the curve belongs to another sensor. A forced call reports the same text twice,
    // as message and as operation error. Disabled and forced is absent here because that
    // combination succeeds; appliesTheCurve() covers it.
    void refusals_data() {
        QTest::addColumn<StoredFile>("file");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("operationErrors");

        QTest::newRow("no file, quiet") << StoredFile::none << false << QStringList() << QStringList();
        QTest::newRow("disabled file, quiet") << StoredFile::disabled << false << QStringList() << QStringList();
        QTest::newRow("other sensor, quiet") << StoredFile::otherSensor << false << QStringList{kOtherSensor}
                                             << QStringList();
        QTest::newRow("no file, forced") << StoredFile::none << true << QStringList{kNoArchiveCurve}
                                         << QStringList{kNoArchiveCurve};
        QTest::newRow("other sensor, forced") << StoredFile::otherSensor << true << QStringList{kOtherSensor}
                                              << QStringList{kOtherSensor};
    }

    // A refusal leaves the scale, the stored file and the held view alone.
    void refusals() {
        QFETCH(StoredFile, file);
        QFETCH(bool, force);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, operationErrors);

        // The private home is constructed before the calibration path is computed and the file
        // written, and as the first local it is destroyed last, after the rig. Keep it first when
        // adding set-up steps.
        PrivateHome home;
        const ChannelDescriptor channel = forceBridge();
        const QString path = calibrationFilePath(channel);
        if (file != StoredFile::none) {
            tovrin::desktop::writeCalibrationFile(path, storedFile(file));
        }
        InstrumentRig rig({channel});
        // Building the rig with a file already in place may itself report something. Clearing the
        // list leaves only the messages of the call under test.
        rig.messages->clear();
        // The bytes are taken after the rig is built, so the later comparison covers the explicit
        // call alone.
        const QByteArray before = fileBytes(path);
        tovrin::desktop::SavedCalibrationView held;
        // The text is a marker that evaluation would not produce. If a refused call replaced the
        // held view, the marker would be gone at the last check.
        held.message = QStringLiteral("held");
        StoredCalibrationProbe::setSavedCalibrationView(rig.controller(), held);

        QVERIFY(!StoredCalibrationProbe::applyStoredCalibration(rig.controller(), force));
        QCOMPARE(rig.messageTexts(), messages);
        QCOMPARE(rig.operationErrors(), operationErrors);
        // The revision identifies the curve in use, so an unchanged revision in the engine shows
        // that the refused curve did not reach the measuring side.
        QCOMPARE(rig.engineChannel(channel.id).scale.revision, channel.scale.revision);
        QCOMPARE(fileBytes(path), before);
        QCOMPARE(rig.controller().savedCalibrationView()->message, QStringLiteral("held"));
    }

    // The quiet re-application applies an enabled curve without touching its
    // file; the forced one switches a disabled curve on in its file.
    void appliesTheCurve_data() {
        QTest::addColumn<StoredFile>("file");
        QTest::addColumn<bool>("force");
        QTest::newRow("enabled, quiet") << StoredFile::matching << false;
        QTest::newRow("disabled, forced") << StoredFile::disabled << true;
    }

    void appliesTheCurve() {
        QFETCH(StoredFile, file);
        QFETCH(bool, force);

        PrivateHome home;
        const ChannelDescriptor channel = forceBridge();
        const QString path = calibrationFilePath(channel);
        tovrin::desktop::writeCalibrationFile(path, storedFile(file));
        // Unlike in refusals(), the bytes are read before the rig exists. The quiet row therefore
        // also shows that building the controller leaves the file alone.
        const QByteArray before = fileBytes(path);
        InstrumentRig rig({channel});

        QVERIFY(StoredCalibrationProbe::applyStoredCalibration(rig.controller(), force));
        const ChannelDescriptor applied = rig.engineChannel(channel.id);
        // The file's points arrive unscaled: a raw code of 100000 stands for a load of 1.2344 N.
        // Since voltageInput is false, the curve's input is raw codes and not microvolts.
        QCOMPARE(applied.scale.points, (CalibrationPoints{{0.0, 0.0}, {100000.0, 1.2344}}));
        QCOMPARE(applied.scale.revision, kLoadingRevision.toStdString());
        QVERIFY(!applied.scale.voltageInput);
        QCOMPARE(applied.sensor.unit, std::string("N"));
        QVERIFY(rig.controller().savedCalibrationView()->canEnable);
        const QJsonObject stored = tovrin::desktop::readCalibrationDocument(
            path, tovrin::desktop::CalibrationFileKind::localArchive);
        // Both rows end with the flag true, for different reasons: the quiet row started that way,
        // while the forced row started at false and had it rewritten. Only the quiet row can
        // demand identical bytes.
        QVERIFY(stored.value(QStringLiteral("enabled")).toBool());
        if (!force) {
            QCOMPARE(fileBytes(path), before);
        }
        QVERIFY(rig.operationErrors().isEmpty());
    }

    // On an instrument that keeps the curve itself, the forced enable sets
    // the record's flag in the instrument and leaves the archive alone; the
    // quiet one leaves a disabled record disabled.
    void forcedEnableSavesTheInstrumentRecord() {
        PrivateHome home;
        const ChannelDescriptor channel = forceBridge();
        // The voltage companion has to be in the channel list, because a voltage-loading curve is
        // refused without the electrical data it carries.
        InstrumentRig rig({channel, voltageCompanion(channel)});
        rig.instrument->portableSupported = true;
        rig.instrument->record = voltageLoadingRecord();
        // Zero in conditionsBound makes the record read back as a document with enabled false,
        // which is the disabled state this test starts from.
        rig.instrument->record->conditionsBound = 0;
        StoredCalibrationProbe::setRealDevices(rig.controller(), QStringLiteral("adc24"));
        StoredCalibrationProbe::setSelected(rig.controller(), channel.id);

        // The quiet call has to come first. The forced one sets the flag in the fake instrument's
        // record, after which a quiet call would meet an enabled curve and the refusal could no
        // longer be seen.
        QVERIFY(!StoredCalibrationProbe::applyStoredCalibration(rig.controller(), false));
        QCOMPARE(rig.instrument->recordSaves, 0);

        QVERIFY(StoredCalibrationProbe::applyStoredCalibration(rig.controller(), true));
        QCOMPARE(rig.instrument->recordSaves, 1);
        // QCOMPARE wants both sides of one type, hence the explicit uint8_t instead of a plain 1.
        QCOMPARE(rig.instrument->record->conditionsBound, std::uint8_t{1});
        QVERIFY(rig.engineChannel(channel.id).scale.voltageInput);
        // Even the folder must be absent, which is stricter than looking for one file: it rules
        // out an archive copy under another name too.
        QVERIFY(!QDir(tovrin::desktop::calibrationFolder()).exists());
        // Once the instrument supplies a record, its old point table is not consulted, so the read
        // count stays at zero.
        QCOMPARE(rig.instrument->tableReads, 0);
    }

    // An instrument's old point table that no local file confirms is shown,
    // never written, and the curve cannot be enabled.
    void oldPointTableIsOnlyRead() {
        PrivateHome home;
        const ChannelDescriptor channel = forceBridge({10, 1});
        InstrumentRig rig({channel});
        // Only the old table is filled here. No record is assigned and no archive file is written,
        // so nothing on this computer can confirm the table's unit or sensor.
        rig.instrument->table = pointTable();
        StoredCalibrationProbe::setRealDevices(rig.controller(), QStringLiteral("adc24"));
        StoredCalibrationProbe::setSelected(rig.controller(), channel.id);
        rig.messages->clear();

        QVERIFY(!StoredCalibrationProbe::applyStoredCalibration(rig.controller(), true));
        // One read is enough for the whole forced call, and zero writes shows that force does not
        // extend to the instrument's table.
        QCOMPARE(rig.instrument->tableReads, 1);
        QCOMPARE(rig.instrument->tableWrites, 0);
        QCOMPARE(rig.messageTexts().size(), 1);
        // Only the start of the text is compared; the full wording is pinned in the evaluation
        // test.
        QVERIFY(rig.messageTexts().front().startsWith(QStringLiteral("采集器中的旧原始码点表已读出")));
    }

    // With real instruments the archive's copy of the instrument's curve is
    // the stored document when the device keeps no record of its own.
    void storedDocumentSources() {
        PrivateHome home;
        const ChannelDescriptor channel = forceBridge();
        InstrumentFake device({channel});
        tovrin::desktop::writeCalibrationFile(calibrationFilePath(channel), loadingFile(channel, QString()));
        // With real devices but no voltage copy on disk, the search falls back to the ordinary
        // calibration file, recognisable by format 1.
        QCOMPARE(tovrin::desktop::readStoredCalibrationDocument(&channel, true, &device).value("format").toInt(), 1);

        const QJsonObject copy = tovrin::desktop::voltageLoadingDocument(channel, voltageLoadingRecord());
        // The copy has its own path beside the ordinary file, so both exist from here on. The next
        // two checks differ only in the real-devices argument: true picks the copy, false still
        // returns the format 1 file.
        tovrin::desktop::writeCalibrationFile(tovrin::desktop::deviceVoltageCopyFilePath(channel), copy);
        QCOMPARE(tovrin::desktop::readStoredCalibrationDocument(&channel, true, &device), copy);
        QCOMPARE(tovrin::desktop::readStoredCalibrationDocument(&channel, false, &device).value("format").toInt(), 1);

        // An instrument that can keep records becomes the sole source. It holds none yet, so the
        // result is empty although both files are still on disk; an old copy cannot stand in for a
        // record the instrument lacks.
        device.portableSupported = true;
        QVERIFY(tovrin::desktop::readStoredCalibrationDocument(&channel, true, &device).isEmpty());
        device.record = voltageLoadingRecord();
        device.record->conditionsBound = 0;
        const QJsonObject fromDevice = tovrin::desktop::readStoredCalibrationDocument(&channel, true, &device);
        QCOMPARE(fromDevice.value("format").toInt(), 2);
        // The fallback is true on purpose: a document without the enabled key would then fail the
        // check instead of passing as disabled.
        QCOMPARE(fromDevice.value("enabled").toBool(true), false);
        QCOMPARE(fromDevice.value("binding").toObject().value("electricalRevision").toString(),
                 QStringLiteral("firmware-electrical-v1/7"));

        ChannelDescriptor calculated = channel;
        // The device record and both files are still present, so the empty results come from the
        // channel argument alone: a calculated channel has no stored curve, and a null channel is
        // accepted as none selected.
        calculated.calculated = true;
        QVERIFY(tovrin::desktop::readStoredCalibrationDocument(&calculated, true, &device).isEmpty());
        QVERIFY(tovrin::desktop::readStoredCalibrationDocument(nullptr, true, &device).isEmpty());
    }
};

QTEST_MAIN(StoredCalibrationApplyTest)
#include "test_stored_calibration_apply.moc"
