// The command line through the built program, as a user or a script runs
// it: every exit code, the validation order and the texts on standard
// output and standard error.
#include "local_sockets.h"
#include "private_x_server.h"
#include "program_runner.h"
#include "tests/support/async_wait.h"
#include "x_window_search.h"

#include "app/single_instance/instance_claim.h"
#include "app/single_instance/instance_handoff.h"
#include "tests/desktop/controller/replay_recordings.h"

#include <QDirIterator>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>

#include <array>
#include <cstring>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace testsupport;

namespace {

const QByteArray kVersionLine = "TovrinMeasurement 1.6.2\n";
const QString kConflictLine =
    "TovrinMeasurement: Opening a recording cannot be combined with acquisition/workspace options.";
const QString kHardwareWithSimulationLine =
    "TovrinMeasurement: --connect-vmt620, --record-hardware and --verify-sensor-settings cannot be combined with "
    "--simulate-multi or --record-demo.";
// This constant and the next are only openings: the reason follows the colon, and saysWhy()
// compares the start of the line.
const QString kNotConnectedLine = "TovrinMeasurement: 仪器未连接：";
const QString kNotOpenedLine = "TovrinMeasurement: 记录未能打开：";
// Expected when a self-test falls back to offscreen by itself. A launch that was told to use
// offscreen prints no such line.
const QString kOffscreenLine = "TovrinMeasurement: 没有显示器（DISPLAY 和 WAYLAND_DISPLAY 均为空），在 offscreen 平台上运行";

// The value is quoted in the message as it was typed, so a refused "english" appears as 'english'.
QString languageLine(const QString& value) {
    return "TovrinMeasurement: Unsupported interface language '" + value + "' (expected zh_CN, zh_TW or en)";
}

// Lists files at any depth, hidden ones included, because settings and locks often have names that
// start with a dot. Folders are not in the list, only what is in them.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(it.next());
    }
    return files;
}

// A launch that fails says why in exactly one line of its own on standard
// error, starting with the expected text; one that ends with 0 says nothing
// there.
bool saysWhy(const QByteArray& standardError, const QString& expectedStart) {
    const QStringList lines = programLines(standardError);
    // The empty expectation needs its own branch: every text starts with the empty text, so
    // startsWith() would accept any line where none is allowed.
    return expectedStart.isEmpty() ? lines.isEmpty() : lines.size() == 1 && lines.front().startsWith(expectedStart);
}

// Writes a small valid recording under any name in the home folder. The name may end in something
// other than .tov, which the rec.tov.bak row relies on.
void writeRecordingIn(const ProgramHome& home, const QString& name) {
    writeRecording(home.path() + QLatin1Char('/') + name, {ratiometricBridge()}, {rampBlock(0, 200)});
}

// What a compositor that died leaves behind: its socket's name, with nobody
// listening.
bool leaveDeadSocket(const QString& path) {
    const QByteArray name = path.toLocal8Bit();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address has a fixed field for the path, 108 bytes on Linux, and one byte is kept for the
    // closing zero. A path of 107 bytes fits; one of 108 is refused here instead of being cut off
    // and naming another file.
    if (static_cast<std::size_t>(name.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Binding creates the socket's name in the file system, and closing the descriptor does not
    // remove it. As listen() is never called, a later connection finds the name but is refused.
    const bool bound = descriptor >= 0 && ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address),
                                                 sizeof address) == 0;
    ::close(descriptor);
    return bound;
}

// An X11 display number that no server on this computer serves.
const QString kDeadX11 = QStringLiteral(":4711");

// The user's running window, as a launch meets it: it takes the instance
// and keeps the paths it is handed, opening each.
struct WindowStandIn {
    // Both lists are declared before the server, whose callback appends to them, so they exist
    // before it is made and are destroyed after it.
    QStringList received;
    QStringList refusals;
    tovrin::desktop::InstanceHandoffServer server{[this](const tovrin::desktop::HandoffRequest& request) {
                                                      // A request carries either a recording's path or the
                                                      // text of a refusal. They go to separate lists so
                                                      // that a test can show that one arrived and the
                                                      // other did not.
                                                      if (request.refusal.isEmpty()) {
                                                          received.append(request.path);
                                                      } else {
                                                          refusals.append(request.refusal);
                                                      }
                                                      // The launch is told that its request was dealt
                                                      // with, whatever it held. Its exit code is then its
                                                      // own matter: 0 after a recording, 1 after a refused
                                                      // name.
                                                      return tovrin::desktop::OpenOutcome::Opened;
                                                  },
                                                  nullptr};
    tovrin::desktop::InstanceClaim claim;

    bool listen() { return claim.waitForTurn() && claim.takeInstance() && server.listen(claim); }
};

