// How acquisition tasks end when something goes wrong or the user stops them
// in the middle of a file: a folder that goes while a task runs is named with
// the file and the reason, a file cut by a stop or by the program's end is
// named in the window, the log and the task's status, and a task whose first
// recording is refused is not called interrupted.
#include "core/language.h"
#include "desktop/controller/task_file_count_text.h"
#include "recording/recording_reader.h"
#include "task_rig.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QtTest>

#include <cerrno>
#include <functional>

using namespace testsupport;
using namespace std::chrono_literals;
using tovrin::desktop::AcquisitionTaskDefinition;
using tovrin::desktop::AcquisitionTaskMode;
using tovrin::desktop::ControllerProbe;
using tovrin::desktop::FileCountWording;

namespace {

// What happens to the task's folder while the task runs.
enum class FolderLoss { removed, replacedByFile };

void lose(const QString& folder, FolderLoss loss) {
    QVERIFY(QDir(folder).removeRecursively());
    if (loss == FolderLoss::replacedByFile) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// Runs the task up to the middle of a file, counting the files completed
// before it; returns the path of the file being written.
using MidFile = std::function<QString(TaskRig&)>;

} // namespace

Q_DECLARE_METATYPE(AcquisitionTaskMode)
Q_DECLARE_METATYPE(FolderLoss)
Q_DECLARE_METATYPE(MidFile)

class TaskEndsTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { tovrin::desktop::installLanguage(qApp, QStringLiteral("zh_CN")); }

    // The folder goes between two periodic rounds, or while a trigger task
    // waits: the task ends naming the folder, or the file it could not
    // create, and the system's reason.
    void aFolderThatGoesIsNamed_data() {
        QTest::addColumn<AcquisitionTaskMode>("mode");
        QTest::addColumn<FolderLoss>("loss");
        QTest::addColumn<QString>("reason"); // with the folder for {folder}, the file for {file}
        QTest::newRow("periodic, folder removed")
            << AcquisitionTaskMode::periodic << FolderLoss::removed << "记录文件夹不存在：{folder}";
        QTest::newRow("periodic, folder replaced by a file")
            << AcquisitionTaskMode::periodic << FolderLoss::replacedByFile << "记录文件夹不存在：{folder}";
        QTest::newRow("trigger, folder removed")
            << AcquisitionTaskMode::trigger << FolderLoss::removed << "无法创建记录文件 {file}：文件夹不存在";
        QTest::newRow("trigger, folder replaced by a file")
            << AcquisitionTaskMode::trigger << FolderLoss::replacedByFile
            << "无法创建记录文件 {file}：路径中有一段不是文件夹";
    }
    void aFolderThatGoesIsNamed() {
        QFETCH(AcquisitionTaskMode, mode);
        QFETCH(FolderLoss, loss);
        QFETCH(QString, reason);

        TaskRig t;
        const QString folder = t.folder.path();
        AcquisitionTaskDefinition d = t.definition(mode);
        d.repeatCount = 0;
        QVERIFY(t.c.startAcquisitionTask(d));
        const QString prefix = t.task()->filePrefix;
        t.feed->waitForStarts(1);
        if (mode == AcquisitionTaskMode::periodic) {
            t.run(1100ms);
            t.settle("task_1");
            lose(folder, loss);
            t.feed->clock()->advance(900ms);
            t.tick();
        } else {
            t.run(200ms);
            lose(folder, loss);
            t.feed->setLevel(kBridgeA, 1000);
            t.run(400ms);
        }

        const QString expected =
            QString("采集任务已中断。 ") + reason.replace("{folder}", native(folder))
                                                   .replace("{file}", native(folder + "/" + prefix + "-1.tov"));
        QVERIFY(!t.c.taskStatus("task_1").running);
        QCOMPARE(t.c.taskStatus("task_1").statusText, expected);
        QCOMPARE(t.lastMessage(), expected);
        QFile::remove(folder);
    }

