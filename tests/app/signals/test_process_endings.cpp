// How the program as a process ends when something other than its own run
// ends it: killed outright, or asked to stop by a signal as a supervisor, a
// logout or Ctrl+C asks. What it wrote must be on disk either way.
#include "program_runner.h"
#include "served_instrument.h"
#include "tests/support/async_wait.h"
#include "tests/support/row_share.h"

#include "recording/recording_reader.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSettings>
#include <QtTest>

#include <array>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Each block's channel, first sample and sample count, in file order.
QStringList blockOutline(const tovrin::RecordingScanResult& scan) {
    QStringList outline;
    for (const tovrin::SampleBlockPtr& block : scan.blocks) {
        outline.append(QStringLiteral("%1@%2+%3")
                           .arg(QString::fromStdString(block->channelId))
                           .arg(block->firstIndex)
                           .arg(block->sampleCount()));
    }
    return outline;
}

// When the test sends the signal to a self-test.
const QString kWhileRecording = QStringLiteral("recording_started");  // the session log shows it
const QString kWhileWritingBack = QStringLiteral("sensor write held"); // the instrument holds its answer
const QString kAsItStarts = QStringLiteral("start");
// Stands for the instrument's port in the arguments.
const QString kPort = QStringLiteral("<port>");

QJsonObject lastLineOf(const QList<QJsonObject>& log, const QString& event) {
    for (auto line = log.crbegin(); line != log.crend(); ++line) {
        if (line->value(QStringLiteral("event")).toString() == event) {
            return *line;
        }
    }
    return {};
}

// The blocks of the whole frames a file being written holds so far; none
// before the writer has put its metadata down.
QStringList blocksOnDisk(const QString& path) {
    try {
        return blockOutline(tovrin::readRecording(path.toStdString()));
    } catch (const std::exception&) {
        return {};
    }
}

// A port where the instrument should be and none answers: the other side of
// a raw pseudo-terminal that the test holds and never writes to.
class SilentPort {
public:
    SilentPort() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            return;
        }
        path_ = QString::fromLocal8Bit(::ptsname(master_));
        // Held open and raw, so that nothing the program writes comes back
        // to it as an answer.
        slave_ = ::open(::ptsname(master_), O_RDWR | O_NOCTTY);
        termios settings{};
        if (slave_ < 0 || ::tcgetattr(slave_, &settings) != 0) {
            path_.clear();
            return;
        }
        ::cfmakeraw(&settings);
        ::tcsetattr(slave_, TCSANOW, &settings);
    }
    ~SilentPort() {
        for (const int descriptor : {slave_, master_}) {
            if (descriptor >= 0) {
                ::close(descriptor);
            }
        }
    }
    SilentPort(const SilentPort&) = delete;
    SilentPort& operator=(const SilentPort&) = delete;

    QString path() const { return path_; }
    // Until the program has asked the instrument something (false when it
    // ended first).
    bool waitForRequest(const QProcess& process) const {
        return QTest::qWaitFor(
            [&] {
                pollfd watched{master_, POLLIN, 0};
                return ::poll(&watched, 1, 0) == 1 || process.state() == QProcess::NotRunning;
            },
            tovrin::test::kAsyncLimitMs) &&
               process.state() == QProcess::Running;
    }
    // Until the program ends, the instrument babbles: a frame whenever the
    // last one was read, one every 10 ms at most, of a type it has but that
    // answers nothing (0x88, 16 bytes), so that the connection's wait goes
    // on. How many of them the program read: a launch that sits out its
    // connection's time-outs reads on for seconds, one cut short reads at
    // most what its read under way finds.
    int framesReadUntilTheEnd(QProcess& process) const {
        constexpr int kFrameBytes = 16;
        std::array<char, kFrameBytes> frame{};
        frame[0] = static_cast<char>(0x88);
        const auto unread = [this] {
            int count = 0;
            return ::ioctl(slave_, FIONREAD, &count) == 0 ? count : -1;
        };
        int sent = 0;
        while (process.state() != QProcess::NotRunning) {
            if (unread() == 0 && ::write(master_, frame.data(), frame.size()) == kFrameBytes) {
                ++sent;
            }
            static_cast<void>(QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 10));
        }
        return sent - (unread() + kFrameBytes - 1) / kFrameBytes;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

// Adds the row when it is this test entry's share of its table: the
// endings run the program once per row, too long for one entry under the
// sanitizers.
template <typename... Values>
void addSharedRow(testsupport::RowShare& share, const char* name, const Values&... values) {
    if (share.keepsNext()) {
        (QTest::newRow(name) << ... << values);
    }
}

} // namespace

