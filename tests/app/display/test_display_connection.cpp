// The program on displays that do not serve it, and on one that goes away
// while it runs: it names the display and why, goes offscreen where nobody
// is at the screen, ends with its own code where a window was to show, and
// never aborts or hangs; a display lost during a run ends the run in order.
#include "local_sockets.h"
#include "private_x_server.h"
#include "program_runner.h"
#include "tests/support/async_wait.h"

#include "app/single_instance/instance_handoff.h"

#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QTcpServer>
#include <QtTest>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace testsupport;

namespace {

// The displays of the rows, each set up by the test.
enum class Setting {
    RefusingServer,       // an X server that takes only clients with its cookie
    StoppedServer,        // an X server stopped by SIGSTOP
    FullQueue,            // a display socket whose listen queue is full
    SilentListener,       // a TCP listener on an X11 port that never answers
    PathForm,             // DISPLAY names a socket path that does not exist
    UnknownPlatform,      // -platform names no plug-in
    WaylandPlatformOnX11, // -platform wayland in a session with only DISPLAY
    SilentCompositor,     // WAYLAND_DISPLAY names a socket that accepts and never answers
    AnsweringCompositor,  // a compositor that answers, in a session without Qt's Wayland plug-in
};

// The first X11 TCP port above the usual displays that this test can take.
bool listenOnFreeX11Port(QTcpServer& server, int& displayNumber) {
    for (int number = 100; number < 1000; ++number) {
        if (server.listen(QHostAddress::LocalHost, static_cast<quint16>(6000 + number))) {
            displayNumber = number;
            return true;
        }
    }
    return false;
}

// A display's socket in Linux's abstract namespace, where the X client
// library looks first, with a listen queue that connections nobody accepts
// have filled: a connect to it waits. On a display number no server uses.
class FullDisplaySocket {
public:
    FullDisplaySocket() {
        for (int number = 500; number < 1000 && number_ < 0; ++number) {
            const QByteArray name = "/tmp/.X11-unix/X" + QByteArray::number(number);
            if (QFileInfo::exists(QString::fromLatin1(name))) {
                continue;
            }
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, name.constData(), static_cast<std::size_t>(name.size()));
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
                ::listen(listener, 0) != 0) {
                ::close(listener);
                continue;
            }
            descriptors_.push_back(listener);
            number_ = number;
            // Until the queue takes no more.
            for (int filled = 0; filled < 64; ++filled) {
                const int filler = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
                descriptors_.push_back(filler);
                if (::connect(filler, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
                    full_ = errno == EAGAIN;
                    break;
                }
            }
        }
    }
    ~FullDisplaySocket() {
        for (const int descriptor : descriptors_) {
            ::close(descriptor);
        }
    }
    FullDisplaySocket(const FullDisplaySocket&) = delete;
    FullDisplaySocket& operator=(const FullDisplaySocket&) = delete;

    // ":N"; empty unless the queue is full.
    QString display() const { return full_ ? QStringLiteral(":%1").arg(number_) : QString(); }

private:
    std::vector<int> descriptors_;
    int number_ = -1;
    bool full_ = false;
};

// A Wayland compositor's socket, serving each connection on a thread of its
// own: the answering one completes the protocol's round trip (the callback
// of each sync request is done at once), the silent one reads and never
// says a word.
class FakeCompositor {
public:
    FakeCompositor(const QString& path, bool answers) : answers_(answers) {
        const QByteArray encoded = QFile::encodeName(path);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (static_cast<std::size_t>(encoded.size()) >= sizeof address.sun_path) {
            return;
        }
        std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size()));
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (::bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 4) != 0) {
            ::close(listener_);
            listener_ = -1;
            return;
        }
        server_ = std::thread([this] { serve(); });
    }
    ~FakeCompositor() {
        if (listener_ >= 0) {
            ::shutdown(listener_, SHUT_RDWR);
            server_.join();
            ::close(listener_);
        }
    }
    FakeCompositor(const FakeCompositor&) = delete;
    FakeCompositor& operator=(const FakeCompositor&) = delete;
    bool listening() const { return listener_ >= 0; }

