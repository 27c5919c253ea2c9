// One window per user: a second launch, with or without a recording or a
// workspace, asks the running window to come to the front with the launch's
// desktop tokens and ends; a recording the window refuses shows its error
// there and ends the launch with the refusal's code and one line saying why;
// options only a starting window takes are named; launches at the same
// instant start one window; without a running window the launch runs
// normally; the socket answers only well-formed requests, and a socket left
// behind by a crash does not block the next instance.
#include "local_sockets.h"
#include "private_x_server.h"
#include "program_runner.h"
#include "tests/support/async_wait.h"

#include "app/single_instance/handoff_client.h"
#include "app/single_instance/instance_claim.h"
#include "app/single_instance/instance_handoff.h"
#include "app/single_instance/window_activation.h"
#include "tests/desktop/controller/replay_recordings.h"
#include "tests/desktop/window/window_rig.h"
#include "x_window_search.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTabBar>
#include <QtTest>

#include <csignal>
#include <list>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

constexpr int kProgramLimitMs = 120000;

void writeContentAt(const QString& path, const QString& content) {
    if (content == u"recording") {
        writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 200)});
    } else if (content == u"text") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("calibration notes: bridge 2 mV/V\n");
    } else if (content == u"picture") {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(path, "PNG"));
    }
}

// Starts the program in the home with the variables added to its environment.
void startWith(const ProgramHome& home, QProcess& process, const QStringList& arguments,
               const QMap<QString, QString>& variables) {
    QProcessEnvironment environment = home.environment();
    for (auto variable = variables.begin(); variable != variables.end(); ++variable) {
        environment.insert(variable.key(), variable.value());
    }
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(home.path());
    process.start(QStringLiteral(TOVRIN_PROGRAM_PATH), arguments);
}

// The tokens each raise of the window was given, in place of the platform.
std::vector<ActivationTokens> tokensGiven;
void recordTokens(QWidget&, const ActivationTokens& tokens) {
    tokensGiven.push_back(tokens);
}

// Claims the instance as the program's window does, and takes requests.
bool claimAndListen(InstanceClaim& claim, InstanceHandoffServer& server) {
    return claim.waitForTurn() && claim.takeInstance() && server.listen(claim);
}

// The running window in this process, put together as the program puts it
// together.
struct RunningWindow {
    std::unique_ptr<MainWindow> window = makeWindow();
    InstanceClaim claim;
    InstanceHandoffServer server{handOverTo(*window), nullptr};

    RunningWindow() {
        window->show();
        tokensGiven.clear();
        setTokenPassing(&recordTokens);
    }
    ~RunningWindow() { setTokenPassing(nullptr); }
};

