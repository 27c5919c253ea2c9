// The CSV export as a job away from the interface thread: what the
// controller refuses before handing one out, that a job on its own thread
// writes what exportCsv writes while the replay queries go on, that a
// cancelled or failed job leaves the old target as it was and no temporary
// file, and how an outcome is reported.
#include "tests/support/async_wait.h"
#include "tests/support/signal_texts.h"
#include "controller_rig.h"
#include "loader_gate_clock.h"
#include "recording/recording_reader.h"
#include "replay_recordings.h"
#include "task_rig.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace testsupport;
using tovrin::desktop::AcquisitionTaskMode;

using IdList = std::vector<std::string>;
Q_DECLARE_METATYPE(CsvExportOutcome::Result)
Q_DECLARE_METATYPE(IdList)

namespace {

// A second bridge of the instrument that records only a few samples.
ChannelDescriptor smallBridge() {
    ChannelDescriptor channel = ratiometricBridge();
    channel.id = instrumentPath("/ch9");
    channel.name = "通道 9";
    return channel;
}

// Over the one-pass budget, so that it opens through the archive: a long
// ramp of one bridge (about 40 MB decoded) and 300 samples of the other.
void writeLargeRecording(const QString& path, bool withTailIndex) {
    std::vector<SampleBlockPtr> blocks;
    for (std::uint64_t i = 0; i < 40; ++i) {
        blocks.push_back(rampBlock(i * 300000, 250000));
        if (i < 3) {
            std::vector<std::int32_t> codes(100);
            for (std::size_t k = 0; k < codes.size(); ++k) {
                codes[k] = static_cast<std::int32_t>(i * 1000 + k);
            }
            blocks.push_back(codeBlock(smallBridge().id, i * 100, std::move(codes)));
        }
    }
    writeRecording(path, {ratiometricBridge(), smallBridge()}, blocks);
    if (!withTailIndex) {
        dropTailIndex(path);
    }
}

void writeSmallRecording(const QString& path) {
    writeRecording(path, {ratiometricBridge(), smallBridge()},
                   {rampBlock(0, 500), codeBlock(smallBridge().id, 0, {5, 6, 7}), rampBlock(500, 500)});
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the target's folder holds besides the recordings.
QStringList otherFiles(const QDir& dir) {
    QStringList names = dir.entryList(QDir::Files);
    names.removeIf([](const QString& name) { return name.endsWith(QStringLiteral(".tov")); });
    return names;
}

const QString kFileInUse = QStringLiteral("不能导出到正在使用的记录文件，请换一个文件名");

std::vector<std::string> smallId() {
    return {smallBridge().id};
}

} // namespace

class CsvExportJobTest : public QObject {
    Q_OBJECT

private:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
    QString largePath_;
    QString smallPath_;

    void clearExports() {
        for (const QString& name : otherFiles(QDir(dir_.path()))) {
            QFile::remove(pathOf(name));
        }
    }

private slots:
    void initTestCase() {
        largePath_ = pathOf(QStringLiteral("large.tov"));
        smallPath_ = pathOf(QStringLiteral("small.tov"));
        writeLargeRecording(largePath_, true);
        writeSmallRecording(smallPath_);
    }
    void cleanup() { clearExports(); }

    // The checks before a job: texts as exportCsv has always said them.
    void refusals_data() {
        QTest::addColumn<IdList>("ids");
        QTest::addColumn<QString>("message");
        QTest::newRow("no channel") << IdList{} << QStringLiteral("请选择记录中的通道");
        QTest::newRow("a channel not recorded")
            << IdList{smallBridge().id, "vmt620/A1/none"} << QStringLiteral("请选择记录中的通道");
    }
    void refusals() {
        QFETCH(IdList, ids);
        QFETCH(QString, message);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(c.openRecording(smallPath_));
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(!c.prepareCsvExport(pathOf(QStringLiteral("out.csv")), ids).has_value());
        QCOMPARE(messagesOf(messages), QStringList{message});
        QCOMPARE(rig.linesOf(QStringLiteral("operation_error")).size(), 1);
        QVERIFY(otherFiles(QDir(dir_.path())).isEmpty());
    }

    // The open recording is never a target, however it is named: the
    // save-file would replace it with the CSV.
    void theOpenRecordingIsNoTarget_data() {
        QTest::addColumn<QString>("target"); // in the recordings' folder
        QTest::newRow("its own path") << QStringLiteral("small.tov");
        QTest::newRow("a link to it") << QStringLiteral("link.csv");
        QTest::newRow("a hard link to it") << QStringLiteral("hard.csv");
        QTest::newRow("a path through ..") << QStringLiteral("sub/../small.tov");
    }
    void theOpenRecordingIsNoTarget() {
        QFETCH(QString, target);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(QDir(dir_.path()).mkpath(QStringLiteral("sub")));
        QVERIFY(QFile::link(smallPath_, pathOf(QStringLiteral("link.csv"))));
        QCOMPARE(::link(QFile::encodeName(smallPath_).constData(),
                        QFile::encodeName(pathOf(QStringLiteral("hard.csv"))).constData()),
                 0);
        QVERIFY(c.openRecording(smallPath_));
        const QByteArray before = contentOf(smallPath_);
        QSignalSpy messages(&c, &Controller::message);

        QVERIFY(!c.prepareCsvExport(pathOf(target), smallId()).has_value());
        QVERIFY(!c.exportCsv(pathOf(target), smallId()));

        QCOMPARE(messagesOf(messages), QStringList(2, kFileInUse));
        QCOMPARE(rig.linesOf(QStringLiteral("operation_error")).size(), 2);
        QCOMPARE(contentOf(smallPath_), before);
        QVERIFY(c.openRecording(smallPath_));
    }

