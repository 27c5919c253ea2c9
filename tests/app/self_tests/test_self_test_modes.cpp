// The self-test modes on the simulator, through the built program as a
// script runs them: what each leaves behind and the exit code it ends with.
#include "program_runner.h"
#include "tests/support/async_wait.h"

#include "app/launch/recording_not_written.h"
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

#include <algorithm>
#include <csignal>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace testsupport;

namespace {

constexpr QFileDevice::Permissions kOwner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kAnyoneElse = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                 QFileDevice::WriteOther | QFileDevice::ExeOther;

const QString kPassed = QStringLiteral("TovrinMeasurement: 自检通过，已写入 ");
// Files of the run may grow to this size and no further: the demo's
// recording of several simulated devices outgrows it, its session log and
// settings never do.
constexpr rlim_t kFileSizeLimit = 16 * 1024;

bool decodable(const QString& path) {
    return !QImage(path).isNull();
}

// The run's one line of its own: on standard output after a pass, on
// standard error after a failure, nothing on the other.
bool saysOnce(const ProgramRun& run, const QString& expectedStart) {
    const QStringList said = programLines(run.exitCode == 0 ? run.standardOutput : run.standardError);
    const QStringList other = programLines(run.exitCode == 0 ? run.standardError : run.standardOutput);
    return other.isEmpty() && said.size() == 1 && said.front().startsWith(expectedStart);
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
        QTest::addColumn<QString>("terminalLine"); // what was written, or why not
        QTest::newRow("screenshot") << QStringList{"--screenshot", "s.png"} << 0 << QStringList{"s.png"}
                                    << QStringList{} << kPassed + "s.png";
        QTest::newRow("screenshot into a missing folder")
            << QStringList{"--screenshot", "missing/s.png"} << 12 << QStringList{} << QStringList{"missing"}
            << QStringLiteral("TovrinMeasurement: 截图未写入：missing/s.png：");
        QTest::newRow("configuration screenshot")
            << QStringList{"--config-screenshot", "c.png"} << 0 << QStringList{"c.png", "c.png.metadata.json"}
            << QStringList{} << kPassed + "c.png，c.png.metadata.json";
        QTest::newRow("configuration screenshot of the calibration page")
            << QStringList{"--config-screenshot", "c.jpg", "--calibration"} << 0
            << QStringList{"c.jpg", "c.jpg.metadata.json"} << QStringList{} << kPassed + "c.jpg，c.jpg.metadata.json";
        QTest::newRow("configuration screenshot, metadata not writable")
            << QStringList{"--config-screenshot", "c.png"} << 12 << QStringList{"c.png"} << QStringList{}
            << QStringLiteral("TovrinMeasurement: 元数据未写入：c.png.metadata.json：");
        QTest::newRow("startup screenshot into a missing folder: no report")
            << QStringList{"--startup-screenshot", "missing/s.png"} << 12 << QStringList{} << QStringList{"missing"}
            << QStringLiteral("TovrinMeasurement: 截图未写入：missing/s.png：");
        QTest::newRow("two modes end at the earlier")
            << QStringList{"--startup-screenshot", "late.png", "--screenshot", "early.png"} << 0
            << QStringList{"early.png"} << QStringList{"late.png", "late.png.json"} << kPassed + "early.png";
    }
    void screenshotsEndWithWhatWasWritten() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, written);
        QFETCH(QStringList, notWritten);
        QFETCH(QString, terminalLine);
        ProgramHome home;
        if (QByteArray(QTest::currentDataTag()).contains("not writable")) {
            // A folder where the metadata file should go.
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral("c.png.metadata.json")));
        }
        const ProgramRun run = home.run(arguments);
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(saysOnce(run, terminalLine), run.standardError.constData());
        for (const QString& name : written) {
            if (name.endsWith(QLatin1String(".json"))) {
                QVERIFY2(!readJsonFile(home.file(name)).isEmpty(), qPrintable(name));
            } else {
                QVERIFY2(decodable(home.file(name)), qPrintable(name));
            }
        }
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
        QVERIFY(written.contains(QStringLiteral("createdAt")));
        written.remove(QStringLiteral("createdAt"));
        own.remove(QStringLiteral("createdAt"));
        QCOMPARE(written, own);
    }

    void startupReportDescribesWhatStarted_data() {
        QTest::addColumn<bool>("withRecording");
        QTest::addColumn<QString>("notice");
        // No instrument is plugged in: the automatic discovery waits for one.
        QTest::newRow("plain start") << false << QStringLiteral("等待 VMT620 接入，插入 USB 后将自动连接。");
        QTest::newRow("with a recording named in capitals")
            << true << QStringLiteral("记录已打开，使用记录时的配置快照");
    }
    void startupReportDescribesWhatStarted() {
        QFETCH(bool, withRecording);
        QFETCH(QString, notice);
        ProgramHome home;
        QStringList arguments{"--startup-screenshot", "s.png"};
        const QString recording = home.file(QStringLiteral("REC.TOV"));
        if (withRecording) {
            writeRecording(recording, {ratiometricBridge()}, {rampBlock(0, 200)});
            arguments.append(QStringLiteral("REC.TOV"));
        }
        const ProgramRun run = home.run(arguments);
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 0);
        QVERIFY(decodable(home.file(QStringLiteral("s.png"))));

        const QJsonObject report = readJsonFile(home.file(QStringLiteral("s.png.json")));
        QCOMPARE(report.keys(), (QStringList{"hardwareConnected", "notice", "replayChannels", "replayComplete",
                                             "replayPath", "running", "version"}));
        QCOMPARE(report.value("version"), QJsonValue("1.6.2"));
        QCOMPARE(report.value("hardwareConnected"), QJsonValue(false));
        QCOMPARE(report.value("running"), QJsonValue(false));
        QCOMPARE(report.value("notice").toString(), notice);
        QCOMPARE(report.value("replayPath"), QJsonValue(withRecording ? recording : QString()));
        QCOMPARE(report.value("replayComplete"), QJsonValue(withRecording));
        QCOMPARE(report.value("replayChannels"), QJsonValue(withRecording ? 1 : 0));
    }

    void recordDemoReplaysACompleteFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("terminalLine");
        QTest::newRow("recorded and replayed") << QStringLiteral("demo.tov") << 0 << kPassed + "demo.tov";
        QTest::newRow("unwritable target") << QStringLiteral("missing/demo.tov") << 2
                                           << QStringLiteral("TovrinMeasurement: 演示记录未能开始：");
    }
    void recordDemoReplaysACompleteFile() {
        QFETCH(QString, path);
        QFETCH(int, exitCode);
        QFETCH(QString, terminalLine);
        ProgramHome home;
        const ProgramRun run = home.run({"--record-demo", path});
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(saysOnce(run, terminalLine), run.standardError.constData());
        if (exitCode != 0) {
            QVERIFY(!QFileInfo::exists(home.file(path)));
            return;
        }
        tovrin::RecordingReader reader(home.file(path).toStdString());
        const tovrin::RecordingScanResult scan = reader.scan(nullptr, 1U << 30, {});
        QVERIFY(scan.complete);
        QVERIFY(!scan.blocks.empty());
    }

    // What the demo cannot record to is named in the program's own words:
    // a folder given as the recording by its whole path, a path the system
    // cannot follow with the system's reason. Nothing is created.
    void aDemoRecordingThatCannotStartSaysWhy_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("folder"); // made in the home before the run; empty: none
        QTest::addColumn<QString>("said");   // after the program's name; <home> stands for the home
        const QString isAFolder = QStringLiteral("“%1”是一个文件夹。记录需要一个文件名，请在文件夹中给出文件名，或换一个名称。");
        const QString cannotCreate = QStringLiteral("无法创建记录文件 %1：%2");
        const QString longName = QString(252, QLatin1Char('n')) + QStringLiteral(".tov");
        QTest::newRow("folder named as a recording") << "folder.tov" << "folder.tov" << isAFolder.arg("<home>/folder.tov");
        QTest::newRow("the current folder") << "." << "" << isAFolder.arg("<home>");
        QTest::newRow("folder with a slash") << "dir/" << "dir" << isAFolder.arg("<home>/dir");
        QTest::newRow("loop of links") << "loop/demo.tov" << "" << cannotCreate.arg("loop/demo.tov", "路径中的符号链接形成循环");
        QTest::newRow("256-byte name") << longName << "" << cannotCreate.arg(longName, "路径过长");
        QTest::newRow("folder that may not be entered")
            << "locked/demo.tov" << "locked" << cannotCreate.arg("locked/demo.tov", "没有在此文件夹中写入的权限");
    }
    void aDemoRecordingThatCannotStartSaysWhy() {
        QFETCH(QString, argument);
        QFETCH(QString, folder);
        QFETCH(QString, said);
        const bool locked = folder == u"locked";
        ProgramHome home;
        if (locked) {
            home.withoutPowerOverFileModes();
        }
        if (!folder.isEmpty()) {
            QVERIFY(QDir(home.path()).mkdir(folder));
        }
        if (locked) {
            QVERIFY(QFile::setPermissions(home.file(folder), QFileDevice::Permissions()));
        }
        if (argument.startsWith(u"loop/")) {
            QVERIFY(QFile::link(QStringLiteral("loop"), home.file(QStringLiteral("loop"))));
        }
        const ProgramRun run = home.run({"--record-demo", argument});
        if (locked) {
            QFile::setPermissions(home.file(folder), kOwner);
        }
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 2);
        const QString homePath = QFileInfo(home.path()).canonicalFilePath();
        QCOMPARE(programLines(run.standardError),
                 QStringList{"TovrinMeasurement: 演示记录未能开始：" + QString(said).replace("<home>", homePath)});
        QVERIFY(!QFileInfo(home.file(argument)).isFile());
        if (!folder.isEmpty()) {
            QVERIFY(QDir(home.file(folder)).isEmpty());
        }
    }

    // A file the system stops taking while the demo records: the run ends
    // with the code of a recording that could not be written and one line
    // naming the file, why, and what a reader can still use of it. The
    // program runs as a user's shell starts it, under the limit `ulimit -f`
    // sets, or with the recording's folder removed by someone else once the
    // recording has started.
    void aDemoRecordingTheSystemRefusesEndsWithItsOwnCode_data() {
        QTest::addColumn<bool>("folderRemoved"); // else: a file-size limit
        QTest::newRow("file-size limit") << false;
        QTest::newRow("folder removed while recording") << true;
    }
    void aDemoRecordingTheSystemRefusesEndsWithItsOwnCode() {
        QFETCH(bool, folderRemoved);
        ProgramHome home;
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("runs")));
        const QString recording = QFileInfo(home.file(QStringLiteral("runs"))).canonicalFilePath() + "/demo.tov";
        QProcess process;
        if (!folderRemoved) {
            process.setChildProcessModifier([] {
                const rlimit limit{kFileSizeLimit, kFileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        home.start(process, {"--simulate-multi", "--record-demo", "runs/demo.tov"});
        if (folderRemoved) {
            QVERIFY(waitForEvent(home, process, QStringLiteral("recording_started")));
            QVERIFY(QDir(home.file(QStringLiteral("runs"))).removeRecursively());
        }
        const bool finished = process.waitForFinished(tovrin::test::kAsyncLimitMs);
        endProcess(process);
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(finished, errors.constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QString failure;
        QString line;
        if (folderRemoved) {
            failure = "记录文件 " + recording + " 在记录期间被删除";
            line = failure;
            QVERIFY(!QFileInfo::exists(recording));
        } else {
            failure = "记录文件 " + recording + " 未能写入：文件超出了系统允许的大小";
            // The write that met the limit left a frame torn: what is said
            // to be kept ends with the last whole one.
            const auto readable =
                static_cast<qint64>(tovrin::desktop::readableRecordingBytes(recording.toStdString()));
            QVERIFY(readable > 0 && readable < qint64(kFileSizeLimit));
            QCOMPARE(QFileInfo(recording).size(), qint64(kFileSizeLimit));
            line = failure + "；文件保留了可读取的 " + QString::number(readable) + " 字节";
        }
        QCOMPARE(programLines(errors), QStringList{"TovrinMeasurement: 演示记录未能写完：" + line});
        QCOMPARE(process.exitCode(), 21);
        QCOMPARE(programLines(process.readAllStandardOutput()), QStringList());
        const QList<QJsonObject> log = sessionLogLines(onlyLog(home));
        const auto failed = std::find_if(log.begin(), log.end(), [](const QJsonObject& line) {
            return line.value(QStringLiteral("event")).toString() == u"recording_failed";
        });
        QVERIFY(failed != log.end());
        QCOMPARE(failed->value(QStringLiteral("reason")).toString(), failure);
        QCOMPARE(sessionLogEvents(onlyLog(home)).constLast(), QStringLiteral("session_end"));
    }

    // The session log names device serials and the user's files: only its
    // owner may read it, whatever the umask the program was started with.
    void theSessionLogIsItsOwnersAlone() {
        ProgramHome home;
        const mode_t ownMask = ::umask(022); // the usual umask, which lets others read new files
        const ProgramRun run = home.run({"--record-demo", "demo.tov"});
        ::umask(ownMask);
        QVERIFY2(run.finished && run.exitCode == 0, run.standardError.constData());
        const QStringList logs = home.sessionLogs();
        QCOMPARE(logs.size(), 1);
        QCOMPARE(QFileInfo(logs.front()).permissions() & kAnyoneElse, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(logs.front()).permissions() & kOwner, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
};

QTEST_MAIN(SelfTestModesTest)
#include "test_self_test_modes.moc"
