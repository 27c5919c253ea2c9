// Every way a window's run ends from outside, over every state the window
// can be in when it does, on an X server of the test's own. The program is
// started as a user's shell starts it: no signal disposition set, and a
// file-size limit only where the row is about one, as `ulimit -f` sets it.
// Each row checks the exit code, the program's lines on standard error, how
// the session log says the recording ended before the session's end, and
// the recording's file, read to its end.
//
// The test runs itself as the program, with a driver inside that works the
// window as its user would: Start preview, Record, Return in the save
// dialog, Stop recording, stop the preview and open the recording, or an
// acquisition task that waits for its start; and, when the test asks, File
// → Quit or Stop recording.
#include "private_x_server.h"
#include "program_runner.h"
#include "tests/support/async_wait.h"
#include "tests/support/row_share.h"
#include "x_window_search.h"

#include "app/launch/program_entry.h"
#include "app/launch/recording_not_written.h"
#include "desktop/controller/controller.h"
#include "desktop/window/main_window.h"
#include "recording/recording_reader.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <functional>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Set in the environment of the test's own run as the program: the state
// the driver brings the window to.
constexpr char kStateVariable[] = "TOVRIN_TEST_WINDOW_STATE";

// Files in the program's home through which the driver and the test talk.
const QString kReadyFile = QStringLiteral("window-ready");  // the window's X id, then the recording's path
const QString kQuitFile = QStringLiteral("choose-quit");    // File → Quit
const QString kStopFile = QStringLiteral("click-stop");     // Stop recording

enum class State { Idle, Previewing, Recording, Recorded, ReplayOpen, TaskWaiting };

const char* stateName(State state) {
    switch (state) {
    case State::Idle:
        return "idle";
    case State::Previewing:
        return "previewing";
    case State::Recording:
        return "recording";
    case State::Recorded:
        return "after a recording";
    case State::ReplayOpen:
        return "replay open";
    case State::TaskWaiting:
        return "task waiting";
    }
    return "";
}

// The driver inside the program: brings the window to its state step by
// step, each step once the window shows that the last one took effect.
class WindowDriver : public QObject {
public:
    WindowDriver(tovrin::desktop::MainWindow& window, State state)
        : QObject(&window), window_(window), controller_(window.controller()), state_(state) {
        auto* requests = new QTimer(this);
        connect(requests, &QTimer::timeout, this, [this] { answerRequests(); });
        requests->start(50);
        QTimer::singleShot(0, this, [this] { begin(); });
    }

private:
    using Step = std::function<void()>;

    QAbstractButton* button(const char* name) const { return window_.findChild<QAbstractButton*>(name); }

    // Runs next once condition holds, looking every 50 ms.
    void once(std::function<bool()> condition, Step next) {
        if (condition()) {
            next();
            return;
        }
        QTimer::singleShot(50, this, [this, condition = std::move(condition), next = std::move(next)]() mutable {
            once(std::move(condition), std::move(next));
        });
    }

    // Clicks the toolbar's button once the window lets it be clicked; a
    // click that opens a modal dialog returns when the dialog closes.
    void click(const char* name, Step then) {
        once([this, name] { return button(name) != nullptr && button(name)->isEnabled(); },
             [this, name, then = std::move(then)] {
                 QTimer::singleShot(0, this, [this, name, then] {
                     button(name)->click();
                     then();
                 });
             });
    }

    bool previewRuns() const { return controller_.snapshot().running; }
    tovrin::RecordingWriter::State recordingState() const { return controller_.snapshot().recording.state; }

    void begin() {
        if (state_ == State::Idle) {
            ready();
        } else if (state_ == State::TaskWaiting) {
            once([this] { return !controller_.visibleChannels().empty() && controller_.canStartTask(); },
                 [this] { startWaitingTask(); });
        } else {
            click("primaryAction", [this] {
                // A plot drawn from the preview's samples before going on.
                once([this] { return previewRuns(); },
                     [this] { QTimer::singleShot(600, this, [this] { afterPreview(); }); });
            });
        }
    }

