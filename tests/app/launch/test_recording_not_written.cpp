// How a run ends when its window closed while the disk refused a recording:
// the terminal names the file, the system's reason and what the file keeps,
// and the run ends with its own code unless another failure already gives
// one.
#include "app/launch/recording_not_written.h"

#include "program_runner.h"
#include "tests/support/async_wait.h"
#include "tests/desktop/window/disk_window.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>
#include <limits>

#include <unistd.h>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

// What the call wrote to standard error.
template <typename Call>
QByteArray standardErrorOf(Call call) {
    QTemporaryFile capture;
    if (!capture.open()) {
        return "(no capture file)";
    }
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    call();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}

} // namespace

class RecordingNotWrittenTest : public QObject {
    Q_OBJECT

private slots:
    // When the disk fills: not at all, as the window closes, or before,
    // the window showing the failure until it closes. Who saw the window
    // then: its user, who closed it, or nobody (a signal, a lost display),
    // who is told of every failure since the last recording started.
    void aRecordingRefusedAsTheWindowClosesEndsTheRun_data() {
        QTest::addColumn<QString>("diskFills"); // "never", "closing", "before", "before, then recorded again"
        QTest::addColumn<bool>("watched");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("endsWith");
        QTest::newRow("closed, finished") << "never" << true << 0 << 0;
        QTest::newRow("closed, disk full") << "closing" << true << 0 << 21;
        QTest::newRow("closed after the failure was shown") << "before" << true << 0 << 0;
        QTest::newRow("signal after the failure was shown") << "before" << false << 0 << 21;
        QTest::newRow("signal after the failure and a later recording")
            << "before, then recorded again" << false << 0 << 0;
        QTest::newRow("self-test interrupted, disk full") << "closing" << false << 17 << 17;
        QTest::newRow("display lost, failure shown") << "before" << false << 18 << 18;
    }
    void aRecordingRefusedAsTheWindowClosesEndsTheRun() {
        QFETCH(QString, diskFills);
        QFETCH(bool, watched);
        QFETCH(int, exitCode);
        QFETCH(int, endsWith);
        WindowRecordingOnDisk rig(QStringLiteral("closing.tov"));
        const QString& recorded = rig.recorded;
        Controller& controller = rig.window->controller();
        QVERIFY(rig.start());
        if (diskFills != u"never") {
            rig.disk.refuseNow();
        }
        // Named unless its user saw it in the window, or started another
        // recording since.
        const bool failureNamed = diskFills == u"closing" || (diskFills == u"before" && !watched);
        if (diskFills.startsWith(u"before")) {
            QTRY_VERIFY_WITH_TIMEOUT((controller.refreshAcquisition(),
                                      controller.snapshot().recording.state == tovrin::RecordingWriter::State::Failed),
                                     tovrin::test::kAsyncLimitMs);
        }
        if (diskFills.endsWith(u"recorded again")) {
            rig.disk.refuseFrom(std::numeric_limits<std::uint64_t>::max());
            QVERIFY(controller.startRecording(rig.folder.filePath(QStringLiteral("again.tov"))));
        }
        rig.window->close();
        int ended = -1;
        const EndingWatched witness = watched ? EndingWatched::ByItsUser : EndingWatched::ByNobody;
        const QByteArray said = standardErrorOf([&] { ended = concludeRecordingsAtExit(controller, exitCode, witness); });
        QCOMPARE(ended, endsWith);
        // What a reader can use of the file: up to its last whole frame,
        // which a refusal in the middle of a page leaves short of its size.
        const auto readable =
            static_cast<qint64>(tovrin::desktop::readableRecordingBytes(recorded.toStdString()));
        QVERIFY(readable <= qint64(rig.disk.written()));
        const QString kept = readable > 0 ? "；文件保留了可读取的 " + QString::number(readable) + " 字节"
                                          : QStringLiteral("；文件中没有写入任何内容");
        const QStringList expected =
            failureNamed ? QStringList{"TovrinMeasurement: 记录文件 " + QDir::toNativeSeparators(recorded) +
                                       " 未能写入：磁盘空间不足" + kept}
                         : QStringList{};
        QCOMPARE(programLines(said), expected);
        if (!diskFills.endsWith(u"recorded again")) { // the disk counts the later file's bytes too
            QCOMPARE(QFileInfo(recorded).size(), qint64(rig.disk.written()));
        }
        // Said once: the window's own ending has nothing more to say.
        QCOMPARE(programLines(standardErrorOf([&] { concludeRecordingsAtExit(controller, exitCode, witness); })),
                 QStringList());
    }
};

QTEST_MAIN(RecordingNotWrittenTest)
#include "test_recording_not_written.moc"
