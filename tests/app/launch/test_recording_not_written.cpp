// How a run ends when its window closed while the disk refused a recording:
// the terminal names the file, the system's reason and what the file keeps,
// and the run ends with its own code unless another failure already gives
// one.
#include "app/launch/recording_not_written.h"

#include "program_runner.h"
#include "tests/desktop/window/disk_window.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtTest>

#include <cstdio>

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
    void aRecordingRefusedAsTheWindowClosesEndsTheRun_data() {
        QTest::addColumn<bool>("diskFull");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("endsWith");
        QTest::newRow("closed, finished") << false << 0 << 0;
        QTest::newRow("closed, disk full") << true << 0 << 21;
        QTest::newRow("self-test interrupted, disk full") << true << 17 << 17;
        QTest::newRow("display lost, disk full") << true << 18 << 18;
    }
    void aRecordingRefusedAsTheWindowClosesEndsTheRun() {
        QFETCH(bool, diskFull);
        QFETCH(int, exitCode);
        QFETCH(int, endsWith);
        WindowRecordingOnDisk rig(QStringLiteral("closing.tov"));
        const QString& recorded = rig.recorded;
        Controller& controller = rig.window->controller();
        QVERIFY(rig.start());
        if (diskFull) {
            rig.disk.refuseNow();
        }
        rig.window->close();
        int ended = -1;
        const QByteArray said = standardErrorOf([&] { ended = concludeRecordingsAtExit(controller, exitCode); });
        QCOMPARE(ended, endsWith);
        const QStringList expected =
            diskFull ? QStringList{"TovrinMeasurement: 记录文件 " + QDir::toNativeSeparators(recorded) +
                                   " 未能写入：磁盘空间不足；文件保留了已写入的 " + QString::number(rig.disk.written()) +
                                   " 字节"}
                     : QStringList{};
        QCOMPARE(programLines(said), expected);
        QCOMPARE(QFileInfo(recorded).size(), qint64(rig.disk.written()));
        // Said once: the window's own ending has nothing more to say.
        QCOMPARE(programLines(standardErrorOf([&] { concludeRecordingsAtExit(controller, exitCode); })),
                 QStringList());
    }
};

QTEST_MAIN(RecordingNotWrittenTest)
#include "test_recording_not_written.moc"