// A pseudo-terminal for a launch's standard error, as a terminal emulator
// gives one.
class Terminal {
public:
    Terminal() {
        std::array<char, 256> name{};
        // If no pseudo-terminal can be had, the path stays empty and isOpen() reports it, so a
        // test can stop before it starts a launch with a useless name.
        if (::openpty(&master_, &slave_, name.data(), nullptr, nullptr) == 0) {
            path_ = QString::fromLocal8Bit(name.data());
        }
    }
    ~Terminal() {
        for (const int descriptor : {slave_, master_}) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
    }
    // A copy would own the same two descriptors, and each would be closed twice.
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;
    bool isOpen() const { return !path_.isEmpty(); }
    QString path() const { return path_; }
    // What reached the terminal so far, with its line ends as written.
    QByteArray readAll() const {
        QByteArray text;
        std::array<char, 4096> chunk{};
        pollfd waiting{master_, POLLIN, 0};
        // The zero timeout takes what is waiting and returns at once, so a caller has to wait for
        // the program's end first to get the whole text. What was read is gone from the terminal:
        // a second call gives only newer text.
        while (::poll(&waiting, 1, 0) == 1 && (waiting.revents & POLLIN) != 0) {
            const ssize_t count = ::read(master_, chunk.data(), chunk.size());
            if (count <= 0) {
                break;
            }
            text.append(chunk.data(), count);
        }
        // A terminal writes each line feed as a carriage return and a line feed. They are turned
        // back only when all chunks are joined, so a pair split between two reads of 4096 bytes is
        // still found.
        return text.replace("\r\n", "\n");
    }

private:
    // The master side is what the test reads; -1 means not open, which the destructor skips.
    int master_ = -1;
    // The test keeps the program's side open as well, so the terminal does not count as hung up
    // when the launch ends and its text can still be read afterwards.
    int slave_ = -1;
    QString path_;
};

} // namespace