    // Stop in the middle of a file: the file stays, incomplete, and is named
    // in the window's message, the task's status and the log, in the
    // session's language; the count holds the files completed before it.
    void aStopInTheMiddleOfAFileNamesIt_data() {
        QTest::addColumn<AcquisitionTaskMode>("mode");
        QTest::addColumn<MidFile>("midFile");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("ended");
        QTest::addColumn<int>("files"); // complete ones
        QTest::addColumn<QString>("count"); // as the task panel shows it

        QTest::newRow("countdown") << AcquisitionTaskMode::countdown << MidFile([](TaskRig& t) {
            t.feed->waitForStarts(1);
            t.run(400ms);
            return t.task()->filePrefix + "-1.tov";
        }) << "zh_CN" << "采集任务已停止。 记录文件 %1 未完成，保存了到此时为止的数据。" << 0
                                   << "已保存 1 个文件，其中 1 个未完成";
        QTest::newRow("periodic, second round")
            << AcquisitionTaskMode::periodic << MidFile([](TaskRig& t) {
                   t.feed->waitForStarts(1);
                   t.run(1100ms);
                   t.settle("task_1");
                   t.feed->clock()->advance(900ms);
                   t.tick();
                   t.feed->waitForStarts(2);
                   t.run(400ms);
                   return t.task()->filePrefix + "_2-1.tov";
               })
            << "zh_CN" << "采集任务已停止。 记录文件 %1 未完成，保存了到此时为止的数据。" << 1
            << "已保存 2 个文件，其中 1 个未完成";
        QTest::newRow("trigger, second file, English")
            << AcquisitionTaskMode::trigger << MidFile([](TaskRig& t) {
                   t.feed->waitForStarts(1);
                   t.run(200ms);
                   t.feed->setLevel(kBridgeA, 1000);
                   t.run(1400ms);
                   t.settle("task_1");
                   t.feed->setLevel(kBridgeA, 0);
                   t.run(200ms);
                   t.feed->setLevel(kBridgeA, 1000);
                   t.run(400ms);
                   return t.task()->filePrefix + "-2.tov";
               })
            << "en"
            << "Acquisition task stopped. The recording file %1 is incomplete; it holds the data up to this moment."
            << 1 << "2 files saved, 1 incomplete";
    }
    void aStopInTheMiddleOfAFileNamesIt() {
        QFETCH(AcquisitionTaskMode, mode);
        QFETCH(MidFile, midFile);
        QFETCH(QString, language);
        QFETCH(QString, ended);
        QFETCH(int, files);
        QFETCH(QString, count);

        tovrin::desktop::installLanguage(qApp, language);
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(mode);
        d.delaySeconds = 0.0;
        d.durationSeconds = 1.0;
        d.postSeconds = 1.0;
        d.repeatCount = 0;
        QVERIFY(t.c.startAcquisitionTask(d));
        const QString cut = t.filePath(midFile(t));
        t.c.stopAcquisitionTask("task_1");

        const QString expected = ended.arg(native(cut));
        QCOMPARE(t.c.taskStatus("task_1").statusText, expected);
        QCOMPARE(t.lastMessage(), expected);
        QCOMPARE(t.c.taskStatus("task_1").finishedFiles, std::uint64_t(files));
        QCOMPARE(tovrin::desktop::taskFileCountText(t.c.taskSummary(), FileCountWording::files), count);
        const QJsonObject logged = t.rig.linesOf("acquisition_task_ended").last();
        QCOMPARE(logged.value("message").toString(), expected);
        QCOMPARE(logged.value("incompleteFile").toString(), cut);
        QCOMPARE(logged.value("files").toString(), QString::number(files + 1));
        QCOMPARE(t.files().size(), files + 1);
        QVERIFY(QFile::exists(cut));
        QVERIFY(!tovrin::readRecording(cut.toStdString()).complete);
    }