class ProcessEndingsTest : public QObject {
    Q_OBJECT

private slots:
    // The log is a named file from its first line on: what a killed run
    // wrote stays readable.
    void aKilledRunLeavesItsSessionLog() {
        ProgramHome home;
        QProcess process;
        home.start(process, {"--record-demo", "demo.tov"});
        const bool started = waitForEvent(home, process, QStringLiteral("recording_started"));
        const QStringList beforeKill = sessionLogEvents(onlyLog(home));
        endProcess(process);
        QVERIFY2(started, process.readAllStandardError().constData());
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);

        const QString log = onlyLog(home);
        QVERIFY(QFileInfo(log).fileName().startsWith(QStringLiteral("TOVRIN_")));
        QVERIFY(log.endsWith(QStringLiteral(".log")));
        const QStringList afterKill = sessionLogEvents(log);
        QCOMPARE(afterKill.value(0), QStringLiteral("session_start"));
        QCOMPARE(afterKill.mid(0, beforeKill.size()), beforeKill);
        QVERIFY(!afterKill.contains(QStringLiteral("session_end")));
    }

    // A signal during a recording ends the program as closing its window
    // does: the recording is finished with its footer and tail index and
    // keeps every block written before the signal, and the log says so
    // before it ends. The demo is a self-test, which the signal leaves not
    // passed: 17.
    void aSignalEndsTheRunLikeClosingTheWindow_data() {
        QTest::addColumn<int>("signalNumber");
        testsupport::RowShare share;
        addSharedRow(share, "SIGTERM", SIGTERM);
        addSharedRow(share, "SIGINT", SIGINT);
        addSharedRow(share, "SIGHUP", SIGHUP);
    }
    void aSignalEndsTheRunLikeClosingTheWindow() {
        QFETCH(int, signalNumber);
        ProgramHome home;
        QProcess process;
        home.start(process, {"--record-demo", "demo.tov"});
        const bool recording = waitForEvent(home, process, QStringLiteral("recording_started"));
        // What the writer has put on disk when the signal comes.
        const QString before = home.file(QStringLiteral("before-signal.tov"));
        QFile::copy(home.file(QStringLiteral("demo.tov")), before);
        if (recording) {
            ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        }
        const bool finished = process.waitForFinished(tovrin::test::kAsyncLimitMs);
        endProcess(process);
        QVERIFY2(recording, process.readAllStandardError().constData());
        QVERIFY(finished);
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 17);

        const std::string recorded = home.file(QStringLiteral("demo.tov")).toStdString();
        tovrin::RecordingReader reader(recorded);
        QVERIFY(reader.loadTailIndex().has_value());
        const tovrin::RecordingScanResult scan = tovrin::readRecording(recorded);
        QVERIFY(scan.complete);
        QVERIFY(!scan.blocks.empty());
        const QStringList written = blocksOnDisk(before);
        QCOMPARE(blockOutline(scan).mid(0, written.size()), written);
        // Every sample the acquisition had when the signal stopped it is in
        // the file (unless a slow machine let the run stop its recording on
        // its own before the signal came).
        const QList<QJsonObject> log = sessionLogLines(onlyLog(home));
        if (lastLineOf(log, QStringLiteral("recording_stop_requested")).isEmpty()) {
            const QJsonObject stopped = lastLineOf(log, QStringLiteral("acquisition_stopped"));
            const QJsonObject input = stopped.value(QStringLiteral("inputs")).toArray().at(0).toObject();
            const tovrin::SampleBlock& last = *scan.blocks.back();
            QCOMPARE(input.value(QStringLiteral("id")).toString(), QString::fromStdString(last.channelId));
            QVERIFY(last.firstIndex + last.sampleCount() >=
                    input.value(QStringLiteral("publishedSamples")).toString().toULongLong());
        }
        const QStringList events = sessionLogEvents(onlyLog(home));
        QCOMPARE(events.constLast(), QStringLiteral("session_end"));
        QCOMPARE(events.count(QStringLiteral("recording_completed")), 1);
        QVERIFY(!events.contains(QStringLiteral("recording_failed")));
        // The window's own closing ran: it stores the layout.
        const QSettings settings(home.configFolder() + QStringLiteral("/TOVRIN/TovrinMeasurement.conf"),
                                 QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("precisionLayout/layoutVersion")).toInt(), 1);
    }

    // The window that a signal closes ends with 0, as when its user closes
    // it, having stored its layout.
    void aSignalEndsTheWindowWithZero_data() {
        QTest::addColumn<int>("signalNumber");
        testsupport::RowShare share;
        addSharedRow(share, "SIGTERM", SIGTERM);
        addSharedRow(share, "SIGINT", SIGINT);
        addSharedRow(share, "SIGHUP", SIGHUP);
    }
    void aSignalEndsTheWindowWithZero() {
        QFETCH(int, signalNumber);
        ProgramHome home;
        QProcess process;
        home.start(process, {"--no-auto-connect"});
        const bool started = waitForEvent(home, process, QStringLiteral("session_start"));
        if (started) {
            ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        }
        const bool finished = process.waitForFinished(tovrin::test::kAsyncLimitMs);
        endProcess(process);
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(started && finished, errors.constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(programLines(errors), QStringList());
        QCOMPARE(sessionLogEvents(onlyLog(home)).constLast(), QStringLiteral("session_end"));
        const QSettings settings(home.configFolder() + QStringLiteral("/TOVRIN/TovrinMeasurement.conf"),
                                 QSettings::IniFormat);
        QCOMPARE(settings.value(QStringLiteral("precisionLayout/layoutVersion")).toInt(), 1);
    }

    // A self-test that a signal ends has not passed: it ends with its own
    // code and one line naming the signal, and a recording it was writing
    // is finished and readable. The signal comes while the recording runs,
    // while the instrument holds its answer to the sensor settings written
    // back, or as the program starts: it is sent at once and held blocked
    // until the program takes it, as a parent that blocks it would hold it.
    void anInterruptedSelfTestDoesNotPass_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("recording");
        QTest::addColumn<int>("signalNumber");
        struct Mode {
            const char* name;
            QStringList arguments;
            QString when;
            QString recording;
        };
        const QList<Mode> modes = {
            {"record-demo", {"--record-demo", "demo.tov"}, kWhileRecording, "demo.tov"},
            {"record-hardware", {"--record-hardware", "h.tov", "--vmt620-port", kPort}, kWhileRecording, "h.tov"},
            {"verify-sensor-settings", {"--verify-sensor-settings", "r.json", "--vmt620-port", kPort},
             kWhileWritingBack, ""},
            {"screenshot", {"--screenshot", "s.png"}, kAsItStarts, ""},
            {"startup-screenshot", {"--startup-screenshot", "s.png"}, kAsItStarts, ""},
            {"config-screenshot", {"--config-screenshot", "s.png"}, kAsItStarts, ""},
        };
        testsupport::RowShare share;
        for (const Mode& mode : modes) {
            for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
                const QByteArray name = QByteArray(mode.name) + ", " + sigabbrev_np(signalNumber);
                addSharedRow(share, name.constData(), mode.arguments, mode.when, mode.recording, signalNumber);
            }
        }
        addSharedRow(share, "record-demo before it records, SIGTERM", QStringList{"--record-demo", "demo.tov"},
                     kAsItStarts, QString(), SIGTERM);
    }
    void anInterruptedSelfTestDoesNotPass() {
        QFETCH(QStringList, arguments);
        QFETCH(QString, when);
        QFETCH(QString, recording);
        QFETCH(int, signalNumber);
        ServedInstrument instrument({QStringLiteral("--hold-sensor-write")});
        if (arguments.contains(kPort)) {
            const QString port = instrument.port();
            QVERIFY(!port.isEmpty());
            arguments.replace(arguments.indexOf(kPort), port);
        }
        ProgramHome home;
        QProcess process;
        if (when == kAsItStarts) {
            process.setChildProcessModifier([] {
                sigset_t held;
                sigemptyset(&held);
                for (const int blocked : {SIGTERM, SIGINT, SIGHUP}) {
                    sigaddset(&held, blocked);
                }
                ::sigprocmask(SIG_BLOCK, &held, nullptr);
            });
        }
        home.start(process, arguments);
        bool ready = process.waitForStarted();
        if (when == kWhileRecording) {
            ready = waitForEvent(home, process, when) && waitForRecordedBlocks(process, home.file(recording));
        } else if (when == kWhileWritingBack) {
            ready = instrument.waitForLine(when);
        }
        if (ready) {
            ::kill(static_cast<pid_t>(process.processId()), signalNumber);
        }
        if (when == kWhileWritingBack) {
            instrument.release();
        }
        const bool finished = process.waitForFinished(tovrin::test::kAsyncLimitMs);
        endProcess(process);
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(ready && finished, errors.constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(programLines(process.readAllStandardOutput()), QStringList());
        QCOMPARE(programLines(errors), QStringList{QStringLiteral("TovrinMeasurement: 自检被 %1 信号中断，未通过")
                                                        .arg(QString::fromLatin1(sigabbrev_np(signalNumber))
                                                                 .prepend(QStringLiteral("SIG")))});
        QCOMPARE(process.exitCode(), 17);
        if (!recording.isEmpty()) {
            QVERIFY(finishedWithBlocks(home.file(recording)));
        }
        QVERIFY(!QFileInfo::exists(home.file(QStringLiteral("r.json"))));
        QCOMPARE(sessionLogEvents(onlyLog(home)).constLast(), QStringLiteral("session_end"));
    }

    // A signal while the instrument is being connected, before the event
    // loop runs, with an instrument that never answers: the launch does not
    // sit out the connection's time-outs and call the instrument
    // unconnected, it ends as the signal asks, a self-test as interrupted.
    // That it stops at once shows on the line: it reads nothing more than
    // the read under way when the signal came, where a launch that sat out
    // its time-outs would read on for seconds.
    void aSignalCutsTheConnectionShort_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        const QStringList interrupted{QStringLiteral("TovrinMeasurement: 自检被 SIGTERM 信号中断，未通过")};
        testsupport::RowShare share;
        addSharedRow(share, "record-hardware", QStringList{"--record-hardware", "h.tov"}, 17, interrupted);
        addSharedRow(share, "verify-sensor-settings", QStringList{"--verify-sensor-settings", "r.json"}, 17,
                     interrupted);
        addSharedRow(share, "window", QStringList{"--connect-vmt620"}, 0, QStringList());
    }
    void aSignalCutsTheConnectionShort() {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        SilentPort port;
        QVERIFY(!port.path().isEmpty());
        ProgramHome home;
        QProcess process;
        home.start(process, arguments << QStringLiteral("--vmt620-port") << port.path());
        const bool asked = port.waitForRequest(process);
        int readAfterTheSignal = 0;
        if (asked) {
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
            readAfterTheSignal = port.framesReadUntilTheEnd(process);
        }
        const bool finished =
            process.state() == QProcess::NotRunning || process.waitForFinished(tovrin::test::kAsyncLimitMs);
        endProcess(process);
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(asked && finished, errors.constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(readAfterTheSignal <= 2, qPrintable(QString::number(readAfterTheSignal)));
        QCOMPARE(programLines(errors), lines);
        QCOMPARE(process.exitCode(), exitCode);
        QCOMPARE(sessionLogEvents(onlyLog(home)).constLast(), QStringLiteral("session_end"));
    }

    // Without a runtime folder in the environment the program settles one
    // itself, before the framework would warn that it has none. One named
    // there that is not the user's private folder is not used, and said
    // once, where the framework would warn at each of its look-ups.
    void theRuntimeFolderIsSettledQuietly_data() {
        QTest::addColumn<QString>("named"); // "none", "open" (to others) or "link" (to a private folder)
        QTest::addColumn<bool>("said");
        testsupport::RowShare share;
        addSharedRow(share, "none named", QStringLiteral("none"), false);
        addSharedRow(share, "open to others", QStringLiteral("open"), true);
        addSharedRow(share, "a link to a private folder", QStringLiteral("link"), true);
    }
    void theRuntimeFolderIsSettledQuietly() {
        QFETCH(QString, named);
        QFETCH(bool, said);
        ProgramHome home;
        QDir().mkpath(home.file(QStringLiteral("tmp")));
        const QString folder = home.file(QStringLiteral("runtime-named"));
        if (named == u"none") {
            home.removeVariables({QStringLiteral("XDG_RUNTIME_DIR")});
        } else if (named == u"open") {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
            home.setVariable(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        } else {
            QVERIFY(QFile::link(home.runtimeFolder(), folder));
            home.setVariable(QStringLiteral("XDG_RUNTIME_DIR"), folder);
        }
        QProcess process;
        QProcessEnvironment environment = home.environment();
        environment.insert(QStringLiteral("TMPDIR"), home.file(QStringLiteral("tmp")));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(home.path());
        process.start(QStringLiteral(TOVRIN_PROGRAM_PATH), {QStringLiteral("--no-auto-connect")});
        const bool started = waitForEvent(home, process, QStringLiteral("session_start"));
        if (started) {
            ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
        }
        const bool finished = process.waitForFinished(tovrin::test::kAsyncLimitMs);
        endProcess(process);
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(started && finished, errors.constData());
        QVERIFY2(!errors.contains("QStandardPaths"), errors.constData());
        const passwd* user = ::getpwuid(::geteuid());
        QVERIFY(user != nullptr);
        const QString fallback = home.file(QStringLiteral("tmp/runtime-")) + QString::fromLocal8Bit(user->pw_name);
        const QStringList expected{QStringLiteral("TovrinMeasurement: 运行时文件夹 %1（XDG_RUNTIME_DIR）不是本用户的私有文件夹，改用 %2。")
                                       .arg(folder, fallback)};
        QCOMPARE(programLines(errors), said ? expected : QStringList());
        QCOMPARE(process.exitCode(), 0);
    }
};

QTEST_MAIN(ProcessEndingsTest)
#include "test_process_endings.moc"