    // Nor is a file a writer of this program is writing: the manual
    // recording's or a task's.
    void aFileBeingWrittenIsNoTarget_data() {
        QTest::addColumn<bool>("task");
        QTest::newRow("manual recording") << false;
        QTest::newRow("task recording") << true;
    }
    void aFileBeingWrittenIsNoTarget() {
        QFETCH(bool, task);
        TaskRig t;
        QVERIFY(t.c.openRecording(smallPath_));
        if (task) {
            QVERIFY(t.c.startAcquisitionTask(t.definition(AcquisitionTaskMode::normal)));
            t.feed->waitForStarts(1);
        } else {
            QVERIFY(t.c.startPreview());
            t.feed->waitForStarts(1);
            QVERIFY(t.c.startRecording(t.filePath(QStringLiteral("manual.tov"))));
        }
        t.run(std::chrono::milliseconds(200));
        QCOMPARE(t.files().size(), 1);
        const QString written = t.filePath(t.files().constFirst());
        QSignalSpy messages(&t.c, &Controller::message);

        QVERIFY(!t.c.prepareCsvExport(written, smallId()).has_value());
        QVERIFY(!t.c.exportCsv(written, smallId()));
        QCOMPARE(messagesOf(messages), QStringList(2, kFileInUse));

        if (task) {
            t.c.stopAcquisitionTask("task_1");
            t.settle("task_1");
        } else {
            t.c.stopRecording();
            TOVRIN_TRY_VERIFY((t.tick(), t.c.snapshot().recording.state == RecordingWriter::State::Finished));
        }
        // Still the recording, finished by its writer.
        const RecordingScanResult scanned = readRecording(written.toStdString());
        QVERIFY(scanned.complete);
        QVERIFY(!scanned.blocks.empty());
    }

    void refusedWhileTheRecordingLoads() {
        PrivateHome home;
        const QString path = pathOf(QStringLiteral("loading.tov"));
        writeLargeRecording(path, false);
        auto gate = std::make_shared<LoaderGateClock>(makeManualClock(false), 36);
        RigOptions options;
        options.controllerClock = gate;
        ControllerRig rig(options);
        Controller& c = *rig.controller;
        QVERIFY(c.openRecording(path));
        QVERIFY(gate->waitUntilLoaderWaits());
        QSignalSpy messages(&c, &Controller::message);
        const bool prepared = c.prepareCsvExport(pathOf(QStringLiteral("out.csv")), smallId()).has_value();
        gate->open();
        QVERIFY(!prepared);
        QCOMPARE(messagesOf(messages), QStringList{QStringLiteral("正在后台加载剩余数据，请等待加载完成后再导出完整 CSV")});
        TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading);
        QFile::remove(path);
    }

    // On a thread of its own, with the replay queries going on meanwhile,
    // the job writes what exportCsv writes and reads the whole recording.
    void backgroundJobWritesWhatExportCsvWrites_data() {
        QTest::addColumn<bool>("large");
        QTest::newRow("read in one pass") << false;
        QTest::newRow("archive") << true;
    }
    void backgroundJobWritesWhatExportCsvWrites() {
        QFETCH(bool, large);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(c.openRecording(large ? largePath_ : smallPath_));
        QCOMPARE(c.replayArchive() != nullptr, large);
        const QString direct = pathOf(QStringLiteral("direct.csv"));
        QVERIFY(c.exportCsv(direct, smallId()));

        const QString target = pathOf(QStringLiteral("job.csv"));
        std::optional<CsvExportJob> job = c.prepareCsvExport(target, smallId());
        QVERIFY(job.has_value());
        BackgroundCsvExport running(std::move(*job));
        while (!running.finished()) {
            if (large) {
                QVERIFY(c.replayArchive()->cursorValues(bridgeId(), 10.0).has_value());
            }
            std::this_thread::yield();
        }
        QCOMPARE(running.outcome().result, CsvExportOutcome::Result::Written);
        QCOMPARE(running.progressPerMille(), 1000);
        QCOMPARE(contentOf(target), contentOf(direct));
        QCOMPARE(contentOf(target).count('\n'), 1 + 300 * int(large) + 3 * int(!large));
    }