    // The disk refuses the task's file while it is being written: the task
    // ends naming the file and the system's reason in the session's
    // language, each sentence ended, and the file stays, incomplete, counted
    // with the others.
    void aRefusedWriteNamesTheFileAndTheReason_data() {
        QTest::addColumn<AcquisitionTaskMode>("mode");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("ended"); // %1: the file
        QTest::addColumn<QString>("count");
        QTest::newRow("trigger, full disk")
            << AcquisitionTaskMode::trigger << ENOSPC << "zh_CN"
            << "采集任务已中断。 记录文件 %1 未能写入：磁盘空间不足。 该文件未完成，保存了到此时为止的数据。"
            << "已保存 1 个文件，其中 1 个未完成";
        QTest::newRow("periodic, failing disk, English")
            << AcquisitionTaskMode::periodic << EIO << "en"
            << "Acquisition task interrupted. The recording file %1 could not be written: the storage device "
               "reported an input/output error. The file is incomplete; it holds the data up to this moment."
            << "1 file saved, 1 incomplete";
        QTest::newRow("countdown, quota, traditional Chinese")
            << AcquisitionTaskMode::countdown << EDQUOT << "zh_TW"
            << "採集任務已中斷。 記錄檔案 %1 未能寫入：已超出磁碟配額。 該檔案未完成，保存了到此時為止的資料。"
            << "已儲存 1 個檔案，其中 1 個未完成";
    }
    void aRefusedWriteNamesTheFileAndTheReason() {
        QFETCH(AcquisitionTaskMode, mode);
        QFETCH(int, error);
        QFETCH(QString, language);
        QFETCH(QString, ended);
        QFETCH(QString, count);

        tovrin::desktop::installLanguage(qApp, language);
        TaskRig t(true, error);
        AcquisitionTaskDefinition d = t.definition(mode);
        d.delaySeconds = 0.0;
        d.durationSeconds = 10.0;
        d.intervalSeconds = 20.0;
        d.postSeconds = 10.0;
        QVERIFY(t.c.startAcquisitionTask(d));
        t.feed->waitForStarts(1);
        if (mode == AcquisitionTaskMode::trigger) {
            t.run(200ms);
            t.feed->setLevel(kBridgeA, 1000);
        }
        t.run(400ms);
        QVERIFY(t.disk.written() > 0);
        QCOMPARE(t.files().size(), 1);
        const QString file = t.filePath(t.files().first());
        t.disk.refuseNow();
        for (int i = 0; i < 40 && t.task(); ++i) {
            t.run(250ms);
        }

        QVERIFY(!t.task());
        const QString expected = ended.arg(native(file));
        QCOMPARE(t.c.taskStatus("task_1").statusText, expected);
        QCOMPARE(t.lastMessage(), expected);
        QCOMPARE(tovrin::desktop::taskFileCountText(t.c.taskSummary(), FileCountWording::files), count);
        const QJsonObject logged = t.rig.linesOf("acquisition_task_ended").last();
        QCOMPARE(logged.value("message").toString(), expected);
        QCOMPARE(logged.value("files").toString(), QString("1"));
        QCOMPARE(t.files(), QStringList{QFileInfo(file).fileName()});
    }

    // When the program ends (its window closed, or SIGTERM) in the middle of
    // a file, the log names the file it leaves incomplete.
    void theProgramsEndLogsTheCutFile() {
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::countdown);
        d.delaySeconds = 0.0;
        d.durationSeconds = 10.0;
        QVERIFY(t.c.startAcquisitionTask(d));
        t.feed->waitForStarts(1);
        t.run(400ms);
        const QString cut = t.filePath(t.task()->filePrefix + "-1.tov");
        const QString log = t.c.sessionLogPath();

        t.rig.destroyController();

        QJsonObject ended;
        for (const QJsonObject& line : readLogLines(log)) {
            if (line.value("event").toString() == "acquisition_task_ended") {
                ended = line;
            }
        }
        QCOMPARE(ended.value("incompleteFile").toString(), cut);
        QCOMPARE(ended.value("message").toString(),
                 QString("采集任务已停止。 记录文件 %1 未完成，保存了到此时为止的数据。").arg(native(cut)));
        QVERIFY(!tovrin::readRecording(cut.toStdString()).complete);
    }

    // A task whose first recording is refused never ran: it did not start,
    // it was not interrupted. The same refusal after a recording interrupts.
    void aRefusedFirstRecordingIsNotAnInterruption() {
        TaskRig t;
        AcquisitionTaskDefinition d = t.definition(AcquisitionTaskMode::trigger);
        d.preSeconds = 1000.0;
        QVERIFY(!t.c.startAcquisitionTask(d));
        QVERIFY(!t.c.taskStatus("task_1").running);
        const QString status = t.c.taskStatus("task_1").statusText;
        QVERIFY2(status.startsWith("采集任务未能开始记录。 触发前缓冲区不足："), qPrintable(status));
        QCOMPARE(t.lastMessage(), status);
        QCOMPARE(t.rig.linesOf("acquisition_task_ended").last().value("message").toString(), status);
        QVERIFY(t.files().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TaskEndsTest)
#include "test_task_ends.moc"
