// A bridge input's "/voltage" companion is computed by the instrument: every
// sensor and calibration operation refuses it before anything is written, so
// that neither the instrument nor the calibration archive changes.
#include "calibration_bench.h"
#include "desktop/controller/multipoint_settings.h"

#include <QDirIterator>
#include <QtTest>

#include <functional>
#include <map>

using namespace testsupport;
using tovrin::ChannelDescriptor;
using tovrin::desktop::Controller;

namespace {

using Operation = std::function<bool(Controller&)>;

// Most rows expect this text. Saving a nameplate and saving multipoint parameters are refused with
// kStopFirst instead.
const QString kPhysicalInput = QStringLiteral("请选择物理输入通道执行此操作");
const QString kStopFirst = QStringLiteral("请先停止采集和记录");

// Every file under the folder with its bytes.
std::map<QString, QByteArray> filesUnder(const QString& folder) {
    // Keyed by path, so comparing two snapshots reveals an added, a removed and a rewritten file
    // alike. Hidden files count too, and a missing folder gives an empty map.
    std::map<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path] = fileBytes(path);
    }
    return files;
}

// An instrument's curve, switched on.
tovrin::vmt620::PortableCalibration enabledRecord() {
    // conditionsBound is 1 here so that an operation that unbinds the curve on the instrument
    // shows up in the comparison after the refusal.
    tovrin::vmt620::PortableCalibration record;
    record.points = {{-100.0, 0.0}, {100.0, 10.0}};
    record.revision = "voltage-loading/2026-03-01T08:00:00.000Z";
    record.conditionsBound = 1;
    return record;
}

} // namespace

class VoltageCompanionRefusalsTest : public QObject {
    Q_OBJECT

private slots:
    void init() { PrivateStorage::clearSettings(); }

    // Arguments are plausible values, so that a row is refused for the selected channel and not
    // for its numbers.
    void companionIsRefused_data() {
        QTest::addColumn<Operation>("operation");
        QTest::addColumn<QString>("refusal"); // empty: refused without a message

        QTest::newRow("save a nameplate")
            << Operation([](Controller& c) { return c.saveSensorNameplate({2.0, 0.0, 17, 10.0}); }) << kStopFirst;
        QTest::newRow("write sensor settings")
            << Operation([](Controller& c) { return c.writeSensorSettings({4, 2.0, 500.0, true}, 99u); })
            << kPhysicalInput;
        QTest::newRow("enable the sensitivity conversion")
            << Operation([](Controller& c) { return c.enableSensitivityConversion(); }) << kPhysicalInput;
        QTest::newRow("capture a point")
            << Operation([](Controller& c) { return c.startCalibrationCapture(1.0); }) << kPhysicalInput;
        QTest::newRow("save a curve")
            << Operation([](Controller& c) {
                   return c.saveMultipointCalibration({{0.0, 0.0}, {1000.0, 10.0}}, 1, std::nullopt, std::nullopt);
               })
            << kPhysicalInput;
        // This operation returns settings, not success. Unit code 255 is taken as "no proposal",
        // which the lambda turns into false like the other refusals; no message is expected.
        QTest::newRow("propose multipoint parameters")
            << Operation([](Controller& c) { return c.multipointSettings().unitCode != 255; }) << QString();
        QTest::newRow("save multipoint parameters")
            << Operation([](Controller& c) { return c.saveMultipointSettings({4, 100.0, 0.0}); }) << kStopFirst;
        QTest::newRow("load the saved curve")
            << Operation([](Controller& c) { return c.savedCalibration(); }) << kPhysicalInput;
    }

    // Sets up everything an operation could change, takes copies, runs it once on the companion
    // and compares. A new operation needs just another row.
    void companionIsRefused() {
        QFETCH(Operation, operation);
        QFETCH(QString, refusal);
        // Declared before the bench, so it is destroyed after it, and in place before the first
        // archive path is asked for.
        PrivateHome home;
        const ChannelDescriptor bridge = benchBridge(false);
        const ChannelDescriptor companion = benchCompanion();
        // Files a companion taken for a physical input would read or replace.
        writeJsonFile(tovrin::desktop::multipointSettingsFilePath(companion), {{"unitCode", 4}, {"range", 100.0}});
        writeJsonFile(tovrin::desktop::calibrationFilePath(companion),
                      {{"format", 1}, {"enabled", true}, {"points", QJsonArray()}});
        CalibrationBench bench({bridge, companion}, true);
        bench.state->portable = enabledRecord();
        bench.controller().selectChannel(kBenchCompanion);
        // If the selection had not taken effect, the operation would run on the bridge and the
        // test would check the wrong channel.
        QCOMPARE(bench.controller().selectedChannelId(), kBenchCompanion);
        // Taken after the bench is built and the channel selected, so that whatever those steps
        // write is not blamed on the operation.
        const std::map<QString, QByteArray> archive = filesUnder(tovrin::desktop::calibrationFolder());
        const std::vector<ChannelDescriptor> deviceChannels = bench.state->channels;
        const std::string revision = bench.channel(kBenchCompanion).scale.revision;
        QSignalSpy messages(&bench.controller(), &Controller::message);

        QVERIFY(!operation(bench.controller()));

        // An empty refusal expects silence. The other rows expect exactly one message, and the
        // same text as the only recorded error.
        QCOMPARE(messages.count(), refusal.isEmpty() ? 0 : 1);
        if (!refusal.isEmpty()) {
            QCOMPARE(messages.first().first().toString(), refusal);
            QCOMPARE(bench.errors(), QStringList{refusal});
        }
        // The instrument is as it was.
        QCOMPARE(bench.state->portableSaves, 0);
        QCOMPARE(bench.state->portable->conditionsBound, std::uint8_t{1});
        QCOMPARE(bench.state->calibrationWrites, 0);
        QVERIFY(!bench.state->preheatOn);
        // Compared before the loop because a failed QCOMPARE leaves the test, which keeps the
        // index within both lists.
        QCOMPARE(bench.state->channels.size(), deviceChannels.size());
        for (std::size_t i = 0; i < deviceChannels.size(); ++i) {
            // Looks at whether bridge settings are present, not at their values: a companion must
            // not gain any.
            QCOMPARE(bench.state->channels[i].sensor.bridgeSettings.has_value(),
                     deviceChannels[i].sensor.bridgeSettings.has_value());
        }
        // So are the archive and the channel.
        QCOMPARE(filesUnder(tovrin::desktop::calibrationFolder()), archive);
        QCOMPARE(bench.channel(kBenchCompanion).scale.revision, revision);
        // The curve file written above must not have become a view, not even by the row that asks
        // to load it.
        QVERIFY(!bench.controller().savedCalibrationView().has_value());
    }
};

// Needs an event loop but no GUI, so a core application is enough.
QTEST_GUILESS_MAIN(VoltageCompanionRefusalsTest)
#include "test_voltage_companion_refusals.moc"
