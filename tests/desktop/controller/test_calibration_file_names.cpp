// Every file of the calibration archive is found again only under exactly the
// name it was written with: the identity key, the kind of file and, for
// voltage-type inputs, the range.
#include "archive_channels.h"
#include "desktop/controller/calibration_file_names.h"
#include "private_storage.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace tovrin;
using namespace tovrin::desktop;
using testsupport::bridgeChannel;
using testsupport::voltageInput;

namespace {

// A test data column of doubles cannot hold an absent value, so NaN stands for "no limit". NaN
// compares unequal even to itself, hence the isnan test in channelOf.
constexpr double kNoLimit = std::numeric_limits<double>::quiet_NaN();
// Written out as a literal instead of being computed by the function under test. A change in how
// the key is formed then fails here, before existing archive files can no longer be found.
const QString kKey = "aa774650ecd201019b1957bbc93ac946e778a3fd55a88e078e4a19a9935daf2b"; // "ch1/SN-7"

// Builds a channel from plain row values. The id is set to "ch1" afterwards so that the paths
// start with kKey, and a negative measurement type leaves the type list unset.
ChannelDescriptor channelOf(int input, uint bridgeType, bool direct, double limit, int measurementType) {
    ChannelDescriptor channel = voltageInput(static_cast<InputKind>(input),
                                             std::isnan(limit) ? std::nullopt : std::optional(limit), direct);
    channel.id = "ch1";
    channel.bridgeType = bridgeType;
    if (measurementType >= 0) {
        channel.measurementType = ChannelMeasurementTypes{static_cast<MeasurementType>(measurementType),
                                                          {MeasurementType::bridge, MeasurementType::current}};
    }
    return channel;
}

// QFile does not create missing folders, so the parent path is made first. Opening for writing
// creates the file, and it is closed when the object goes out of scope.
void writeEmptyFile(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
}

} // namespace

// The tests share one private storage, whose archive folder decides where the paths point. One
// test redirects that folder, so it is set again before each test function and each data row.
class CalibrationFileNamesTest : public QObject {
    Q_OBJECT

    testsupport::PrivateStorage storage_;

private slots:
    void initTestCase() { QVERIFY(storage_.isValid()); }
    void init() { storage_.useArchive(storage_.archiveFolder()); }

    void identityKeyHashesChannelAndSerial_data() {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("key");
        QTest::newRow("serial") << "SN-7" << kKey;
        // With no serial the text that is hashed is "ch1/", not "ch1", so the separator is part of
        // the key even when nothing follows it.
        QTest::newRow("empty serial still ends in a slash")
            << "" << "35e29e4b5432f83acb048dcaec7c8e7253282b3d82b0bef713818cfadfe3825d";
    }
    void identityKeyHashesChannelAndSerial() {
        QFETCH(QString, serial);
        QFETCH(QString, key);
        QCOMPARE(sensorIdentityKey(bridgeChannel("ch1", serial.toStdString())), key);
        QCOMPARE(calibrationFilePath(bridgeChannel("ch1", serial.toStdString())),
                 storage_.archiveFolder() + "/" + key + ".json");
    }

