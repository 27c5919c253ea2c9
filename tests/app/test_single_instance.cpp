// One window per user: a second launch, with or without a recording, asks
// the running window to come to the front and ends; a recording the window
// refuses shows its error there and ends the launch with the refusal's code;
// without a running window the launch runs normally; the socket answers only
// well-formed requests, and a socket left behind by a crash does not block
// the next instance.
#include "tests/support/async_wait.h"
#include "program_runner.h"

#include "app/instance_handoff.h"
#include "app/launch_opener.h"
#include "app/recording_open_filter.h"
#include "tests/desktop/controller/replay_recordings.h"
#include "tests/desktop/window/window_rig.h"

#include <QDataStream>
#include <QFile>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QtTest>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

constexpr int kProgramLimitMs = 120000;

void writeRecordingAt(const QString& path) {
    writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 200)});
}

void writeTextAt(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("calibration notes: bridge 2 mV/V\n");
}

// The running instance in this process, put together as the program puts
// it together.
struct RunningWindow {
    std::unique_ptr<MainWindow> window = makeWindow();
    RecordingOpenFilter fileOpenFilter{nullptr};
    InstanceHandoffServer server{handOverThrough(fileOpenFilter), nullptr};

    RunningWindow() {
        window->show();
        fileOpenFilter.setFileOpenCallback(
            [this](const QString& path) { return openRequestedRecording(*window, path, false); });
    }
};

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondLaunchGoesToTheRunningWindow_data() {
        QTest::addColumn<QString>("argument"); // empty: a plain launch
        QTest::addColumn<QString>("content");  // "recording", "text" or "none"
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("errorShown");
        QTest::newRow("plain launch") << QString() << "none" << 0 << false << false;
        QTest::newRow("recording") << "run.tov" << "recording" << 0 << true << false;
        QTest::newRow("recording by its first bytes") << "run.data" << "recording" << 0 << true << false;
        QTest::newRow("not a recording") << "notes.tov" << "text" << 13 << false << true;
        QTest::newRow("missing file") << "missing.tov" << "none" << 13 << false << true;
    }
    void secondLaunchGoesToTheRunningWindow() {
        QFETCH(QString, argument);
        QFETCH(QString, content);
        QFETCH(int, exitCode);
        QFETCH(bool, opened);
        QFETCH(bool, errorShown);
        PrivateWindowHome windowHome;
        ProgramHome home;
        home.useInThisProcess();
        const QString path = home.file(argument);
        if (content == u"recording") {
            writeRecordingAt(path);
        } else if (content == u"text") {
            writeTextAt(path);
        }

        RunningWindow running;
        QVERIFY(running.server.listen());
        running.window->showMinimized();

        QProcess second;
        QSignalSpy finished(&second, &QProcess::finished);
        home.start(second, argument.isEmpty() ? QStringList{} : QStringList{argument});
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, kProgramLimitMs);
        const QByteArray said = second.readAllStandardError();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == exitCode, said.constData());
        // The window came to the front whatever was asked.
        TOVRIN_TRY_VERIFY(!(running.window->QWidget::windowState() & Qt::WindowMinimized));
        QCOMPARE(running.window->controller().replayPath(), opened ? path : QString());
        QCOMPARE(running.window->findChild<QTabBar*>(QStringLiteral("workspaceTabs"))->currentIndex(), opened ? 3 : 1);
        auto* box = running.window->findChild<QMessageBox*>(QStringLiteral("recordingOpenError"));
        QCOMPARE(box != nullptr && box->isVisible(), errorShown);
        if (errorShown) {
            QVERIFY(box->text().endsWith(path));
            // The launch names the file it could not hand over.
            QVERIFY2(said.contains(argument.toUtf8()), said.constData());
        }
    }

    void launchWithoutAnAnswerSaysTheWindowWasAsked() {
        ProgramHome home;
        home.useInThisProcess();
        // A running instance that takes requests but never says what became of them.
        InstanceHandoffServer silent([](const QString&) { return std::optional<int>(); }, nullptr);
        QVERIFY(silent.listen());

        QProcess second;
        QSignalSpy finished(&second, &QProcess::finished);
        home.start(second, {});
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, kProgramLimitMs);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY(second.readAllStandardError().contains("TovrinMeasurement 已在运行：已请其窗口显示到最前。"));
    }

    void withoutARunningWindowTheLaunchRunsNormally() {
        ProgramHome home;
        home.useInThisProcess();
        writeRecordingAt(home.path() + QStringLiteral("/run.tov"));
        writeRecordingAt(home.path() + QStringLiteral("/next.tov"));

        QProcess first;
        home.start(first, {QStringLiteral("run.tov")});
        QVERIFY(first.waitForStarted());
        // It shows its window and takes over the user's instance socket: a
        // later launch's recording reaches it, and it says it opened it.
        HandoffAnswer answer;
        QTRY_VERIFY_WITH_TIMEOUT((answer = handOffToRunningInstance(home.path() + QStringLiteral("/next.tov"))).taken,
                                 kProgramLimitMs);
        QVERIFY(answer.exitCode == 0);
        // A plain second launch of the program ends at once.
        const ProgramRun second = home.run({});
        QVERIFY(second.finished);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }

    void socketAnswersOnlyWellFormedRequests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("received");
        const auto encode = [](quint32 magic, const QString& path) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_0);
            out << magic << path;
            return bytes;
        };
        QTest::newRow("recording") << encode(0x54565231, QStringLiteral("/data/run.tov")) << QByteArray("1\x07", 2)
                                   << QStringList{QStringLiteral("/data/run.tov")};
        QTest::newRow("come to the front") << encode(0x54565231, QString()) << QByteArray("1\x07", 2)
                                           << QStringList{QString()};
        QTest::newRow("other magic") << encode(0x12345678, QStringLiteral("/data/run.tov")) << QByteArray()
                                     << QStringList{};
        QTest::newRow("oversized") << QByteArray(70 * 1024, 'x') << QByteArray() << QStringList{};
    }
    void socketAnswersOnlyWellFormedRequests() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, received);
        ProgramHome home;
        home.useInThisProcess();
        QStringList paths;
        // The receiver's code travels back as the answer's second byte.
        InstanceHandoffServer server([&](const QString& path) { paths.append(path); return std::optional<int>(7); },
                                     nullptr);
        QVERIFY(server.listen());

        QLocalSocket client;
        QSignalSpy disconnected(&client, &QLocalSocket::disconnected);
        client.connectToServer(instanceSocketPath());
        QVERIFY(client.waitForConnected());
        client.write(request);
        QTRY_VERIFY_WITH_TIMEOUT(disconnected.count() == 1, 20000); // the instance closes every request
        QCoreApplication::processEvents();
        QCOMPARE(client.readAll(), answer);
        QCOMPARE(paths, received);
    }

    void leftoverSocketDoesNotBlockTheNextInstance_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("listens");
        QTest::newRow("nothing there") << QStringLiteral("nothing") << true;
        QTest::newRow("left behind by a crash") << QStringLiteral("stale") << true;
        QTest::newRow("another instance runs") << QStringLiteral("live") << false;
    }
    void leftoverSocketDoesNotBlockTheNextInstance() {
        QFETCH(QString, before);
        QFETCH(bool, listens);
        ProgramHome home;
        home.useInThisProcess();
        InstanceHandoffServer live([](const QString&) { return std::optional<int>(0); }, nullptr);
        if (before == u"live") {
            QVERIFY(live.listen());
        } else if (before == u"stale") {
            QFile leftover(instanceSocketPath());
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        InstanceHandoffServer next([](const QString&) { return std::optional<int>(0); }, nullptr);
        QCOMPARE(next.listen(), listens);
        if (before == u"live") {
            // The running instance keeps its socket.
            QLocalSocket client;
            client.connectToServer(instanceSocketPath());
            QVERIFY(client.waitForConnected());
        }
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