    // Cancelled before the first frame or block or in the middle: the old
    // target stays byte for byte, and no temporary file is left.
    void cancelLeavesTheOldTarget_data() {
        QTest::addColumn<bool>("large");
        QTest::addColumn<int>("progressBeforeCancel");
        QTest::newRow("one pass, at once") << false << 0;
        QTest::newRow("one pass, in the middle") << false << 1;
        QTest::newRow("archive, at once") << true << 0;
        QTest::newRow("archive, in the middle") << true << 3;
    }
    void cancelLeavesTheOldTarget() {
        QFETCH(bool, large);
        QFETCH(int, progressBeforeCancel);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(c.openRecording(large ? largePath_ : smallPath_));
        const QString target = pathOf(QStringLiteral("kept.csv"));
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("old,contents\n");
        }
        std::optional<CsvExportJob> job = c.prepareCsvExport(target, smallId());
        QVERIFY(job.has_value());
        int progress = 0;
        ScanControl control;
        control.progress = [&progress](const ScanProgress&) { ++progress; };
        control.cancelled = [&] { return progress >= progressBeforeCancel; };
        const CsvExportOutcome outcome = job->run(control);
        QCOMPARE(outcome.result, CsvExportOutcome::Result::Cancelled);
        QCOMPARE(contentOf(target), QByteArray("old,contents\n"));
        QCOMPARE(otherFiles(QDir(dir_.path())), QStringList{QStringLiteral("kept.csv")});
    }

    // Dropping a running job cancels it and waits for its thread.
    void droppingARunningJobCancelsIt() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(c.openRecording(largePath_));
        const QString target = pathOf(QStringLiteral("dropped.csv"));
        std::optional<CsvExportJob> job = c.prepareCsvExport(target, smallId());
        QVERIFY(job.has_value());
        {
            BackgroundCsvExport running(std::move(*job));
        }
        QVERIFY(!QFile::exists(target));
        QVERIFY(otherFiles(QDir(dir_.path())).isEmpty());
    }

    // A recording rewritten since it was opened is not exported as it is now.
    void changedRecordingFailsTheJob() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("changed.tov"));
        writeLargeRecording(path, true);
        QVERIFY(c.openRecording(path));
        writeRecording(path, {ratiometricBridge(), smallBridge()}, {rampBlock(0, 10)},
                       metadataCreatedAt({ratiometricBridge(), smallBridge()}, QStringLiteral("2025-01-01T00:00:00Z")));
        const QString target = pathOf(QStringLiteral("changed.csv"));
        std::optional<CsvExportJob> job = c.prepareCsvExport(target, smallId());
        QVERIFY(job.has_value());
        const CsvExportOutcome outcome = job->run({});
        QCOMPARE(outcome.result, CsvExportOutcome::Result::Failed);
        QCOMPARE(QString::fromStdString(outcome.error), QStringLiteral("Recording changed after opening"));
        QVERIFY(!QFile::exists(target));
        QFile::remove(path);
    }

    // The report on the interface thread: the controller's message, naming
    // the file written, and a failure logged as every failed operation is.
    void outcomesAreReported_data() {
        QTest::addColumn<CsvExportOutcome::Result>("result");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("written");
        QTest::addColumn<int>("errorLines");
        QTest::newRow("written") << CsvExportOutcome::Result::Written
                                 << QStringLiteral("所选通道的完整原生采样数据已导出：%1") << true << 0;
        QTest::newRow("cancelled") << CsvExportOutcome::Result::Cancelled
                                   << QStringLiteral("已取消导出，目标文件未改动") << false << 0;
        QTest::newRow("failed") << CsvExportOutcome::Result::Failed << QStringLiteral("无法创建导出文件") << false << 1;
    }
    void outcomesAreReported() {
        QFETCH(CsvExportOutcome::Result, result);
        QFETCH(QString, message);
        QFETCH(bool, written);
        QFETCH(int, errorLines);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(c.openRecording(smallPath_));
        // A target in a folder that does not exist fails; the others are the job's own word.
        const QString target = result == CsvExportOutcome::Result::Failed ? pathOf(QStringLiteral("none/out.csv"))
                                                                         : pathOf(QStringLiteral("out.csv"));
        std::optional<CsvExportJob> job = c.prepareCsvExport(target, smallId());
        QVERIFY(job.has_value());
        ScanControl control;
        control.cancelled = [result] { return result == CsvExportOutcome::Result::Cancelled; };
        const CsvExportOutcome outcome = job->run(control);
        QCOMPARE(outcome.result, result);
        QSignalSpy messages(&c, &Controller::message);
        QCOMPARE(c.reportCsvExport(outcome), written);
        if (written) {
            message = message.arg(QDir::toNativeSeparators(target));
        }
        QCOMPARE(messagesOf(messages), QStringList{message});
        QCOMPARE(rig.linesOf(QStringLiteral("operation_error")).size(), errorLines);
        QCOMPARE(QFile::exists(target), written);
    }
};

QTEST_MAIN(CsvExportJobTest)
#include "test_csv_export_job.moc"
