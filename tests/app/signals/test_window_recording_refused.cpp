// A window recording onto a disk that takes no more as a termination signal
// ends it: the program ends with the code of a recording that could not be
// written and one line naming the file, the system's reason and what the
// file keeps, and the session log says how the recording ended before the
// session's end. The test runs itself as the program, with the window
// starting a recording as its user would before the event loop begins.
#include "program_runner.h"
#include "tests/support/async_wait.h"

#include "app/launch/program_entry.h"
#include "desktop/controller/controller.h"
#include "desktop/window/main_window.h"
#include "recording/recording_reader.h"

#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace testsupport;

namespace {

// Set in the environment of the test's own run as the program: the file the
// window records to.
constexpr char kRecordsTo[] = "TOVRIN_TEST_WINDOW_RECORDS_TO";

int runWindowRecordingTo(int argc, char* argv[], const QString& path) {
    return tovrin::desktop::runProgram(argc, argv, [path](tovrin::desktop::MainWindow& window) {
        tovrin::desktop::Controller& controller = window.controller();
        if (!controller.startPreview() || !controller.startRecording(path)) {
            std::fputs("The window's recording did not start.\n", stderr);
        }
    });
}

// The file read so far ends where a page ends: the writer, which writes a
// page in several pieces, is not in the middle of one.
bool endsWithAWholePage(const QString& path) {
    try {
        // What the reader finds where the frames stop and no footer follows.
        return tovrin::readRecording(path.toStdString()).stopReason == "Missing final footer or truncated frame";
    } catch (const std::exception&) {
        return false;
    }
}

// Until the writer has just put a page down, the program stopped right
// after it (false when the program ended first): the next page is about a
// second away from then. A page the test saw late, its machine being busy,
// or in the middle of its writing, is let go for the next one.
bool stopJustAfterAPage(QProcess& process, const QString& path) {
    constexpr qint64 kFreshMs = 100;
    constexpr int kPagesToTry = 30;
    const auto pid = static_cast<pid_t>(process.processId());
    for (int page = 0; page < kPagesToTry; ++page) {
        const qint64 before = QFileInfo(path).size();
        static_cast<void>(QTest::qWaitFor(
            [&] { return QFileInfo(path).size() != before || process.state() == QProcess::NotRunning; },
            tovrin::test::kAsyncLimitMs));
        if (process.state() != QProcess::Running || QFileInfo(path).size() == before) {
            return false;
        }
        ::kill(pid, SIGSTOP);
        if (QFileInfo(path).lastModified().msecsTo(QDateTime::currentDateTime()) < kFreshMs &&
            endsWithAWholePage(path)) {
            return true;
        }
        ::kill(pid, SIGCONT);
    }
    return false;
}

} // namespace

class WindowRecordingRefusedTest : public QObject {
    Q_OBJECT

private slots:
    // The file size limit drops to the recording's size just after a page,
    // while the program is stopped, and the signal comes as it goes on: the
    // next write the system refuses is the one of the ending, which no
    // window is left to show.
    void aSignalMeetingARefusedRecordingEndsWithItsCode_data() {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void aSignalMeetingARefusedRecordingEndsWithItsCode() {
        QFETCH(int, signalNumber);
        ProgramHome home;
        const QString recording = home.file(QStringLiteral("window.tov"));
        home.setVariable(QString::fromLatin1(kRecordsTo), recording);
        QProcess process;
        home.start(process, QCoreApplication::applicationFilePath(), {QStringLiteral("--simulate-multi")});
        const auto program = static_cast<pid_t>(process.processId());
        bool refused = false;
        if (waitForRecordedBlocks(process, recording) && stopJustAfterAPage(process, recording)) {
            const auto size = static_cast<rlim_t>(QFileInfo(recording).size());
            const rlimit limit{size, size};
            refused = ::prlimit(program, RLIMIT_FSIZE, &limit, nullptr) == 0;
            ::kill(program, signalNumber);
            ::kill(program, SIGCONT);
        }
        const bool finished = process.waitForFinished(tovrin::test::kAsyncLimitMs);
        endProcess(process);
        const QByteArray errors = process.readAllStandardError();
        QVERIFY2(refused && finished, errors.constData());
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 21);
        const QString failure =
            "记录文件 " + QDir::toNativeSeparators(recording) + " 未能写入：文件超出了系统允许的大小";
        QCOMPARE(programLines(errors), QStringList{"TovrinMeasurement: " + failure + "；文件保留了可读取的 " +
                                                   QString::number(QFileInfo(recording).size()) + " 字节"});
        const QList<QJsonObject> log = sessionLogLines(onlyLog(home));
        QStringList events;
        QString reason;
        for (const QJsonObject& line : log) {
            events.append(line.value(QStringLiteral("event")).toString());
            if (events.constLast() == u"recording_failed") {
                reason = line.value(QStringLiteral("reason")).toString();
            }
        }
        QCOMPARE(events.count(QStringLiteral("recording_failed")), 1);
        QVERIFY(!events.contains(QStringLiteral("recording_completed")));
        QCOMPARE(reason, failure);
        QCOMPARE(events.constLast(), QStringLiteral("session_end"));
    }
};

int main(int argc, char* argv[]) {
    if (const QString path = qEnvironmentVariable(kRecordsTo); !path.isEmpty()) {
        return runWindowRecordingTo(argc, argv, path);
    }
    QApplication application(argc, argv);
    application.setAttribute(Qt::AA_Use96Dpi, true);
    WindowRecordingRefusedTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_window_recording_refused.moc"