    void afterPreview() {
        if (state_ == State::Previewing) {
            ready();
            return;
        }
        // The save dialog opens modal, offering a file in the documents
        // folder: Return takes it.
        auto* accept = new QTimer(this);
        connect(accept, &QTimer::timeout, this, [accept] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible()) {
                return;
            }
            QWidget* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            QTest::keyClick(field != nullptr ? field : dialog, Qt::Key_Return);
            accept->deleteLater();
        });
        accept->start(100);
        click("recordAction", [] {});
        once([this] { return recordingState() == tovrin::RecordingWriter::State::Recording; }, [this] {
            if (state_ == State::Recording) {
                ready();
                return;
            }
            QTimer::singleShot(1500, this, [this] {
                click("recordAction", [this] {
                    once([this] { return recordingState() == tovrin::RecordingWriter::State::Finished; },
                         [this] { afterRecording(); });
                });
            });
        });
    }

    void afterRecording() {
        if (state_ == State::Recorded) {
            ready();
            return;
        }
        click("primaryAction", [] {});
        once([this] { return !previewRuns(); }, [this] {
            if (window_.openRecordingFile(QString::fromStdString(controller_.snapshot().recording.path))) {
                QTimer::singleShot(800, this, [this] { ready(); });
            }
        });
    }

    // A countdown task that starts its recording in ten minutes.
    void startWaitingTask() {
        tovrin::desktop::AcquisitionTaskDefinition task;
        task.taskId = "waiting";
        task.taskName = QStringLiteral("waiting");
        task.mode = tovrin::desktop::AcquisitionTaskMode::countdown;
        task.multipleTasks = true;
        task.channels = {controller_.visibleChannels().front().id};
        task.outputDirectory = QDir::homePath();
        task.delaySeconds = 600.0;
        task.durationSeconds = 1.0;
        if (controller_.startAcquisitionTask(task)) {
            once([this] { return controller_.taskSummary().running; }, [this] { ready(); });
        }
    }

    void ready() {
        QSaveFile file(QDir::home().filePath(kReadyFile));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(window_.winId()) + '\n' + QByteArray::fromStdString(controller_.snapshot().recording.path) + '\n');
            file.commit();
        }
    }

    void answerRequests() {
        if (QFile::remove(QDir::home().filePath(kStopFile))) {
            button("recordAction")->click();
        }
        if (QFile::remove(QDir::home().filePath(kQuitFile))) {
            for (QAction* action : window_.findChildren<QAction*>()) {
                if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q))) {
                    action->trigger();
                    return;
                }
            }
        }
    }

    tovrin::desktop::MainWindow& window_;
    tovrin::desktop::Controller& controller_;
    State state_;
};

enum class Ending {
    CloseButton,
    Quit,
    Sigterm,
    Sigint,
    Sighup,
    Logout,        // the session's stop: SIGTERM and SIGHUP together
    XServerKilled,
    Xkill,         // the X server cuts the program's connection
};

const char* endingName(Ending ending) {
    switch (ending) {
    case Ending::CloseButton:
        return "close button";
    case Ending::Quit:
        return "Quit";
    case Ending::Sigterm:
        return "SIGTERM";
    case Ending::Sigint:
        return "SIGINT";
    case Ending::Sighup:
        return "SIGHUP";
    case Ending::Logout:
        return "logout";
    case Ending::XServerKilled:
        return "X server killed";
    case Ending::Xkill:
        return "xkill";
    }
    return "";
}

// What befalls the recording before the ending.
enum class Mishap {
    None,
    FileSizeLimit,     // the program runs under a file-size limit that the recording crosses
    DiskFills,         // the disk takes no more, the delay before the ending
    FolderRemoved,     // the recording's folder goes
    FolderRemovedThenStopped, // … and the user stops the recording
};

// How the recording ends up.
enum class Outcome { NoRecording, Completed, Refused, Removed };

const QString kDisplayLost = QStringLiteral("TovrinMeasurement: 与显示器的连接已断开");

