// The self-test modes on the simulator, through the built program as a
// script runs them: what each leaves behind and the exit code it ends with.
#include "program_runner.h"

#include "desktop/window/main_window.h"
#include "recording/recording_reader.h"
#include "tests/desktop/controller/replay_recordings.h"
#include "tests/desktop/window/window_rig.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace testsupport;

namespace {

// Runs the built program in a new home for each row and judges it from outside, by its exit code
// and the files it leaves. Images must decode, JSON files must read as non-empty objects, and a
// demo recording must scan as complete. The program gets relative names, and home.file gives the
// matching full paths for the checks. One test also creates a window in this process, to compare
// the program's metadata with what the controller builds.
bool decodable(const QString& path) {
    return !QImage(path).isNull();
}

} // namespace

class SelfTestModesTest : public QObject {
    Q_OBJECT

private slots:
    // A screenshot that cannot be written is a failure, not a pass.
    void screenshotsEndWithWhatWasWritten_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("notWritten");
        QTest::newRow("screenshot") << QStringList{"--screenshot", "s.png"} << 0 << QStringList{"s.png"}
                                    << QStringList{};
        // The absent folder itself is listed as not written, so the program must not create it to
        // make the screenshot succeed.
        QTest::newRow("screenshot into a missing folder")
            << QStringList{"--screenshot", "missing/s.png"} << 12 << QStringList{} << QStringList{"missing"};
        QTest::newRow("configuration screenshot")
            << QStringList{"--config-screenshot", "c.png"} << 0 << QStringList{"c.png", "c.png.metadata.json"}
            << QStringList{};
        // The metadata name is the whole image name plus a suffix, so c.jpg gives
        // c.jpg.metadata.json and the image extension stays.
        QTest::newRow("configuration screenshot of the calibration page")
            << QStringList{"--config-screenshot", "c.jpg", "--calibration"} << 0
            << QStringList{"c.jpg", "c.jpg.metadata.json"} << QStringList{};
        // The image is still written here; losing only the metadata is enough to end with 12.
        QTest::newRow("configuration screenshot, metadata not writable")
            << QStringList{"--config-screenshot", "c.png"} << 12 << QStringList{"c.png"} << QStringList{};
        QTest::newRow("startup screenshot into a missing folder: no report")
            << QStringList{"--startup-screenshot", "missing/s.png"} << 12 << QStringList{} << QStringList{"missing"};
        // The startup mode comes first on the command line, yet only early.png may appear, so
        // argument order does not decide which mode ends the run. Neither the later image nor its
        // report may be left behind.
        QTest::newRow("two modes end at the earlier")
            << QStringList{"--startup-screenshot", "late.png", "--screenshot", "early.png"} << 0
            << QStringList{"early.png"} << QStringList{"late.png", "late.png.json"};
    }
    void screenshotsEndWithWhatWasWritten() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, written);
        QFETCH(QStringList, notWritten);
        ProgramHome home;
        // The row's tag switches this on, so renaming the row without "not writable" would remove
        // the obstacle and the run would no longer end with 12. A folder of that name blocks the
        // file whatever the user's permissions are.
        if (QByteArray(QTest::currentDataTag()).contains("not writable")) {
            // A folder where the metadata file should go.
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("c.png.metadata.json")));
        }
        const ProgramRun run = home.run(arguments);
        // Checked before the exit code, which means nothing for a run that did not finish; the
        // program's error output becomes the failure message.
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, exitCode);
        for (const QString& name : written) {
            if (name.endsWith(QLatin1String(".json"))) {
                QVERIFY2(!readJsonFile(home.file(name)).isEmpty(), qPrintable(name));
            } else {
                QVERIFY2(decodable(home.file(name)), qPrintable(name));
            }
        }
        // Tests for existence rather than decoding, so even a broken or partial file counts as
        // written.
        for (const QString& name : notWritten) {
            QVERIFY2(!QFileInfo::exists(home.file(name)), qPrintable(name));
        }
    }

    // The metadata is what a recording of the same channels would store.
    void configurationMetadataIsTheRecordingsOwn() {
        ProgramHome home;
        const ProgramRun run = home.run({"--config-screenshot", "c.png"});
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 0);
        QJsonObject written = readJsonFile(home.file(QStringLiteral("c.png.metadata.json")));

        PrivateWindowHome windowHome;
        const std::unique_ptr<tovrin::desktop::MainWindow> window = makeWindow();
        QJsonObject own = QJsonDocument::fromJson(window->controller().buildRecordingMetadata().toUtf8()).object();
        // The two objects are built at different moments, so this field cannot be compared and is
        // removed from both. It is checked first because removing it would hide that the program
        // had left it out.
        QVERIFY(written.contains(QStringLiteral("createdAt")));
        written.remove(QStringLiteral("createdAt"));
        own.remove(QStringLiteral("createdAt"));
        QCOMPARE(written, own);
    }

    void startupReportDescribesWhatStarted_data() {
        QTest::addColumn<bool>("withRecording");
        QTest::newRow("plain start") << false;
        QTest::newRow("with a recording named in capitals") << true;
    }
    void startupReportDescribesWhatStarted() {
        QFETCH(bool, withRecording);
        ProgramHome home;
        QStringList arguments{"--startup-screenshot", "s.png"};
        const QString recording = home.file(QStringLiteral("REC.TOV"));
        if (withRecording) {
            // The file must be there before the program starts, since its name is passed as a
            // launch argument.
            writeRecording(recording, {ratiometricBridge()}, {rampBlock(0, 200)});
            arguments.append(QStringLiteral("REC.TOV"));
        }
        const ProgramRun run = home.run(arguments);
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(decodable(home.file(QStringLiteral("s.png"))));

        const QJsonObject report = readJsonFile(home.file(QStringLiteral("s.png.json")));
        // The keys come back sorted, so this list must stay in alphabetical order. It is also
        // exact: a field added to the report fails here until it is listed.
        QCOMPARE(report.keys(), (QStringList{"hardwareConnected", "notice", "replayChannels", "replayComplete",
                                             "replayPath", "running", "version"}));
        // A literal, so it has to change together with the version the program reports.
        QCOMPARE(report.value("version"), QJsonValue("1.6.2"));
        QCOMPARE(report.value("hardwareConnected"), QJsonValue(false));
        QCOMPARE(report.value("running"), QJsonValue(false));
        // Only the type is checked for both rows; the exact text is compared below, for the row
        // with a recording.
        QVERIFY(report.value("notice").isString());
        // The program was given the bare name REC.TOV, but the report must hold the full path.
        QCOMPARE(report.value("replayPath"), QJsonValue(withRecording ? recording : QString()));
        QCOMPARE(report.value("replayComplete"), QJsonValue(withRecording));
        // The recording was written with a single channel, hence 1; a plain start has none.
        QCOMPARE(report.value("replayChannels"), QJsonValue(withRecording ? 1 : 0));
        if (withRecording) {
            QCOMPARE(report.value("notice").toString(), QStringLiteral("记录已打开，使用记录时的配置快照"));
        }
    }

    void recordDemoReplaysACompleteFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("exitCode");
        QTest::newRow("recorded and replayed") << QStringLiteral("demo.tov") << 0;
        // A recording that cannot be written ends with 2, unlike the 12 of the screenshot modes.
        QTest::newRow("unwritable target") << QStringLiteral("missing/demo.tov") << 2;
    }
    void recordDemoReplaysACompleteFile() {
        QFETCH(QString, path);
        QFETCH(int, exitCode);
        ProgramHome home;
        const ProgramRun run = home.run({"--record-demo", path});
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, exitCode);
        if (exitCode != 0) {
            // A failed run must leave no file at the target, so there is nothing to scan and the
            // test ends here.
            QVERIFY(!QFileInfo::exists(home.file(path)));
            return;
        }
        tovrin::RecordingReader reader(home.file(path).toStdString());
        const tovrin::RecordingScanResult scan = reader.scan(nullptr, 1U << 30, {});
        QVERIFY(scan.complete);
        // Keeps a complete recording that holds no blocks from passing.
        QVERIFY(!scan.blocks.empty());
    }
};

QTEST_MAIN(SelfTestModesTest)
#include "test_self_test_modes.moc"