int currentTab(MainWindow& window) {
    return window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"))->currentIndex();
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

private slots:
    void secondLaunchGoesToTheRunningWindow_data() {
        QTest::addColumn<QStringList>("arguments"); // %1: the file below
        QTest::addColumn<QString>("file");          // the file the launch names, in the home
        QTest::addColumn<QString>("content");       // "recording", "text", "picture" or "none"
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("tab");           // the running window's tab afterwards
        QTest::addColumn<QStringList>("lines"); // what the launch says; %1: the file's path
        const QString notARecording = QStringLiteral(
            "TovrinMeasurement: 已在运行，其窗口未能打开 %1：此文件不是 TOVRIN 测量记录，无法打开。");
        const QStringList none;
        QTest::newRow("plain launch") << QStringList{} << QString() << "none" << 0 << 1 << none;
        QTest::newRow("recording") << QStringList{"%1"} << "run.tov" << "recording" << 0 << 3 << none;
        QTest::newRow("recording by its first bytes")
            << QStringList{"%1"} << "run.data" << "recording" << 0 << 3 << none;
        QTest::newRow("not a recording") << QStringList{"%1"} << "notes.tov" << "text" << 13 << 1
                                         << QStringList{notARecording};
        QTest::newRow("a picture") << QStringList{"%1"} << "photo.png" << "picture" << 13 << 1
                                   << QStringList{notARecording};
        QTest::newRow("missing file")
            << QStringList{"%1"} << "missing.tov" << "none" << 13 << 1
            << QStringList{"TovrinMeasurement: 已在运行，其窗口未能打开 %1：无法读取此 .tov 记录，请检查文件路径及文件内容。"};
        QTest::newRow("--configure") << QStringList{"--configure"} << QString() << "none" << 0 << 0 << none;
        QTest::newRow("--calibration") << QStringList{"--calibration"} << QString() << "none" << 0 << 2 << none;
        QTest::newRow("--theme and --no-auto-connect")
            << QStringList{"--theme", "dark", "--no-auto-connect"} << QString() << "none" << 0 << 1
            << QStringList{"TovrinMeasurement: 已在运行，已交给其窗口。 未应用 --theme, --no-auto-connect："
                           "这些选项只对新启动的窗口有效。"};
        QTest::newRow("Qt's own options") << QStringList{"-style", "Fusion", "-reverse"} << QString() << "none" << 0 << 1
                                          << QStringList{"TovrinMeasurement: 已在运行，已交给其窗口。 未应用 -style, "
                                                         "-reverse：这些选项只对新启动的窗口有效。"};
        // The launch speaks its own language.
        QTest::newRow("--language with a picture")
            << QStringList{"--language", "en", "%1"} << "photo.png" << "picture" << 13 << 1
            << QStringList{"TovrinMeasurement: already running, and its window could not open %1: This file is not a "
                           "TOVRIN measurement recording and cannot be opened. Not applied: --language; these options "
                           "only take effect in a window that starts."};
    }
    void secondLaunchGoesToTheRunningWindow() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, file);
        QFETCH(QString, content);
        QFETCH(int, exitCode);
        QFETCH(int, tab);
        QFETCH(QStringList, lines);
        PrivateWindowHome windowHome;
        ProgramHome home;
        home.useInThisProcess();
        const QString path = file.isEmpty() ? QString() : home.file(file);
        writeContentAt(path, content);
        arguments.replaceInStrings(QStringLiteral("%1"), file);
        lines.replaceInStrings(QStringLiteral("%1"), path);

        RunningWindow running;
        QVERIFY(claimAndListen(running.claim, running.server));
        running.window->showMinimized();

        QProcess second;
        QSignalSpy finished(&second, &QProcess::finished);
        startWith(home, second, arguments,
                  {{QStringLiteral("DESKTOP_STARTUP_ID"), QStringLiteral("launcher-7_TIME1234")},
                   {QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("wayland-token-42")}});
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, kProgramLimitMs);
        const QByteArray said = second.readAllStandardError();
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QVERIFY2(second.exitCode() == exitCode, said.constData());
        QCOMPARE(programLines(said), lines);
        // The window came to the front whatever was asked, with the launch's tokens.
        TOVRIN_TRY_VERIFY(!(running.window->QWidget::windowState() & Qt::WindowMinimized));
        QCOMPARE(tokensGiven.size(), 1U);
        QCOMPARE(tokensGiven.front().startupId, QByteArray("launcher-7_TIME1234"));
        QCOMPARE(tokensGiven.front().activationToken, QByteArray("wayland-token-42"));
        QCOMPARE(running.window->controller().replayPath(), tab == 3 ? path : QString());
        QCOMPARE(currentTab(*running.window), tab);
        auto* box = running.window->findChild<QMessageBox*>(QStringLiteral("recordingOpenError"));
        QCOMPARE(box != nullptr && box->isVisible(), exitCode != 0);
        if (box != nullptr) {
            QVERIFY(box->text().endsWith(path));
        }
    }

    // A window that took the request but never said what became of it:
    // the launch cannot know whether it was done, and says so with its own
    // code rather than 0.
    void aHandOverWithoutAnAnswerEndsNonZero_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("line"); // %1: the recording's path
        QTest::newRow("plain launch") << QStringList{}
                                      << "TovrinMeasurement: 已在运行：已请其窗口显示到最前，未收到结果。";
        QTest::newRow("recording") << QStringList{"run.tov"}
                                   << "TovrinMeasurement: 已在运行：已请其窗口打开 %1，未收到结果。";
    }
    void aHandOverWithoutAnAnswerEndsNonZero() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, line);
        ProgramHome home;
        home.useInThisProcess();
        writeContentAt(home.file(QStringLiteral("run.tov")), QStringLiteral("recording"));
        // A running window that takes requests but never says what became of them.
        PathListener silent(instanceSocketPath());
        QVERIFY(silent.listening());
        connect(&silent.server(), &QLocalServer::newConnection, [&silent] {
            QLocalSocket* request = silent.server().nextPendingConnection();
            connect(request, &QLocalSocket::readyRead, request, [request] {
                request->readAll();
                request->putChar('1');
                request->disconnectFromServer();
            });
        });

        QProcess second;
        QSignalSpy finished(&second, &QProcess::finished);
        home.start(second, arguments);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, kProgramLimitMs);
        QCOMPARE(second.exitCode(), 19);
        if (line.contains(QStringLiteral("%1"))) {
            line = line.arg(home.file(QStringLiteral("run.tov")));
        }
        QCOMPARE(programLines(second.readAllStandardError()), QStringList{line});
    }

    // The launch needs no display of its own to hand over to the window
    // that runs on one (a shell over ssh, a cron job, a file manager of
    // another session).
    void withoutADisplayTheLaunchStillHandsOver_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("tab");
        QTest::newRow("plain launch") << QStringList{} << 1;
        QTest::newRow("recording") << QStringList{"run.tov"} << 3;
    }
    void withoutADisplayTheLaunchStillHandsOver() {
        QFETCH(QStringList, arguments);
        QFETCH(int, tab);
        PrivateWindowHome windowHome;
        ProgramHome home;
        home.useInThisProcess();
        writeContentAt(home.file(QStringLiteral("run.tov")), QStringLiteral("recording"));
        RunningWindow running;
        QVERIFY(claimAndListen(running.claim, running.server));

        home.removeVariables({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        QProcess second;
        QSignalSpy finished(&second, &QProcess::finished);
        home.start(second, arguments);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, kProgramLimitMs);
        const QByteArray said = second.readAllStandardError();
        QVERIFY2(second.exitCode() == 0, said.constData());
        QCOMPARE(programLines(said), QStringList{});
        QCOMPARE(tokensGiven.size(), 1U);
        QCOMPARE(currentTab(*running.window), tab);
    }

    // The window takes requests wherever the user's runtime folder is, also
    // where its path leaves no room for the socket's name in a socket's
    // address (108 bytes): a later launch hands over and ends, and the
    // window says nothing of it.
    void theWindowTakesRequestsWhereverTheRuntimeFolderIs_data() {
        QTest::addColumn<int>("depth"); // folders of 40 characters below the home
        QTest::newRow("the home's") << 0;
        QTest::newRow("longer than an address holds") << 3;
    }
    void theWindowTakesRequestsWhereverTheRuntimeFolderIs() {
        QFETCH(int, depth);
        ProgramHome home;
        QString folder = home.runtimeFolder();
        for (int level = 0; level < depth; ++level) {
            folder += QStringLiteral("/runtime-folder-of-a-user-on-a-long-path");
        }
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        home.setVariable(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        home.useInThisProcess();
        QVERIFY(depth == 0 || QFile::encodeName(instanceSocketPath()).size() > 108);

        QProcess window;
        home.start(window, {QStringLiteral("--no-auto-connect")});
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(instanceSocketPath()) || window.state() == QProcess::NotRunning,
                                 kProgramLimitMs);
        QVERIFY2(QFileInfo::exists(instanceSocketPath()), window.readAllStandardError().constData());
        const ProgramRun second = home.run({QStringLiteral("--configure")});
        ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
        const bool windowEnded = window.waitForFinished(kProgramLimitMs);
        endProcess(window);
        const QByteArray windowSaid = window.readAllStandardError();
        QVERIFY2(second.finished && windowEnded, windowSaid.constData());
        QVERIFY2(second.exitCode == 0, second.standardError.constData());
        QCOMPARE(programLines(second.standardError), QStringList());
        QCOMPARE(programLines(windowSaid), QStringList());
        QCOMPARE(window.exitCode(), 0);
        QVERIFY(!QFileInfo::exists(instanceSocketPath()));
    }

    // A window that cannot take requests (here the socket's place is held
    // by a folder) says so and why, so that a second window later is no
    // surprise.
    void aWindowThatTakesNoRequestsSaysWhy() {
        ProgramHome home;
        home.useInThisProcess();
        QVERIFY(QDir().mkpath(instanceSocketPath()));
        QProcess window;
        home.start(window, {QStringLiteral("--no-auto-connect")});
        QVERIFY(waitForEvent(home, window, QStringLiteral("session_start")));
        const QString expected =
            QStringLiteral("TovrinMeasurement: 此窗口不接收其他启动的请求（%1：").arg(instanceSocketPath());
        QByteArray said;
        static_cast<void>(QTest::qWaitFor(
            [&] { return (said += window.readAllStandardError()).contains(expected.toUtf8()) ||
                         window.state() == QProcess::NotRunning; },
            tovrin::test::kAsyncLimitMs));
        ::kill(static_cast<pid_t>(window.processId()), SIGTERM);
        QVERIFY(window.state() == QProcess::NotRunning || window.waitForFinished(kProgramLimitMs));
        said += window.readAllStandardError();
        const QStringList lines = programLines(said);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.front().startsWith(expected) &&
                     lines.front().endsWith(QStringLiteral("）：再次启动将打开另一个窗口。")),
                 qPrintable(lines.front()));
    }

    // A launch from the file manager (no terminal) whose file name cannot be
    // used: the running window shows why, in a box of its own, and comes to
    // the front; it opens nothing.
    void theWindowShowsWhyALaunchWithoutATerminalWasRefused() {
        PrivateWindowHome windowHome;
        ProgramHome home;
        home.useInThisProcess();
        RunningWindow running;
        QVERIFY(claimAndListen(running.claim, running.server));
        QProcess launch;
        QSignalSpy finished(&launch, &QProcess::finished);
        startWithLatin1Name(home, launch, {}, QString());
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, kProgramLimitMs);
        QCOMPARE(launch.exitCode(), 1);
        auto* box = running.window->findChild<QMessageBox*>(QStringLiteral("launchRefusal"));
        QVERIFY(box != nullptr);
        TOVRIN_TRY_VERIFY(box->isVisible());
        QCOMPARE(box->text(),
                 QStringLiteral("参数 caf\\xE9.tov 不是 UTF-8 编码的文本，无法按原样使用；请将文件改为 UTF-8 名称。"));
        QCOMPARE(tokensGiven.size(), 1U);
        QCOMPARE(running.window->controller().replayPath(), QString());
    }

    // A launch that gave up on a window that did not take its request (the
    // window was stopped) has ended with its code; when the window goes on,
    // it does not carry the request out: the user may have asked again. Each
    // request names a file that is no recording, which the window answers
    // with an error box on its display; the next launch's box comes after
    // the one the window would have shown for the launch that gave up, so
    // once it shows, a second box would show too.
    void aRequestWhoseLaunchGaveUpIsDropped() {
        PrivateXServer server;
        QVERIFY2(!server.display().isEmpty(), qPrintable(server.failure()));
        ProgramHome home;
        home.useInThisProcess();
        home.useX11Display(server.display());
        writeContentAt(home.file(QStringLiteral("given-up.tov")), QStringLiteral("text"));
        writeContentAt(home.file(QStringLiteral("next.tov")), QStringLiteral("text"));
        QProcess window;
        home.start(window, {QStringLiteral("--no-auto-connect")});
        QTRY_VERIFY_WITH_TIMEOUT(handOffToRunningInstance({}).outcome == OpenOutcome::Opened ||
                                     window.state() == QProcess::NotRunning,
                                 kProgramLimitMs);
        QCOMPARE(::kill(static_cast<pid_t>(window.processId()), SIGSTOP), 0);
        const ProgramRun gaveUp = home.run({QStringLiteral("given-up.tov")});
        QCOMPARE(::kill(static_cast<pid_t>(window.processId()), SIGCONT), 0);
        QVERIFY(gaveUp.finished);
        QCOMPARE(gaveUp.exitCode, 19);
        const ProgramRun next = home.run({QStringLiteral("next.tov")});
        XWindowSearch windows(server.display());
        std::vector<quint32> boxes;
        const bool shown = QTest::qWaitFor(
            [&] { return !(boxes = windows.allShownWithTitle("无法打开记录")).empty(); }, kProgramLimitMs);
        window.kill();
        window.waitForFinished();
        QVERIFY2(next.finished && next.exitCode == 13, next.standardError.constData());
        QVERIFY(windows.connected());
        QVERIFY(shown);
        QCOMPARE(boxes.size(), std::size_t{1});
    }

    void withoutARunningWindowTheLaunchRunsNormally() {
        ProgramHome home;
        home.useInThisProcess();
        writeContentAt(home.file(QStringLiteral("run.tov")), QStringLiteral("recording"));
        writeContentAt(home.file(QStringLiteral("next.tov")), QStringLiteral("recording"));

        QProcess first;
        home.start(first, {QStringLiteral("run.tov")});
        QVERIFY(first.waitForStarted());
        // It shows its window and takes over the user's instance socket: a
        // later launch's recording reaches it, and it says it opened it.
        HandoffAnswer answer;
        QTRY_VERIFY_WITH_TIMEOUT(
            (answer = handOffToRunningInstance({home.file(QStringLiteral("next.tov")), {}, {}, {}})).taken,
            kProgramLimitMs);
        QVERIFY(answer.outcome == OpenOutcome::Opened);
        // A plain second launch of the program ends at once.
        const ProgramRun second = home.run({});
        QVERIFY(second.finished);
        QCOMPARE(second.exitCode, 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }

    // Launches at the same instant: one of them runs the window, the others
    // hand over to it and end, however the start-ups interleave.
    void simultaneousLaunchesStartOneWindow() {
        ProgramHome home;
        home.useInThisProcess();
        int ended = 0;
        std::list<QProcess> launches(4);
        for (QProcess& launch : launches) {
            connect(&launch, &QProcess::finished, [&ended] { ++ended; });
        }
        for (QProcess& launch : launches) {
            home.start(launch, {});
        }
        // A window's launch writes a session log; a launch that hands over does not.
        QTRY_VERIFY_WITH_TIMEOUT(ended == 3 || home.sessionLogs().size() > 1, kProgramLimitMs);
        QByteArray said;
        for (QProcess& launch : launches) {
            said += launch.readAllStandardError();
        }
        QVERIFY2(home.sessionLogs().size() == 1, said.constData());
        QProcess* window = nullptr;
        for (QProcess& launch : launches) {
            if (launch.state() != QProcess::NotRunning) {
                QVERIFY(window == nullptr);
                window = &launch;
                continue;
            }
            QVERIFY2(launch.exitStatus() == QProcess::NormalExit && launch.exitCode() == 0, said.constData());
        }
        // A launch that waited for the window's start may say that it waits;
        // nothing else.
        for (const QString& line : programLines(said)) {
            QCOMPARE(line, QStringLiteral("TovrinMeasurement: 正在等待本用户的另一次启动打开其窗口（它可能正显示对话框）……"));
        }
        QVERIFY(window != nullptr);
        // The window that runs is the one that takes requests.
        QVERIFY(handOffToRunningInstance({}).outcome == OpenOutcome::Opened);
        window->kill();
        window->waitForFinished();
    }

    void socketAnswersOnlyWellFormedRequests_data() {
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QStringList>("received"); // path, workspace, startup id, token, refusal
        const auto encode = [](quint32 magic, const HandoffRequest& request) {
            QByteArray bytes;
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_0);
            out << magic << request;
            return bytes;
        };
        constexpr quint32 kMagic = 0x54565233;
        QTest::newRow("recording") << encode(kMagic, {QStringLiteral("/data/run.tov"), {}, {"id-1", "tk-1"}, {}})
                                   << QByteArray("1\x02", 2)
                                   << QStringList{"/data/run.tov", "-1", "id-1", "tk-1", ""};
        QTest::newRow("workspace") << encode(kMagic, {QString(), 3, {}, {}}) << QByteArray("1\x02", 2)
                                   << QStringList{"", "3", "", "", ""};
        QTest::newRow("a launch's refusal") << encode(kMagic, {QString(), {}, {"id-2", {}}, QStringLiteral("参数 x")})
                                            << QByteArray("1\x02", 2) << QStringList{"", "-1", "id-2", "", "参数 x"};
        QTest::newRow("the previous format's request")
            << encode(0x54565232, {QStringLiteral("/data/run.tov"), {}, {}, {}}) << QByteArray() << QStringList{};
        QTest::newRow("an older launch's request") << encode(0x54565231, {QStringLiteral("/data/run.tov"), {}, {}, {}})
                                                   << QByteArray() << QStringList{};
        QTest::newRow("oversized") << QByteArray(70 * 1024, 'x') << QByteArray() << QStringList{};
    }
    void socketAnswersOnlyWellFormedRequests() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, answer);
        QFETCH(QStringList, received);
        ProgramHome home;
        home.useInThisProcess();
        QStringList fields;
        // The receiver's outcome travels back as the answer's second byte.
        InstanceClaim claim;
        InstanceHandoffServer server(
            [&](const HandoffRequest& taken) {
                fields = {taken.path, QString::number(taken.workspace.value_or(-1)),
                          QString::fromLatin1(taken.tokens.startupId),
                          QString::fromLatin1(taken.tokens.activationToken), taken.refusal};
                return OpenOutcome::Unreadable;
            },
            nullptr);
        QVERIFY(claimAndListen(claim, server));

        QLocalSocket client;
        QSignalSpy disconnected(&client, &QLocalSocket::disconnected);
        QVERIFY(connectToPath(client, instanceSocketPath()));
        client.write(request);
        QTRY_VERIFY_WITH_TIMEOUT(disconnected.count() == 1, 20000); // the window closes every request
        QCoreApplication::processEvents();
        QCOMPARE(client.readAll(), answer);
        QCOMPARE(fields, received);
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
        const auto nothing = [](const HandoffRequest&) { return OpenOutcome::Opened; };
        InstanceClaim liveClaim;
        InstanceHandoffServer live(nothing, nullptr);
        if (before == u"live") {
            QVERIFY(claimAndListen(liveClaim, live));
        } else if (before == u"stale") {
            QFile leftover(instanceSocketPath());
            QVERIFY(leftover.open(QIODevice::WriteOnly));
        }
        InstanceClaim nextClaim;
        InstanceHandoffServer next(nothing, nullptr);
        QCOMPARE(claimAndListen(nextClaim, next), listens);
        if (before == u"live") {
            // The running window keeps its socket.
            QLocalSocket client;
            QVERIFY(connectToPath(client, instanceSocketPath()));
        }
    }
};

QTEST_MAIN(SingleInstanceTest)
#include "test_single_instance.moc"