// The recording's events in the session log and where the session ended.
struct LoggedOutcome {
    QStringList recordingEvents; // recording_completed / recording_failed, in order
    QString failureReason;       // of the last recording_failed
    bool endsWithSessionEnd = false;
};

LoggedOutcome loggedOutcome(const QString& log) {
    LoggedOutcome outcome;
    const QList<QJsonObject> lines = sessionLogLines(log);
    for (const QJsonObject& line : lines) {
        const QString event = line.value(QStringLiteral("event")).toString();
        if (event == u"recording_completed" || event == u"recording_failed") {
            outcome.recordingEvents.append(event);
            outcome.failureReason = line.value(QStringLiteral("reason")).toString();
        }
    }
    outcome.endsWithSessionEnd =
        !lines.isEmpty() && lines.constLast().value(QStringLiteral("event")).toString() == u"session_end";
    return outcome;
}

// Adds the row when it is this test entry's share of the table.
template <typename... Values>
void addSharedRow(RowShare& share, const QByteArray& name, const Values&... values) {
    if (share.keepsNext()) {
        (QTest::newRow(name.constData()) << ... << values);
    }
}

} // namespace

Q_DECLARE_METATYPE(State)
Q_DECLARE_METATYPE(Ending)
Q_DECLARE_METATYPE(Mishap)
Q_DECLARE_METATYPE(Outcome)