    // The calibration name may vary with bridge type and range, while the nameplate name never
    // carries a range: one sensor keeps its nameplate when the input range changes.
    void namesFollowTheInputAndItsRange_data() {
        QTest::addColumn<int>("input");
        QTest::addColumn<uint>("bridgeType");
        QTest::addColumn<bool>("directVoltage");
        QTest::addColumn<double>("voltageLimit");
        QTest::addColumn<int>("measurementType");
        QTest::addColumn<QString>("calibration");
        QTest::addColumn<QString>("nameplate");
        QTest::newRow("full bridge") << 0 << 0u << false << kNoLimit << -1 << ".json" << ".input-3-nameplate.json";
        QTest::newRow("half bridge") << 0 << 1u << false << kNoLimit << -1 << ".half-bridge.json"
                                     << ".input-3-nameplate.json";
        QTest::newRow("quarter bridge") << 0 << 2u << false << kNoLimit << -1 << ".quarter-bridge.json"
                                        << ".input-3-nameplate.json";
        QTest::newRow("IEPE without a limit") << 1 << 0u << false << kNoLimit << -1 << ".iepe-points.json"
                                              << ".iepe-nameplate.json";
        // 10 V gets no infix and so shares its file name with a channel that has no limit. Other
        // limits come before the suffix, as in ".5v.iepe-points.json" in the next row.
        QTest::newRow("IEPE at 10 V") << 1 << 0u << false << 10.0 << -1 << ".iepe-points.json"
                                      << ".iepe-nameplate.json";
        QTest::newRow("IEPE at 5 V") << 1 << 0u << false << 5.0 << -1 << ".5v.iepe-points.json"
                                     << ".iepe-nameplate.json";
        QTest::newRow("direct voltage at 2.5 V") << 2 << 0u << true << 2.5 << -1 << ".2.5v.voltage-points.json"
                                                 << ".voltage-nameplate.json";
        // The limit is printed with ten significant digits, so 1.0 / 3.0 becomes 0.3333333333.
        // Printing it with another precision would address a different file.
        QTest::newRow("direct voltage, ten digits") << 2 << 0u << true << 1.0 / 3.0 << -1
                                                    << ".0.3333333333v.voltage-points.json"
                                                    << ".voltage-nameplate.json";
        QTest::newRow("displacement, bridge type ignored") << 2 << 2u << false << 10.0 << -1 << ".lvdt.json"
                                                           << ".lvdt-nameplate.json";
        QTest::newRow("displacement at 5 V") << 2 << 0u << false << 5.0 << -1 << ".5v.lvdt.json"
                                             << ".lvdt-nameplate.json";
        // Input kind 3 takes no range infix even at 5 V. The nameplate number follows the
        // measurement type, 4 here, and is 3 in the next row, where there is no type list.
        QTest::newRow("engineering with a type list") << 3 << 0u << false << 5.0 << 4 << ".json"
                                                      << ".input-4-nameplate.json";
        // Unlike displacement, this input kind does follow the bridge type, so type 1 leads to the
        // half-bridge name.
        QTest::newRow("engineering without a type list") << 3 << 1u << false << kNoLimit << -1
                                                         << ".half-bridge.json" << ".input-3-nameplate.json";
    }
    void namesFollowTheInputAndItsRange() {
        QFETCH(int, input);
        QFETCH(uint, bridgeType);
        QFETCH(bool, directVoltage);
        QFETCH(double, voltageLimit);
        QFETCH(int, measurementType);
        QFETCH(QString, calibration);
        QFETCH(QString, nameplate);
        const ChannelDescriptor channel = channelOf(input, bridgeType, directVoltage, voltageLimit, measurementType);
        const QString base = storage_.archiveFolder() + "/" + kKey;
        // The suffix is checked by itself first and then within the full path, which tells a wrong
        // suffix from a wrong folder or key.
        QCOMPARE(defaultCalibrationSuffix(channel), calibration);
        QCOMPARE(calibrationFilePath(channel), base + calibration);
        QCOMPARE(nameplateFilePath(channel), base + nameplate);
        // The appended names carry the range infix of the whole path.
        QCOMPARE(multipointSettingsFilePath(channel), base + calibration + ".multipoint-settings.json");
        QCOMPARE(deviceVoltageCopyFilePath(channel), base + calibration + ".voltage.json");
        QCOMPARE(pendingCalibrationFilePath(channel), base + calibration + ".pending");
        // A given suffix is used as it is, without range.
        QCOMPARE(calibrationFilePath(channel, kSimulatedBridgeNameplateSuffix),
                 base + ".sim-bridge-nameplate.json");
    }

    void anotherSerialAddressesOtherFiles() {
        ChannelDescriptor channel = bridgeChannel("ch1", "SN-7");
        const QString first = calibrationFilePath(channel);
        channel.sensor.serial = "SN-8";
        QVERIFY(calibrationFilePath(channel) != first);
        // Going back to the first serial must give the first path again: the name depends on the
        // present identity alone, so a sensor that is reconnected finds its old files.
        channel.sensor.serial = "SN-7";
        QCOMPARE(calibrationFilePath(channel), first);
    }

    void folderComesFromTheEnvironmentElseTheDataLocation() {
        // The folder is given with a trailing slash, and the expected path has just one slash
        // before the key, so the two must not add up.
        storage_.useArchive(storage_.path() + "/elsewhere/");
        QCOMPARE(calibrationFilePath(bridgeChannel("ch1")), storage_.path() + "/elsewhere/" + kKey + ".json");
        storage_.useArchive(QString());
        const QString dataLocation = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        // Without this check an empty data location would make the expected folder
        // "/calibrations", and the comparisons below could agree on a meaningless path.
        QVERIFY(!dataLocation.isEmpty());
        QCOMPARE(calibrationFolder(), dataLocation + "/calibrations");
        // A variable that is not set at all must lead to the same default folder as the empty
        // archive setting just before.
        qunsetenv(kCalibrationDirVariable);
        QCOMPARE(calibrationFolder(), dataLocation + "/calibrations");
    }

    void storedBridgeCurveIsTheInstrumentCopyOnlyWithRealDevices() {
        const ChannelDescriptor channel = bridgeChannel("ch1");
        // Has to come before the copy is written: while no instrument copy exists, the channel's
        // own file is the answer even with real devices.
        QCOMPARE(storedBridgeCalibrationFilePath(channel, true), calibrationFilePath(channel));
        // An empty file is enough, because the choice rests on the copy being there and not on
        // what it contains.
        writeEmptyFile(deviceVoltageCopyFilePath(channel));
        QCOMPARE(storedBridgeCalibrationFilePath(channel, true), deviceVoltageCopyFilePath(channel));
        // The copy still exists at this point, so the result shows that the flag alone keeps
        // simulated operation on the channel's own file.
        QCOMPARE(storedBridgeCalibrationFilePath(channel, false), calibrationFilePath(channel));
    }
};

QTEST_GUILESS_MAIN(CalibrationFileNamesTest)
#include "test_calibration_file_names.moc"