// Every test function makes a new ProgramHome, so recordings, settings and logs of one case cannot
// decide the result of another. The wait for a program's end is checked before its exit code,
// because a code means nothing for a program still running.
class CommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void loneVersionRequestTouchesNothing_data() {
        QTest::addColumn<QString>("option");
        QTest::newRow("-v") << QStringLiteral("-v");
        QTest::newRow("--version") << QStringLiteral("--version");
    }
    void loneVersionRequestTouchesNothing() {
        QFETCH(QString, option);
        ProgramHome home;
        const ProgramRun run = home.run({option});
        QVERIFY(run.finished);
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.standardOutput, kVersionLine);
        // Compared as raw bytes and not through programLines(), so a remark from Qt or a plug-in
        // would fail the test as well.
        QCOMPARE(run.standardError, QByteArray());
        // The home starts out without files, and an empty list afterwards shows that the request
        // made no settings, log or lock there.
        QCOMPARE(filesUnder(home.path()), QStringList());
    }

    // The output text may be found anywhere in standard output, and the error line is only the
    // start of the one line expected. An empty output text is contained in any output, so rows
    // with it say nothing about standard output.
    void launchEndsWithItsExitCode_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("outputText");
        QTest::addColumn<QString>("errorLine");
        const QByteArray none;
        const QString nothing;
        // The version request wins over the recording named beside it: the launch answers and ends
        // with 0.
        QTest::newRow("version with a recording") << QStringList{"-v", "rec.tov"} << 0 << kVersionLine << nothing;
        // The expected piece runs across a line break, so it also fixes where the help text wraps
        // and how far the next line is indented.
        QTest::newRow("help") << QStringList{"--help"} << 0
                              << QByteArray("serial port\n                                     (/dev/ttyACM*)\n") << nothing;
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 1 << none
                                        << QStringLiteral("TovrinMeasurement: Unknown option '--frobnicate'.");
        // A parser that takes one dash as a row of one-letter options would complain about single
        // letters. The message has to name the word as the user typed it, and not the value after
        // it.
        QTest::newRow("unknown option with one dash, named whole")
            << QStringList{"-platfrm", "offscreen"} << 1 << none
            << QStringLiteral("TovrinMeasurement: Unknown option '-platfrm'.");
        // Both unknown options share one line, and '--frob' is named without its "=1". The words
        // that were meant as values are not reported.
        QTest::newRow("unknown options, each named whole")
            << QStringList{"-stlye", "Fusion", "--frob=1"} << 1 << none
            << QStringLiteral("TovrinMeasurement: Unknown options: '-stlye', '--frob'.");
        QTest::newRow("missing value") << QStringList{"--theme"} << 1 << none
                                       << QStringLiteral("TovrinMeasurement: Missing value after '--theme'.");
        QTest::newRow("two recordings")
            << QStringList{"rec.tov", "other.tov"} << 1 << none
            << QStringLiteral("TovrinMeasurement: Only one recording can be opened at a time (2 were named).");
        QTest::newRow("two ports") << QStringList{"--connect-vmt620", "--vmt620-port", "/dev/a", "--vmt620-port", "/dev/b"}
                                   << 1 << none << QStringLiteral("TovrinMeasurement: --vmt620-port can be given only once.");
        // Three rows share this text. With a demo or a recording the port still has no instrument
        // option to serve, and the launch ends with 1, before a recording could lead to code 13.
        const QString portAlone = QStringLiteral(
            "TovrinMeasurement: --vmt620-port needs --connect-vmt620, --record-hardware or --verify-sensor-settings.");
        QTest::newRow("port without an instrument option") << QStringList{"--vmt620-port", "/dev/null"} << 1 << none
                                                           << portAlone;
        QTest::newRow("port with the demo") << QStringList{"--record-demo", "demo.tov", "--vmt620-port", "/dev/null"}
                                            << 1 << none << portAlone;
        QTest::newRow("port with a recording") << QStringList{"rec.tov", "--vmt620-port", "/dev/null"} << 1 << none
                                               << portAlone;

        // Options that take a value are given one, so that the launch gets past the check for
        // missing values and fails on the conflict itself.
        const QList<QStringList> acquisitionOrWorkspace = {
            {"--connect-vmt620"},         {"--record-hardware", "hw.tov"}, {"--verify-sensor-settings", "report.json"},
            {"--simulate-multi"},         {"--record-demo", "demo.tov"},   {"--screenshot", "shot.png"},
            {"--config-screenshot", "c.png"}, {"--configure"},             {"--calibration"}};
        for (const QStringList& option : acquisitionOrWorkspace) {
            // The recording comes first and the option after it; the row is named after the option
            // so that a failure shows which one it was.
            QTest::addRow("recording with %s", qPrintable(option.front()))
                << (QStringList{"rec.tov"} + option) << 13 << none << kConflictLine;
        }
        // Two things are wrong here, and the code tells which check comes first: 13 for the
        // conflict, not 14 for the language.
        QTest::newRow("conflict before a bad language") << QStringList{"--language", "english", "--configure", "rec.tov"}
                                                        << 13 << none << kConflictLine;
        QTest::newRow("unknown language") << QStringList{"--language", "english"} << 14 << none
                                          << languageLine("english");
        QTest::newRow("unknown theme")
            << QStringList{"--theme", "purple"} << 15 << none
            << QStringLiteral("TovrinMeasurement: Unsupported interface theme 'purple' (expected light or dark)");
        // The language is checked before the theme, so the launch ends with 14 and its single line
        // does not mention the theme.
        QTest::newRow("bad language before bad theme") << QStringList{"--language", "fr", "--theme", "purple"} << 14
                                                       << none << languageLine("fr");
        // Opening /dev/null as the port would end with 5, as the row for an instrument that is not
        // connected shows. Code 4 therefore proves that the options were compared before a port
        // was tried.
        QTest::newRow("hardware with the simulator, before any port")
            << QStringList{"--connect-vmt620", "--simulate-multi", "--vmt620-port", "/dev/null"} << 4 << none
            << kHardwareWithSimulationLine;
        QTest::newRow("hardware recording with the demo")
            << QStringList{"--record-hardware", "hw.tov", "--record-demo", "demo.tov"} << 4 << none
            << kHardwareWithSimulationLine;
        QTest::newRow("instrument not connected") << QStringList{"--connect-vmt620", "--vmt620-port", "/dev/null"} << 5
                                                  << none << kNotConnectedLine;
        // The first launch gives the reason, as a launch that hands over does.
        QTest::newRow("unreadable recording, unattended, no dialog")
            << QStringList{"--startup-screenshot", "shot.png", "missing.tov"} << 13 << none
            << kNotOpenedLine + "missing.tov（无法读取此 .tov 记录，请检查文件路径及文件内容。）";
        // The file has the right suffix but plain text inside, and its message differs from that
        // for a file that is missing.
        QTest::newRow("not a recording, unattended")
            << QStringList{"--startup-screenshot", "shot.png", "notes.tov"} << 13 << none
            << kNotOpenedLine + "notes.tov（此文件不是 TOVRIN 测量记录，无法打开。）";
        // A recording is known by its first bytes, whatever its name.
        QTest::newRow("recording with a suffix after .tov, unattended")
            << QStringList{"--startup-screenshot", "shot.png", "rec.tov.bak"} << 0 << none << nothing;
    }
    void launchEndsWithItsExitCode() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, outputText);
        QFETCH(QString, errorLine);
        ProgramHome home;
        // The files are made for each row, whether its arguments name them or not. Only
        // missing.tov is left out, as its row needs a name with no file behind it.
        writeRecordingIn(home, QStringLiteral("rec.tov"));
        writeRecordingIn(home, QStringLiteral("rec.tov.bak"));
        QFile notes(home.file(QStringLiteral("notes.tov")));
        QVERIFY(notes.open(QIODevice::WriteOnly) && notes.write("bridge 2 mV/V\n") > 0);
        // Closing writes the buffered text to disk, so the program finds the content and not an
        // empty file.
        notes.close();
        const ProgramRun run = home.run(arguments);
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.standardOutput.contains(outputText), run.standardOutput.constData());
        QVERIFY2(saysWhy(run.standardError, errorLine), run.standardError.constData());
    }

    // A named port that cannot be opened ends the launch with a line that
    // says what is wrong with that path, not that no port was found.
    void aNamedPortSaysWhatIsWrongWithIt_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("reason");
        // The numbers are the system's own error codes on Linux: 2 for a path that does not exist
        // and 25 for a file that is no terminal. The expected text stops before the closing
        // bracket, so the message may go on after it.
        QTest::newRow("does not exist") << "/nonexistent/ttyACM9"
                                        << "无法打开 VMT620 串口 /nonexistent/ttyACM9（系统错误 2；串口不存在";
        QTest::newRow("not a terminal") << "/dev/null" << "无法打开 VMT620 串口 /dev/null（系统错误 25；此路径不是串口终端设备";
    }
    void aNamedPortSaysWhatIsWrongWithIt() {
        QFETCH(QString, port);
        QFETCH(QString, reason);
        ProgramHome home;
        const ProgramRun run = home.run({"--connect-vmt620", "--vmt620-port", port});
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 5);
        QVERIFY2(saysWhy(run.standardError, kNotConnectedLine + reason), run.standardError.constData());
    }

    // Without a display the launches that need no one at the screen still
    // run, offscreen, and say so once; a window to be used cannot be shown,
    // and the launch says so and ends with its own code.
    void withoutADisplay_data() {
        // The error lines are listed in the order they must appear, each as the start of a line. A
        // name under "written" is a file that has to exist and hold something afterwards; an empty
        // one means there is nothing to look for.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("outputText");
        QTest::addColumn<QStringList>("errorLines");
        QTest::addColumn<QString>("written");
        const QByteArray none;
        QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("--record-hardware <path>") << QStringList{}
                              << QString();
        QTest::newRow("version") << QStringList{"--version"} << 0 << kVersionLine << QStringList{} << QString();
        QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 1 << none
                                        << QStringList{"TovrinMeasurement: Unknown option '--frobnicate'."} << QString();
        // The screenshot would run offscreen, but the bad theme ends the launch earlier, so the
        // remark about offscreen must not appear.
        QTest::newRow("bad theme") << QStringList{"--theme", "purple", "--screenshot", "s.png"} << 15 << none
                                   << QStringList{"TovrinMeasurement: Unsupported interface theme 'purple' (expected "
                                                  "light or dark)"}
                                   << QString();
        QTest::newRow("configuration screenshot")
            << QStringList{"--config-screenshot", "c.png"} << 0
            << QByteArray("TovrinMeasurement: 自检通过，已写入 c.png，c.png.metadata.json\n")
            << QStringList{kOffscreenLine} << QStringLiteral("c.png");
        // Two lines are expected in this order: first where the program runs, then why the
        // instrument could not be reached.
        QTest::newRow("sensor settings without the instrument")
            << QStringList{"--verify-sensor-settings", "r.json", "--vmt620-port", "/dev/null"} << 5 << none
            << QStringList{kOffscreenLine, kNotConnectedLine} << QString();
        QTest::newRow("window") << QStringList{"--no-auto-connect"} << 16 << none
                                << QStringList{"TovrinMeasurement: 没有显示器（DISPLAY 和 WAYLAND_DISPLAY "
                                               "均为空），无法显示窗口；自检选项可在无显示器时运行"}
                                << QString();
        QTest::newRow("window, in English")
            << QStringList{"--language", "en"} << 16 << none
            << QStringList{"TovrinMeasurement: No display (DISPLAY and WAYLAND_DISPLAY are empty): the window cannot be "
                           "shown; the self-test options run without one"}
            << QString();
        // Opening a recording needs a window just as a plain launch does, so it ends with 16 and
        // not with the code for a file that cannot be opened.
        QTest::newRow("recording") << QStringList{"rec.tov"} << 16 << none
                                   << QStringList{"TovrinMeasurement: 没有显示器（DISPLAY 和 WAYLAND_DISPLAY "
                                                  "均为空），无法显示窗口；自检选项可在无显示器时运行"}
                                   << QString();
    }
    void withoutADisplay() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, outputText);
        QFETCH(QStringList, errorLines);
        QFETCH(QString, written);
        ProgramHome home;
        // QT_QPA_PLATFORM goes too: if the tests themselves run with it set, the program would
        // inherit a platform and never have to choose one.
        home.removeVariables({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        writeRecordingIn(home, QStringLiteral("rec.tov"));
        const ProgramRun run = home.run(arguments);
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.standardOutput.contains(outputText), run.standardOutput.constData());
        const QStringList lines = programLines(run.standardError);
        // Compared before the loop, which uses one index for both lists and would run past the
        // shorter one.
        QCOMPARE(lines.size(), errorLines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(lines[i].startsWith(errorLines[i]), qPrintable(lines[i]));
        }
        if (!written.isEmpty()) {
            // A file that does not exist has size 0, so this one check covers both a missing and
            // an empty file.
            QVERIFY(QFileInfo(home.file(written)).size() > 0);
        }
    }

    // A display that is named but does not answer (a dead Xvfb, a stale
    // tmux session, ssh -X without forwarding) counts as none, and the line
    // names it: the self-tests run offscreen, a window launch ends with 16.
    // The platform plug-in is never left to abort on it.
    void anUnreachableDisplay_data() {
        // An empty display name means that its variable stays unset. The error line is compared
        // whole here, so each row gives its full text, joined from the display's part and the
        // ending for a self-test or a window.
        QTest::addColumn<QString>("x11");
        QTest::addColumn<QString>("wayland");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errorLine");
        const QStringList selfTest{"--config-screenshot", "c.png"};
        const QStringList window{"--no-auto-connect"};
        const QString offscreen = QStringLiteral("，在 offscreen 平台上运行");
        const QString noWindow = QStringLiteral("，无法显示窗口；自检选项可在无显示器时运行");
        QTest::newRow("X11, self-test") << kDeadX11 << QString() << selfTest << 0
                                        << "TovrinMeasurement: 无法连接显示器 :4711（DISPLAY：连接失败）" + offscreen;
        // With a host in front, the connection goes over TCP instead of a local socket. Display
        // 4711 stands for port 6000 + 4711 = 10711 there, and the message repeats the name with
        // its host.
        QTest::newRow("X11 over TCP, self-test") << "127.0.0.1" + kDeadX11 << QString() << selfTest << 0
                                                 << "TovrinMeasurement: 无法连接显示器 127.0.0.1:4711（DISPLAY：连接失败）" + offscreen;
        QTest::newRow("X11, window") << kDeadX11 << QString() << window << 16
                                     << "TovrinMeasurement: 无法连接显示器 :4711（DISPLAY：连接失败）" + noWindow;
        // The environment names no display in this row, so the message has to give the option as
        // the source of the name, not DISPLAY.
        QTest::newRow("X11 named by -display, window")
            << QString() << QString() << QStringList{"-display", kDeadX11, "--no-auto-connect"} << 16
            << "TovrinMeasurement: 无法连接显示器 :4711（-display：连接失败）" + noWindow;
        // This name has a socket file that nobody listens on, while "wayland-never" has no file at
        // all. Both count as a failed connection and get the same wording.
        QTest::newRow("Wayland, self-test") << QString() << "wayland-dead" << selfTest << 0
                                            << "TovrinMeasurement: 无法连接显示器 wayland-dead（WAYLAND_DISPLAY：连接失败）" + offscreen;
        QTest::newRow("Wayland socket never made, window")
            << QString() << "wayland-never" << window << 16
            << "TovrinMeasurement: 无法连接显示器 wayland-never（WAYLAND_DISPLAY：连接失败）" + noWindow;
        // When both kinds are named and neither answers, one line lists both, X11 first, each with
        // the variable it came from.
        QTest::newRow("both, window, in English")
            << kDeadX11 << "wayland-dead" << QStringList{"--language", "en"} << 16
            << QStringLiteral("TovrinMeasurement: Cannot reach the display :4711 (DISPLAY: the connection failed), wayland-dead "
                              "(WAYLAND_DISPLAY: the connection failed): "
                              "the window cannot be shown; the self-test options run without one");
        QTest::newRow("a recording") << kDeadX11 << QString() << QStringList{"rec.tov"} << 16
                                     << "TovrinMeasurement: 无法连接显示器 :4711（DISPLAY：连接失败）" + noWindow;
    }
    void anUnreachableDisplay() {
        QFETCH(QString, x11);
        QFETCH(QString, wayland);
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, errorLine);
        ProgramHome home;
        home.removeVariables({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        if (!x11.isEmpty()) {
            home.setVariable(QStringLiteral("DISPLAY"), x11);
        }
        if (!wayland.isEmpty()) {
            home.setVariable(QStringLiteral("WAYLAND_DISPLAY"), wayland);
        }
        // The compositor's socket is found in the runtime folder by its path.
        const SocketFolder runtime;
        QVERIFY(runtime.isValid());
        // Points the program to a runtime folder made for this test, so a compositor that really
        // runs for the user cannot be found there.
        home.setVariable(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        // Made for all rows, but it matters only where WAYLAND_DISPLAY names it. It fails, and the
        // test with it, if the folder's path is too long for a socket address.
        QVERIFY(leaveDeadSocket(runtime.path() + QStringLiteral("/wayland-dead")));
        writeRecordingIn(home, QStringLiteral("rec.tov"));
        const ProgramRun run = home.run(arguments);
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(programLines(run.standardError), QStringList{errorLine});
        // The rows that end with 0 are the self-tests, and all of them write c.png; a launch that
        // ends with 16 has no file to show.
        if (exitCode == 0) {
            QVERIFY(QFileInfo(home.file(QStringLiteral("c.png"))).size() > 0);
        }
    }

    // Qt's own options reach Qt, as in every Qt program: a session manager
    // restores the program with -session, and -platform chooses where it
    // draws (here the only way it can draw at all). --help-all lists them;
    // --help does not.
    void qtOwnOptionsReachQt_data() {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("-platform") << QStringList{"-platform", "offscreen"};
        QTest::newRow("--platform=") << QStringList{"--platform=offscreen"};
        QTest::newRow("-style") << QStringList{"-platform", "offscreen", "-style", "Fusion"};
        QTest::newRow("-reverse") << QStringList{"-platform", "offscreen", "-reverse"};
        QTest::newRow("-session") << QStringList{"-platform", "offscreen", "-session", "10d3f1a2b3c4d5e6f7"};
    }
    void qtOwnOptionsReachQt() {
        QFETCH(QStringList, options);
        ProgramHome home;
        // With no display and no platform in the environment, the option under test is the only
        // thing that can choose the platform.
        home.removeVariables({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        const ProgramRun run = home.run(options + QStringList{"--config-screenshot", "c.png"});
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 0);
        // Not even the remark about running offscreen is allowed: it belongs to a fallback, and
        // here the platform was asked for.
        QCOMPARE(programLines(run.standardError), QStringList());
        QVERIFY(QFileInfo(home.file(QStringLiteral("c.png"))).size() > 0);
    }

    void helpAllListsQtOptions() {
        ProgramHome home;
        const ProgramRun all = home.run({"--help-all"});
        const ProgramRun help = home.run({"--help"});
        QCOMPARE(all.exitCode, 0);
        QCOMPARE(help.exitCode, 0);
        // The last entry is one of the program's own options, so the longer list is shown to add
        // Qt's options to the usual help and not to replace it.
        for (const char* option : {"--platform <name[:options]>", "--session <session>", "--style <style>", "--reverse",
                                   "--record-demo <path>"}) {
            QVERIFY2(all.standardOutput.contains(option), option);
        }
        QVERIFY(help.standardOutput.contains("--record-demo <path>"));
        QVERIFY(!help.standardOutput.contains("--platform"));
    }

    // Why a demo recording could not start names the path and the system's
    // reason, in the launch's language.
    void aDemoRecordingThatCannotStartSaysWhy_data() {
        // %1 in the expected line stands for the recording's path and is filled in when the test
        // knows its home folder. Lines without it belong to messages that name no path.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("errorLine");
        QTest::newRow("no such folder") << QStringList{} << "missing/demo.tov"
                                        << "TovrinMeasurement: 演示记录未能开始：无法创建记录文件 %1：文件夹不存在";
        // rec.tov exists as a file in this home, so the path tries to go through a file as if it
        // were a folder. The reason must differ from that for a missing folder.
        QTest::newRow("a file where a folder should be")
            << QStringList{} << "rec.tov/demo.tov"
            << "TovrinMeasurement: 演示记录未能开始：无法创建记录文件 %1：路径中有一段不是文件夹";
        // The capitals are deliberate: "EN" has to select English, and the message shows that it
        // did.
        QTest::newRow("no such folder, in English")
            << QStringList{"--language", "EN"} << "missing/demo.tov"
            << "TovrinMeasurement: The demo recording did not start: Cannot create the recording file %1: the folder "
               "does not exist";
        // True reasons where the folder exists, or no name was given at all.
        QTest::newRow("no file name") << QStringList{} << ""
                                      << "TovrinMeasurement: 演示记录未能开始：无法创建记录文件：没有给出文件名";
        // The folder /proc exists, but no ordinary file can be created in it, whoever asks. That
        // gives a refusal that does not depend on the rights of the user running the tests.
        QTest::newRow("a folder that takes no files") << QStringList{} << "/proc/demo.tov"
                                                      << "TovrinMeasurement: 演示记录未能开始：无法创建记录文件 %1："
                                                         "此文件夹不允许创建文件";
        QTest::newRow("a folder, in English") << QStringList{"--language", "en"} << "/proc/demo.tov"
                                              << "TovrinMeasurement: The demo recording did not start: Cannot create "
                                                 "the recording file %1: this folder does not allow new files";
        QTest::newRow("no such folder, in traditional Chinese")
            << QStringList{"--language", "zh_TW"} << "missing/demo.tov"
            << "TovrinMeasurement: 示範記錄未能開始：無法建立記錄檔案 %1：資料夾不存在";
    }
    void aDemoRecordingThatCannotStartSaysWhy() {
        QFETCH(QStringList, options);
        QFETCH(QString, path);
        QFETCH(QString, errorLine);
        ProgramHome home;
        writeRecordingIn(home, QStringLiteral("rec.tov"));
        // The path is passed on as it is, also when it is empty: the option then has a value, but
        // one that names nothing.
        const ProgramRun run = home.run(options + QStringList{"--record-demo", path});
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 2);
        const QStringList lines = programLines(run.standardError);
        QCOMPARE(lines.size(), 1);
        // The path as the recording was started with it: as given, or made absolute.
        const bool named = errorLine.contains(QStringLiteral("%1"));
        // For "missing/demo.tov" the line may name just that or the same path under the home
        // folder. Text without %1 is compared directly, because arg() has nothing to replace in it
        // and prints a warning.
        QVERIFY2(named ? lines.front() == errorLine.arg(path) || lines.front() == errorLine.arg(home.file(path))
                       : lines.front() == errorLine,
                 qPrintable(lines.front()));
    }

    // An answer that does not reach its reader (a full disk, a closed pipe)
    // is no success: the launch says so and ends with its own code.
    void answersThatCannotBeWrittenEndNonZero_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("--version") << QStringList{"--version"};
        QTest::newRow("-v with a recording") << QStringList{"-v", "rec.tov"};
        QTest::newRow("--help") << QStringList{"--help"};
        QTest::newRow("--help-all") << QStringList{"--help-all"};
    }
    void answersThatCannotBeWrittenEndNonZero() {
        QFETCH(QStringList, arguments);
        ProgramHome home;
        QProcess process;
        // Every write to /dev/full fails as on a full disk, so the answer is produced but cannot
        // be delivered.
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        home.start(process, arguments);
        // Two minutes is the limit for a launch that hangs, not an expected time. A blocking wait
        // will do here, as nothing in the test process has to answer the program.
        QVERIFY(process.waitForFinished(120000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 20);
        // Standard error still works, so the reason can be given there; its last part is the
        // system's own text for a full device.
        QCOMPARE(programLines(process.readAllStandardError()),
                 QStringList{"TovrinMeasurement: 无法写入标准输出：No space left on device"});
    }

    // A name whose bytes are not UTF-8 (Latin-1 here) cannot be kept
    // through the program's text: it is refused, nothing is created under
    // another name and no recording is handed over. A launch without a
    // terminal (from a file manager) also has the running window show the
    // refusal; an unattended one, and one at a terminal, only say it there.
    void aNameThatIsNotUtf8IsRefused_data() {
        // The rows vary who could see the refusal. It goes to the running window only in the last
        // one, where a window runs, standard error is no terminal and the launch is not a
        // self-test.
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("windowRuns");
        QTest::addColumn<bool>("terminal"); // standard error is a terminal
        QTest::addColumn<bool>("shown");    // the running window is handed the refusal
        QTest::newRow("--record-demo") << QStringList{"--record-demo"} << false << false << false;
        QTest::newRow("recording, unattended") << QStringList{"--startup-screenshot", "s.png"} << false << false
                                               << false;
        QTest::newRow("self-test without a terminal, window runs")
            << QStringList{"--record-demo"} << true << false << false;
        QTest::newRow("recording at a terminal, window runs") << QStringList{} << true << true << false;
        QTest::newRow("recording from the file manager, window runs") << QStringList{} << true << false << true;
    }
    void aNameThatIsNotUtf8IsRefused() {
        QFETCH(QStringList, options);
        QFETCH(bool, windowRuns);
        QFETCH(bool, terminal);
        QFETCH(bool, shown);
        ProgramHome home;
        home.useInThisProcess();
        // Made for every row but listening only where a window is meant to run. In the other rows
        // its lists stay empty, so the checks at the end need no cases.
        WindowStandIn running;
        if (windowRuns) {
            QVERIFY(running.listen());
        }
        Terminal errorTerminal;
        QVERIFY(!terminal || errorTerminal.isOpen());
        QProcess process;
        // Connected before the launch starts, so that the end of a very short run is not missed.
        QSignalSpy finished(&process, &QProcess::finished);
        startWithLatin1Name(home, process, options, terminal ? errorTerminal.path() : QString());
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 120000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);
        // The byte E9 is shown in the message as a backslash, x and two digits. The doubled
        // backslash in the source makes it those four characters and not the byte itself.
        const QString refusal = QStringLiteral("参数 caf\\xE9.tov 不是 UTF-8 编码的文本，无法按原样使用；请将文件改为 UTF-8 名称。");
        QCOMPARE(programLines(terminal ? errorTerminal.readAll() : process.readAllStandardError()),
                 QStringList{QStringLiteral("TovrinMeasurement: ") + refusal});
        // The pattern finds any file whose name begins like the refused one, whatever might have
        // been put in place of the byte.
        QCOMPARE(QDir(home.path()).entryList({QStringLiteral("caf*")}), QStringList{});
        QCOMPARE(running.received, QStringList{});
        // The window gets the same sentence as standard error, but without the program's name in
        // front.
        QCOMPARE(running.refusals, shown ? QStringList{refusal} : QStringList{});
    }

    // Without a terminal and without a running window, the refusal is shown
    // in a box on the display, and the launch ends when the user closed it;
    // where no display answers, nothing can show it.
    void aRefusalWithoutATerminalIsShownOnTheDisplay() {
        PrivateXServer server;
        QVERIFY2(!server.display().isEmpty(), qPrintable(server.failure()));
        ProgramHome home;
        home.useInThisProcess();
        // Sends the launch to the test's own X server, so the box appears there and not on the
        // screen of whoever runs the tests.
        home.useX11Display(server.display());
        QProcess process;
        QSignalSpy finished(&process, &QProcess::finished);
        startWithLatin1Name(home, process, {}, QString());
        XWindowSearch windows(server.display());
        QVERIFY(windows.connected());
        std::optional<quint32> box;
        // The wait also ends if the program does, so a launch that shows no box fails at once
        // instead of after two minutes. The next check tells the two cases apart and prints what
        // the program said.
        QTRY_VERIFY_WITH_TIMEOUT((box = windows.shownWithTitle("TovrinMeasurement")) || finished.count() == 1,
                                 120000);
        QVERIFY2(box.has_value(), process.readAllStandardError().constData());
        // The launch must still be running while its box is open; otherwise the user could not
        // read it.
        QCOMPARE(finished.count(), 0);
        // Asks the box to close, as its user would. Only after that may the process end, and still
        // with 1, because showing the refusal does not turn it into a success.
        windows.askToClose(*box);
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 120000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 1);

        // No display: the launch ends at once with its line.
        ProgramHome bare;
        bare.removeVariables({"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
        QProcess withoutDisplay;
        QSignalSpy ended(&withoutDisplay, &QProcess::finished);
        startWithLatin1Name(bare, withoutDisplay, {}, QString());
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1, 120000);
        QCOMPARE(withoutDisplay.exitCode(), 1);
        // The count alone is checked: one line that gives the refusal, with no second one about
        // the missing display.
        QCOMPARE(programLines(withoutDisplay.readAllStandardError()).size(), 1);
    }

    // Without a session log (a data folder that cannot be written) a
    // self-test still gives its verdict, and says that the run has no log.
    void aSelfTestWithoutASessionLogSaysSo_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("written");
        QTest::newRow("configuration screenshot") << QStringList{"--config-screenshot", "c.png"} << "c.png";
        QTest::newRow("demo recording") << QStringList{"--record-demo", "demo.tov"} << "demo.tov";
    }
    void aSelfTestWithoutASessionLogSaysSo() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, written);
        ProgramHome home;
        // A file where the data folder should be: not even the superuser can
        // make a folder in it.
        const QString blocked = home.file(QStringLiteral("not-a-folder"));
        QFile file(blocked);
        // Opening for writing creates the file, empty; it is there only to take the name.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        home.setVariable(QStringLiteral("XDG_DATA_HOME"), blocked);
        const ProgramRun run = home.run(arguments);
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 0);
        // The whole line is compared, with the folder the log should have gone to, so the user can
        // see which path stood in the way.
        QCOMPARE(programLines(run.standardError),
                 QStringList{"TovrinMeasurement: 会话日志未能写入 " + blocked +
                             "/TOVRIN/TovrinMeasurement/logs：自检照常进行，结果不受影响，但本次运行没有会话日志。"});
        // The missing log must not cost the result: the file the self-test was asked for is there
        // all the same.
        QVERIFY(QFileInfo(home.file(written)).size() > 0);
    }

    // An ordinary run keeps the terminal for the program's own lines: what
    // the system does not offer goes to the session log, and the platform
    // plug-in's remarks (a recording opened at launch raises the window,
    // which the offscreen plug-in cannot do) are not shown.
    void anOrdinaryRunLeavesOnlyItsOwnLines_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("configuration screenshot") << QStringList{"--config-screenshot", "c.png"};
        // This is the launch that raises the window once it has the recording, and so the one that
        // would draw the plug-in's remark.
        QTest::newRow("recording opened at launch") << QStringList{"--startup-screenshot", "s.png", "rec.tov"};
    }
    void anOrdinaryRunLeavesOnlyItsOwnLines() {
        QFETCH(QStringList, arguments);
        ProgramHome home;
        // As in a container: no system bus to reach.
        home.setVariable(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"),
                         QStringLiteral("unix:path=") + home.file(QStringLiteral("no-system-bus")));
        // Either variable, taken over from the developer's own shell, could make Qt print more and
        // spoil the checks on standard error.
        home.removeVariables({"QT_LOGGING_RULES", "QT_DEBUG_PLUGINS"});
        writeRecordingIn(home, QStringLiteral("rec.tov"));
        const ProgramRun run = home.run(arguments);
        QVERIFY2(run.finished, run.standardError.constData());
        QCOMPARE(run.exitCode, 0);
        // Both checks look at everything on standard error, because these remarks come from Qt or
        // a plug-in and not from the program's own lines.
        QVERIFY2(!run.standardError.contains("D-Bus"), run.standardError.constData());
        QVERIFY2(!run.standardError.contains("This plugin does not support"), run.standardError.constData());
        QStringList notices;
        // If no log was written, value(0) gives an empty name instead of failing on a missing
        // entry, and the check for the notice below reports the problem.
        for (const QJsonObject& line : sessionLogLines(home.sessionLogs().value(0))) {
            if (line.value(QStringLiteral("event")).toString() == u"system_notice") {
                notices.append(line.value(QStringLiteral("text")).toString());
            }
        }
        // Keeping the terminal quiet is only half of the rule: the notice must be in the log, and
        // the failure text lists the notices that were found.
        QVERIFY2(notices.contains(QStringLiteral("No system D-Bus: system sleep and wake are not reported")),
                 qPrintable(notices.join(u'|')));
    }

    // Launches that pass every check reach the user's running instance,
    // which takes their recording, and end there.
    void acceptedLaunchesHandTheirRecordingOver_data() {
        QTest::addColumn<QStringList>("options");
        // An invalid value means that no settings file is written, as on a first start.
        QTest::addColumn<QVariant>("savedLanguage");
        QTest::newRow("theme with blanks and capitals") << QStringList{"--theme", " Dark "} << QVariant();
        QTest::newRow("light theme") << QStringList{"--theme", "LIGHT"} << QVariant();
        QTest::newRow("each language") << QStringList{"--language", "zh_TW"} << QVariant();
        // An unknown language in the settings does not stop the launch, unlike the same "fr" given
        // with --language, which ends with 14.
        QTest::newRow("saved language unknown: simplified Chinese") << QStringList{} << QVariant(QStringLiteral("fr"));
        QTest::newRow("options a recording allows") << QStringList{"--no-auto-connect", "--language", "en"} << QVariant();
        // Language and theme are read by one rule: blanks and case do not matter.
        QTest::newRow("language in capitals") << QStringList{"--language", "EN"} << QVariant();
        QTest::newRow("language with blanks and capitals") << QStringList{"--language", " ZH_tw "} << QVariant();
    }
    void acceptedLaunchesHandTheirRecordingOver() {
        QFETCH(QStringList, options);
        QFETCH(QVariant, savedLanguage);
        ProgramHome home;
        home.useInThisProcess();
        writeRecordingIn(home, QStringLiteral("rec.tov"));
        if (savedLanguage.isValid()) {
            // Writes the setting the way an earlier session would have left it. The object goes
            // away at the end of this block, which puts the file on disk before the program starts
            // and reads it.
            QSettings settings(home.configFolder() + QStringLiteral("/TOVRIN/TovrinMeasurement.conf"),
                               QSettings::IniFormat);
            settings.setValue(QStringLiteral("ui/language"), savedLanguage);
        }
        WindowStandIn running;
        QVERIFY(running.listen());

        QProcess process;
        QSignalSpy finished(&process, &QProcess::finished);
        home.start(process, options + QStringList{QStringLiteral("rec.tov")});
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() == 1, 120000);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        // The launch was given only "rec.tov", but the window receives the full path, because a
        // relative name means nothing to a program started in another folder. The list must hold
        // exactly this one entry, so the recording is handed over once.
        TOVRIN_TRY_COMPARE(running.received, QStringList{home.path() + QStringLiteral("/rec.tov")});
    }
};

QTEST_MAIN(CommandLineTest)
#include "test_command_line.moc"