private:
    void serve() {
        std::vector<int> clients;
        for (int client = 0; (client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0;) {
            clients.push_back(client);
            std::array<std::uint32_t, 3> sync{};
            if (answers_ && ::recv(client, sync.data(), sizeof sync, MSG_WAITALL) == sizeof sync) {
                const std::array<std::uint32_t, 3> done{sync[2], 12U << 16U, 1};
                static_cast<void>(::send(client, done.data(), sizeof done, MSG_NOSIGNAL));
            }
        }
        for (const int client : clients) {
            ::close(client);
        }
    }

    bool answers_;
    int listener_ = -1;
    std::thread server_;
};

bool waylandPluginInstalled() {
    return QLibraryInfo::path(QLibraryInfo::PluginsPath).isEmpty() ||
           !QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"))
                .entryList({QStringLiteral("*qwayland*")}, QDir::Files)
                .isEmpty();
}

const QString kOffscreen = QStringLiteral("，在 offscreen 平台上运行");
const QString kNoWindow = QStringLiteral("，无法显示窗口；自检选项可在无显示器时运行");

} // namespace

class DisplayConnectionTest : public QObject {
    Q_OBJECT

private slots:
    // Each display for a self-test (offscreen, with its notice) and for a
    // window (16). The expected line holds %1 for the display's name.
    void aDisplayThatDoesNotServeIsNamed_data() {
        QTest::addColumn<Setting>("setting");
        QTest::addColumn<bool>("selfTest");
        QTest::addColumn<QString>("line");
        struct Case {
            const char* name;
            Setting setting;
            QString reach;
        };
        const QList<Case> cases = {
            {"refusing server", Setting::RefusingServer,
             "TovrinMeasurement: 无法连接显示器 %1（DISPLAY：服务器拒绝连接：Authorization required, but no "
             "authorization protocol specified）"},
            {"stopped server", Setting::StoppedServer, "TovrinMeasurement: 无法连接显示器 %1（DISPLAY：5 秒内无应答）"},
            {"full listen queue", Setting::FullQueue, "TovrinMeasurement: 无法连接显示器 %1（DISPLAY：5 秒内无应答）"},
            {"silent listener", Setting::SilentListener,
             "TovrinMeasurement: 无法连接显示器 %1（DISPLAY：5 秒内无应答）"},
            {"path form", Setting::PathForm, "TovrinMeasurement: 无法连接显示器 %1（DISPLAY：连接失败）"},
            {"wayland platform, X11 session", Setting::WaylandPlatformOnX11,
             "TovrinMeasurement: 平台 wayland（-platform）所需的 WAYLAND_DISPLAY 为空"},
            {"silent compositor", Setting::SilentCompositor,
             "TovrinMeasurement: 无法连接显示器 %1（WAYLAND_DISPLAY：5 秒内无应答）"},
            {"compositor without Qt's plug-in", Setting::AnsweringCompositor,
             "TovrinMeasurement: 无法连接显示器 %1（WAYLAND_DISPLAY：未安装 Qt 的 Wayland 平台插件）"},
        };
        for (const Case& c : cases) {
            QTest::addRow("%s, self-test", c.name) << c.setting << true << c.reach + kOffscreen;
            QTest::addRow("%s, window", c.name) << c.setting << false << c.reach + kNoWindow;
        }
        const QString unknownPlatform = QStringLiteral(
            "TovrinMeasurement: 无法启动平台插件 bogus：Could not find the Qt platform plugin \"bogus\" in \"\"");
        QTest::newRow("unknown platform, self-test") << Setting::UnknownPlatform << true << unknownPlatform;
        QTest::newRow("unknown platform, window") << Setting::UnknownPlatform << false << unknownPlatform;
    }
    void aDisplayThatDoesNotServeIsNamed() {
        QFETCH(Setting, setting);
        QFETCH(bool, selfTest);
        QFETCH(QString, line);
        ProgramHome home;
        home.removeVariables({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY"});
        QStringList arguments;
        QString display;
        std::optional<PrivateXServer> server;
        QTcpServer listener;
        std::optional<FullDisplaySocket> fullSocket;
        const SocketFolder socketFolder;
        std::optional<FakeCompositor> compositor;
        QString variable = QStringLiteral("DISPLAY");
        switch (setting) {
        case Setting::RefusingServer:
            server.emplace(PrivateXServer::Access::CookieOnly);
            display = server->display();
            // The user's own cookies are not the server's.
            home.setVariable(QStringLiteral("XAUTHORITY"), home.file(QStringLiteral("no-cookies")));
            break;
        case Setting::StoppedServer:
            server.emplace();
            display = server->display();
            server->stop();
            break;
        case Setting::FullQueue:
            fullSocket.emplace();
            display = fullSocket->display();
            QVERIFY(!display.isEmpty());
            break;
        case Setting::SilentListener: {
            int number = 0;
            QVERIFY(listenOnFreeX11Port(listener, number));
            display = QStringLiteral("127.0.0.1:%1").arg(number);
            break;
        }
        case Setting::PathForm:
            display = QStringLiteral("/nonexistent/x:0");
            break;
        case Setting::UnknownPlatform:
            arguments << QStringLiteral("-platform") << QStringLiteral("bogus");
            break;
        case Setting::WaylandPlatformOnX11:
            arguments << QStringLiteral("-platform") << QStringLiteral("wayland");
            display = QStringLiteral(":4711");
            break;
        case Setting::SilentCompositor:
        case Setting::AnsweringCompositor:
            if (setting == Setting::AnsweringCompositor && waylandPluginInstalled()) {
                QSKIP("Qt's Wayland plug-in is installed here");
            }
            QVERIFY(socketFolder.isValid());
            display = socketFolder.path() + QStringLiteral("/wayland-test");
            compositor.emplace(display, setting == Setting::AnsweringCompositor);
            QVERIFY(compositor->listening());
            variable = QStringLiteral("WAYLAND_DISPLAY");
            break;
        }
        if (server) {
            QVERIFY2(!display.isEmpty(), qPrintable(server->failure()));
        }
        if (!display.isEmpty()) {
            home.setVariable(variable, display);
        }
        arguments << (selfTest ? QStringList{"--config-screenshot", "c.png"} : QStringList{"--no-auto-connect"});
        const bool offscreen = selfTest && setting != Setting::UnknownPlatform;
        QElapsedTimer clock;
        clock.start();
        const ProgramRun run = home.run(arguments);
        const qint64 elapsedMs = clock.elapsed();
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(programLines(run.standardError), QStringList{line.arg(display)});
        QCOMPARE(run.exitCode, offscreen ? 0 : 16);
        if (offscreen) {
            QVERIFY(QFileInfo(home.file(QStringLiteral("c.png"))).size() > 0);
        } else {
            // The 5 s the display had to answer, and the start of a
            // sanitizer build on a busy machine; far from a hang.
            QVERIFY2(elapsedMs < 30000, qPrintable(QString::number(elapsedMs)));
        }
    }

    // The X server goes away during a run (killed, as when an ssh -X link
    // drops): the run ends as a signal would end it, with its own code and
    // one line. A recording under way is finished with its footer and the
    // session log says so before its end; the window's hand-over socket is
    // gone.
    // The server is named as ":N" or as "unix:N", each a display that the
    // program takes before it is lost. Logging rules that quiet Qt's
    // warnings, as users set them to quiet Qt, change nothing; nor does a
    // plug-in's warning that never reaches the program at all.
    void aLostDisplayEndsTheRunInOrder_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("recording");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("loggingRules"); // QT_LOGGING_RULES; empty: not set
        QTest::addColumn<bool>("warningsUnsaid");  // Qt's warnings end before any handler
        const QStringList recordDemo{"--record-demo", "demo.tov"};
        const QStringList window{"--no-auto-connect"};
        const QString demo = QStringLiteral("demo.tov");
        QTest::newRow("recording") << recordDemo << demo << QString() << QString() << false;
        QTest::newRow("window, unix form") << window << QString() << QStringLiteral("unix") << QString() << false;
        QTest::newRow("recording, every warning quieted")
            << recordDemo << demo << QString() << QStringLiteral("*.warning=false") << false;
        QTest::newRow("window, default warnings quieted")
            << window << QString() << QString() << QStringLiteral("default.warning=false") << false;
        QTest::newRow("window, rules that keep warnings")
            << window << QString() << QString() << QStringLiteral("*.debug=false;qt.*=false") << false;
        QTest::newRow("recording, no warning said") << recordDemo << demo << QString() << QString() << true;
        QTest::newRow("window, no warning said, everything quieted")
            << window << QString() << QString() << QStringLiteral("*=false") << true;
    }
    void aLostDisplayEndsTheRunInOrder() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, recording);
        QFETCH(QString, host);
        QFETCH(QString, loggingRules);
        QFETCH(bool, warningsUnsaid);
        PrivateXServer server;
        QVERIFY2(!server.display().isEmpty(), qPrintable(server.failure()));
        ProgramHome home;
        home.removeVariables({"WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_LOGGING_RULES"});
        home.setVariable(QStringLiteral("DISPLAY"), host + server.display());
        if (!loggingRules.isEmpty()) {
            home.setVariable(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
        }
        if (warningsUnsaid) {
            home.setVariable(QStringLiteral("LD_PRELOAD"), QStringLiteral(TOVRIN_WITHOUT_QT_WARNINGS));
            // A sanitizer runtime that is not the first library loaded may
            // refuse to start otherwise.
            home.setVariable(QStringLiteral("ASAN_OPTIONS"),
                             qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
        }
        home.useInThisProcess();
        QProcess process;
        home.start(process, arguments);
        bool running = false;
        if (!recording.isEmpty()) {
            running = waitForEvent(home, process, QStringLiteral("recording_started")) &&
                      waitForRecordedBlocks(process, home.file(recording));
        } else {
            running = waitForEvent(home, process, QStringLiteral("session_start")) &&
                      QTest::qWaitFor([&] { return QFileInfo::exists(tovrin::desktop::instanceSocketPath()) ||
                                                   process.state() == QProcess::NotRunning; },
                                      tovrin::test::kAsyncLimitMs) &&
                      process.state() == QProcess::Running;
        }
        if (running) {
            server.kill();
        }
        const bool finished = process.waitForFinished(tovrin::test::kAsyncLimitMs);
        endProcess(process);
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(running && finished, errors.constData());
        // A crash is told with what the program wrote before it: the
        // sanitizer's report or the last lines of the ending.
        QVERIFY2(process.exitStatus() == QProcess::NormalExit, errors.constData());
        QCOMPARE(programLines(errors), QStringList{QStringLiteral("TovrinMeasurement: 与显示器的连接已断开")});
        // Said once, in the program's words: never Qt's English first.
        QVERIFY2(!errors.contains("The X11 connection broke"), errors.constData());
        QCOMPARE(process.exitCode(), 18);
        const QStringList events = sessionLogEvents(onlyLog(home));
        if (!recording.isEmpty()) {
            QVERIFY(finishedWithBlocks(home.file(recording)));
            QCOMPARE(events.count(QStringLiteral("recording_completed")), 1);
        }
        QCOMPARE(events.constLast(), QStringLiteral("session_end"));
        QVERIFY(!QFileInfo::exists(tovrin::desktop::instanceSocketPath()));
    }
};

QTEST_MAIN(DisplayConnectionTest)
#include "test_display_connection.moc"