class WindowEndingsTest : public QObject {
    Q_OBJECT

private slots:
    void everyEndingOfEveryState_data() {
        QTest::addColumn<State>("state");
        QTest::addColumn<Mishap>("mishap");
        QTest::addColumn<int>("delayMs"); // from the mishap to the ending
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<Outcome>("outcome");
        RowShare share;
        const QList<State> states{State::Idle,     State::Previewing, State::Recording,
                                  State::Recorded, State::ReplayOpen, State::TaskWaiting};
        const QList<Ending> endings{Ending::CloseButton, Ending::Quit,   Ending::Sigterm,       Ending::Sigint,
                                    Ending::Sighup,      Ending::Logout, Ending::XServerKilled, Ending::Xkill};
        for (const State state : states) {
            const bool recorded = state == State::Recording || state == State::Recorded || state == State::ReplayOpen;
            for (const Ending ending : endings) {
                const bool displayLost = ending == Ending::XServerKilled || ending == Ending::Xkill;
                addSharedRow(share, QByteArray(stateName(state)) + ", " + endingName(ending), state, Mishap::None, 0,
                             ending, displayLost ? 18 : 0, recorded ? Outcome::Completed : Outcome::NoRecording);
            }
        }
        // The recording crosses the limit the program was started under,
        // and the window says so; then the program is ended.
        for (const Ending ending : {Ending::Sigterm, Ending::CloseButton, Ending::XServerKilled}) {
            addSharedRow(share, QByteArray("recording, file-size limit crossed, ") + endingName(ending),
                         State::Recording, Mishap::FileSizeLimit, 0, ending,
                         ending == Ending::XServerKilled ? 18 : ending == Ending::CloseButton ? 0 : 21,
                         Outcome::Refused);
        }
        // Whether the writer met the full disk before the signal or while
        // the ending finished the file, the answer is the same.
        const QList<std::pair<int, Ending>> fills{{0, Ending::Sigterm},    {250, Ending::Sighup},
                                                  {500, Ending::Sigint},   {1000, Ending::Sigterm},
                                                  {1000, Ending::Logout},  {1000, Ending::XServerKilled}};
        for (const auto& [delayMs, ending] : fills) {
            addSharedRow(share,
                         QByteArray("recording, disk fills ") + QByteArray::number(delayMs) + " ms before " +
                             endingName(ending),
                         State::Recording, Mishap::DiskFills, delayMs, ending,
                         ending == Ending::XServerKilled ? 18 : 21, Outcome::Refused);
        }
        for (const Ending ending : {Ending::Sigterm, Ending::CloseButton, Ending::Quit, Ending::Xkill}) {
            addSharedRow(share, QByteArray("recording, folder removed, ") + endingName(ending), State::Recording,
                         Mishap::FolderRemoved, 0, ending, ending == Ending::Xkill ? 18 : 21, Outcome::Removed);
        }
        for (const Ending ending : {Ending::Sighup, Ending::XServerKilled}) {
            addSharedRow(share, QByteArray("recording, folder removed, stopped, ") + endingName(ending),
                         State::Recording, Mishap::FolderRemovedThenStopped, 0, ending,
                         ending == Ending::XServerKilled ? 18 : 21, Outcome::Removed);
        }
    }
    void everyEndingOfEveryState() {
        QFETCH(State, state);
        QFETCH(Mishap, mishap);
        QFETCH(int, delayMs);
        QFETCH(Ending, ending);
        QFETCH(int, exitCode);
        QFETCH(Outcome, outcome);
        PrivateXServer server;
        QVERIFY2(!server.display().isEmpty(), qPrintable(server.failure()));
        ProgramHome home;
        home.useX11Display(server.display());
        home.removeVariables({QStringLiteral("QT_LOGGING_RULES")});
        home.setVariable(QString::fromLatin1(kStateVariable), QString::number(static_cast<int>(state)));
        QProcess process;
        if (mishap == Mishap::FileSizeLimit) {
            // As `ulimit -f` in the user's shell: above what the session log
            // and the settings take, below what the recording soon does.
            process.setChildProcessModifier([] {
                constexpr rlim_t kLimit = 1536 * 1024;
                const rlimit limit{kLimit, kLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        // Several simulated instruments: a recording that grows by pages of
        // some size every second.
        home.start(process, QCoreApplication::applicationFilePath(), {QStringLiteral("--simulate-multi")});
        const auto program = static_cast<pid_t>(process.processId());
        const QString readyFile = home.file(kReadyFile);
        const bool reached =
            QTest::qWaitFor([&] { return QFileInfo::exists(readyFile) || process.state() == QProcess::NotRunning; },
                            tovrin::test::kAsyncLimitMs) &&
            process.state() == QProcess::Running;
        QFile ready(readyFile);
        const QList<QByteArray> said = ready.open(QIODevice::ReadOnly) ? ready.readAll().split('\n') : QList<QByteArray>();
        const quint32 window = said.value(0).toUInt();
        const QString recording = QString::fromLocal8Bit(said.value(1));
        bool prepared = reached && window != 0 && (outcome == Outcome::NoRecording || !recording.isEmpty());
        if (prepared && state == State::Recording) {
            prepared = waitForRecordedBlocks(process, recording);
        }
        const QString log = onlyLog(home);
        if (prepared && mishap == Mishap::FileSizeLimit) {
            prepared = waitForEvent(home, process, QStringLiteral("recording_failed"));
        } else if (prepared && mishap == Mishap::DiskFills) {
            // The disk fills at the file's size once it holds well more than
            // the log will: only the recording is refused.
            prepared = QTest::qWaitFor(
                [&] {
                    return QFileInfo(recording).size() > QFileInfo(log).size() + 32 * 1024 ||
                           process.state() == QProcess::NotRunning;
                },
                tovrin::test::kAsyncLimitMs);
            const auto size = static_cast<rlim_t>(QFileInfo(recording).size());
            const rlimit limit{size, size};
            prepared = prepared && ::prlimit(program, RLIMIT_FSIZE, &limit, nullptr) == 0;
            QTest::qWait(delayMs);
        } else if (prepared && (mishap == Mishap::FolderRemoved || mishap == Mishap::FolderRemovedThenStopped)) {
            prepared = QDir(QFileInfo(recording).path()).removeRecursively();
            if (mishap == Mishap::FolderRemovedThenStopped) {
                QFile stop(home.file(kStopFile));
                prepared = prepared && stop.open(QIODevice::WriteOnly);
                stop.close();
                prepared = prepared && waitForEvent(home, process, QStringLiteral("recording_failed"));
            }
        }
        int closeRequests = 1;
        if (prepared) {
            switch (ending) {
            case Ending::CloseButton: {
                // Asked again as a user clicks again: on a busy machine the
                // first request is now and then not acted on.
                XWindowSearch windows(server.display());
                do {
                    windows.askToClose(window);
                } while (!process.waitForFinished(5000) && process.state() == QProcess::Running &&
                         ++closeRequests < 5);
                break;
            }
            case Ending::Quit: {
                QFile quit(home.file(kQuitFile));
                prepared = quit.open(QIODevice::WriteOnly);
                break;
            }
            case Ending::Sigterm:
                ::kill(program, SIGTERM);
                break;
            case Ending::Sigint:
                ::kill(program, SIGINT);
                break;
            case Ending::Sighup:
                ::kill(program, SIGHUP);
                break;
            case Ending::Logout:
                ::kill(program, SIGTERM);
                ::kill(program, SIGHUP);
                break;
            case Ending::XServerKilled:
                server.kill();
                break;
            case Ending::Xkill:
                prepared = QProcess::execute(QStringLiteral("xkill"), {QStringLiteral("-display"), server.display(),
                                                                       QStringLiteral("-id"),
                                                                       QString::number(window)}) == 0;
                break;
            }
        }
        const bool finished =
            process.state() == QProcess::NotRunning || process.waitForFinished(tovrin::test::kAsyncLimitMs);
        endProcess(process);
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(prepared && finished, errors.constData());
        if (closeRequests > 1) {
            qInfo("The window closed on close request %d.", closeRequests);
        }
        QVERIFY2(process.exitStatus() == QProcess::NormalExit, errors.constData());

        const LoggedOutcome logged = loggedOutcome(log);
        QStringList lines;
        if (exitCode == 18) {
            lines << kDisplayLost;
        }
        QStringList recordingEvents;
        const QString shownPath = QDir::toNativeSeparators(recording);
        switch (outcome) {
        case Outcome::NoRecording:
            break;
        case Outcome::Completed:
            recordingEvents << QStringLiteral("recording_completed");
            QVERIFY(finishedWithBlocks(recording));
            break;
        case Outcome::Refused: {
            recordingEvents << QStringLiteral("recording_failed");
            const QString reason = "记录文件 " + shownPath + " 未能写入：文件超出了系统允许的大小";
            QCOMPARE(logged.failureReason, reason);
            // Read to its end: every whole frame, and the line names them.
            const auto readable =
                static_cast<qint64>(tovrin::desktop::readableRecordingBytes(recording.toStdString()));
            QVERIFY(readable > 0 && readable <= QFileInfo(recording).size());
            QVERIFY(!tovrin::readRecording(recording.toStdString()).blocks.empty());
            if (exitCode != 0) {
                lines << "TovrinMeasurement: " + reason + "；文件保留了可读取的 " + QString::number(readable) + " 字节";
            }
            break;
        }
        case Outcome::Removed: {
            recordingEvents << QStringLiteral("recording_failed");
            const QString reason = "记录文件 " + shownPath + " 在记录期间被删除";
            QCOMPARE(logged.failureReason, reason);
            QVERIFY(!QFileInfo::exists(recording));
            lines << "TovrinMeasurement: " + reason;
            break;
        }
        }
        QCOMPARE(programLines(errors), lines);
        QCOMPARE(process.exitCode(), exitCode);
        QCOMPARE(logged.recordingEvents, recordingEvents);
        QVERIFY(logged.endsWithSessionEnd);
    }
};

int main(int argc, char* argv[]) {
    if (const QByteArray state = qgetenv(kStateVariable); !state.isEmpty()) {
        const auto chosen = static_cast<State>(state.toInt());
        return tovrin::desktop::runProgram(argc, argv, [chosen](tovrin::desktop::MainWindow& window) {
            new WindowDriver(window, chosen);
        });
    }
    QApplication application(argc, argv);
    WindowEndingsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_endings.moc"
