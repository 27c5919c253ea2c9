// Timed task recordings end to end: preparation and its refusals, the files
// and their numbers, the window each file keeps (read back from disk), the
// completion checks, and how stop, finish and failures end a task.
#include "core/language.h"
#include "core/runtime_text.h"
#include "engine/task_recorder.h"
#include "engine/task_recorder_messages.h"
#include "task_recorder_fixture.h"
#include "tests/support/exception_text.h"

#include <QFile>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

using namespace tovrin;
using namespace taskfixture;
using testsupport::messageOf;

// Runs timed tasks through a recorder and its writer, using a rig that each test builds for
// itself. A test starts a task, feeds samples by index at 1000 per second, polls so that the
// recorder can judge whether the window is over, and then settles before it reads the file back.
// That order matters: the state after a poll may still be Finalizing, and the file has its final
// content only after settling. Expected results are compared as task state, message, number of
// finished files and exact sample times.
Q_DECLARE_METATYPE(tovrin::TaskState)

namespace {

// Infinity and NaN are refused as the duration of a limited task. NaN is also passed with an
// unlimited one, where the duration does not count.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Left in the writer's error after a stop without a reason, while the task's own message stays
// empty.
const QString kStoppedIncomplete = QStringLiteral("采集任务已停止，当前记录未完成。");
const QString kNoSamples = QStringLiteral("记录时间窗口内没有收到样本。");

// Comparing as QString lets QCOMPARE print both texts when they differ.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// The range is half open, like a recording window: expectedTimes(10000, 12000) runs from 10.0 to
// 11.999. Each time is divided from its index rather than summed up in steps of 0.001, because the
// vectors are compared exactly and a sum would gather rounding errors.
std::vector<double> expectedTimes(std::uint64_t fromIndex, std::uint64_t toIndex) {
    std::vector<double> times;
    for (std::uint64_t i = fromIndex; i < toIndex; ++i) {
        times.push_back(static_cast<double>(i) / 1000.0);
    }
    return times;
}

// Once the window ends the writer closes the file on its own thread, so the
// task may already have left Finalizing by the time its state is read.
bool closingOrEnded(TaskState state, TaskState end) {
    return state == TaskState::Finalizing || state == end;
}

} // namespace

// Qt Test calls the private slots as tests and takes the rows of a test from the slot of the same
// name ending in _data. A failed check returns from its function at once, so whatever must be
// undone has to happen before the check.
class TaskRecorderTest : public QObject {
    Q_OBJECT

private slots:
    // Each row spoils one argument and leaves the others valid, so the expected message can be put
    // down to that argument alone. The last row spoils two, to pin the order of the checks.
    void refusesToStart_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("folder"); // "temp", "missing" or "file"
        QTest::addColumn<QStringList>("channels");
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<double>("duration");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QString>("message");

        const QString invalid = QStringLiteral("采集任务的输出文件夹、文件名、通道或记录配置无效。");
        const QString duration = QStringLiteral("采集时长无效。");
        const QStringList ai1{"ai1"};
        QTest::newRow("space in prefix") << "Task 1"
                                         << "temp" << ai1 << kMetadata << 1.0 << true << invalid;
        QTest::newRow("dot in prefix") << "task.1"
                                       << "temp" << ai1 << kMetadata << 1.0 << true << invalid;
        QTest::newRow("Chinese prefix") << "任务"
                                        << "temp" << ai1 << kMetadata << 1.0 << true << invalid;
        QTest::newRow("separator in prefix") << "a/b"
                                             << "temp" << ai1 << kMetadata << 1.0 << true << invalid;
        QTest::newRow("empty prefix") << ""
                                      << "temp" << ai1 << kMetadata << 1.0 << true << invalid;
        QTest::newRow("missing folder") << "task"
                                        << "missing" << ai1 << kMetadata << 1.0 << true << invalid;
        QTest::newRow("folder is a file") << "task"
                                          << "file" << ai1 << kMetadata << 1.0 << true << invalid;
        QTest::newRow("no channels") << "task"
                                     << "temp" << QStringList() << kMetadata << 1.0 << true << invalid;
        QTest::newRow("no metadata") << "task"
                                     << "temp" << ai1 << "" << 1.0 << true << invalid;
        // A known channel stands beside the unknown one: a single bad id is enough to refuse the
        // whole task.
        QTest::newRow("unknown channel")
            << "task"
            << "temp" << QStringList{"ai1", "ai9"} << kMetadata << 1.0 << true << "采集任务包含未知通道。";
        QTest::newRow("zero duration") << "task"
                                       << "temp" << ai1 << kMetadata << 0.0 << true << duration;
        QTest::newRow("negative duration") << "task"
                                           << "temp" << ai1 << kMetadata << -1.0 << true << duration;
        QTest::newRow("infinite duration") << "task"
                                           << "temp" << ai1 << kMetadata << kInf << true << duration;
        QTest::newRow("NaN duration") << "task"
                                      << "temp" << ai1 << kMetadata << kNaN << true << duration;
        // This duration is finite by itself. The test also uses it as the start time, and 1.7e308
        // + 1.7e308 is beyond the largest double, about 1.8e308.
        QTest::newRow("end beyond doubles") << "task"
                                            << "temp" << ai1 << kMetadata << 1.7e308 << true << duration;
        // A bad duration is refused before the settings are looked at.
        QTest::newRow("duration before folder") << "task"
                                                << "missing" << ai1 << kMetadata << 0.0 << true << duration;
    }
    // A refusal must leave no trace: the recorder stays idle, names no current file and creates
    // nothing in the folder.
    void refusesToStart() {
        QFETCH(QString, prefix);
        QFETCH(QString, folder);
        QFETCH(QStringList, channels);
        QFETCH(QString, metadata);
        QFETCH(double, duration);
        QFETCH(bool, limited);
        QFETCH(QString, message);

        Rig rig;
        TaskRecordingSettings settings = rig.settings({}, prefix.toStdString());
        settings.metadataJson = metadata.toStdString();
        for (const QString& id : channels) {
            settings.channelIds.push_back(id.toStdString());
        }
        // "temp" matches neither branch and keeps the folder the rig has put into the settings.
        if (folder == QLatin1String("missing")) {
            settings.outputFolder = rig.path("absent");
        } else if (folder == QLatin1String("file")) {
            // An ordinary file takes the place of the folder. It lies in the rig's directory, so
            // the count at the end expects one file for this row.
            QFile file(QString::fromStdString(rig.path("plain")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            settings.outputFolder = rig.path("plain");
        }
        // Two rows pass this limit, 1.7e308 and infinity, and start at their own duration. NaN
        // compares false with everything, so that row starts at 0 like the rest.
        const double start = duration > 1e300 ? duration : 0.0;
        // Bad arguments are reported as std::invalid_argument, unlike a busy recorder or a failure
        // of the writer, which the tests further down expect as other exception types.
        QCOMPARE(messageOf<std::invalid_argument>(
                     [&] { rig.recorder.startTimed(settings, rig.table, duration, limited, start); }),
                 message);
        const TaskStatus status = rig.recorder.status();
        QCOMPARE(status.state, TaskState::Idle);
        QVERIFY(status.currentFile.empty());
        QCOMPARE(QDir(rig.directory.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(),
                 folder == QLatin1String("file") ? 1 : 0);
    }

    // The second column is both the expected channel list of the file and, by its size, the sign
    // that a companion has to be fed as well.
    void recordsCompanions_data() {
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QStringList>("recorded");
        QTest::newRow("device-calculated companion")
            << "bridge1" << QStringList{"bridge1", "bridge1/voltage"};
        QTest::newRow("companion not device-calculated") << "bridge2" << QStringList{"bridge2"};
    }
    // Only the main channel is asked for; the recorder itself adds the companion when the device
    // calculates it.
    void recordsCompanions() {
        QFETCH(QString, channel);
        QFETCH(QStringList, recorded);

        Rig rig;
        const std::string id = channel.toStdString();
        // The id is given twice, yet the file must hold its samples once. The prefix shows the
        // kinds of characters a name may have: letters, digits, underscore and hyphen. The
        // recorder appends "-1.tov" to it.
        rig.recorder.startTimed(rig.settings({id, id}, "Task_20240101-a1"), rig.table, 1.0, true, 0.0);
        QCOMPARE(q(rig.recorder.status().currentFile), q(rig.path("Task_20240101-a1-1.tov")));
        // 1001 samples reach index 1000, exactly 1.0 s. That last one shows that the channel has
        // arrived at the end of the window, but it is not written itself, so the file holds 0 to
        // 999.
        rig.feed(id, 0, 1001);
        rig.recorder.poll();
        if (recorded.size() == 2) {
            // The companion is awaited like the channel itself.
            QCOMPARE(rig.recorder.status().state, TaskState::Recording);
            rig.feed(id + "/voltage", 0, 1001);
            rig.recorder.poll();
        }
        QCOMPARE(rig.settle().state, TaskState::Completed);

        ReadBack file = readBack(rig.path("Task_20240101-a1-1.tov"));
        QVERIFY(file.complete);
        QStringList channels;
        // The channels are collected in the order of the read-back and must match the expected
        // list in that order too.
        for (const auto& [written, times] : file.times) {
            channels.append(q(written));
            QCOMPARE(times, expectedTimes(0, 1000));
        }
        QCOMPARE(channels, recorded);
    }

    // Samples at exactly the start are kept, at exactly the end left out;
    // blocks straddling either bound are cut, the others kept whole or skipped.
    void writesExactlyTheWindow() {
        Rig rig;
        // The window runs from 10 s up to but not including 12 s, which is sample 10000 to sample
        // 11999.
        rig.recorder.startTimed(rig.settings({"ai1", "ai2"}), rig.table, 2.0, true, 10.0);
        QCOMPARE(rig.recorder.status().state, TaskState::Recording);
        // In blocks of 300 the one from 9900 to 10199 lies across the start and loses its first
        // 100 samples, while the block from 12000 on is left out whole.
        rig.feed("ai1", 9000, 12600, 300);
        rig.recorder.poll();
        QCOMPARE(rig.recorder.status().state, TaskState::Recording); // ai2 has not reached 12 s
        // Blocks of 1000 fall on the bounds here: those from 8000 and 9000 are skipped, those from
        // 10000 and 11000 kept whole. The single sample 12000 tells the recorder that the channel
        // is through.
        rig.feed("ai2", 8000, 12001, 1000);
        rig.recorder.poll();
        QVERIFY(closingOrEnded(rig.recorder.status().state, TaskState::Completed));

        // Settling comes before the file is read, since the writer closes it on its own thread and
        // the count of finished files depends on that.
        const TaskStatus status = rig.settle();
        QCOMPARE(status.state, TaskState::Completed);
        QCOMPARE(status.finishedFiles, 1u);
        QVERIFY(status.message.empty());
        QVERIFY(!rig.recorder.isActive());

        ReadBack file = readBack(status.currentFile);
        QVERIFY(file.complete);
        QCOMPARE(file.metadata, std::string(kMetadata)); // a timed task keeps the given creation time
        QCOMPARE(file.times["ai1"], expectedTimes(10000, 12000));
        QCOMPARE(file.times["ai2"], expectedTimes(10000, 12000));
        QCOMPARE(file.times["ai1"].front(), 10.0);
        QCOMPARE(file.times["ai1"].back(), 11.999);
    }

    // A channel that never delivers must not hold the task open for good. The clock belongs to the
    // rig and is moved by hand, so the wait costs no real time.
    void failsWhenAChannelStaysSilent() {
        Rig rig;
        rig.recorder.startTimed(rig.settings({"ai1", "ai2"}), rig.table, 2.0, true, 0.0);
        rig.feed("ai1", 0, 3000);
        // For a window of 2 s the recorder still waits 7.9 s after the start and has given up at
        // 8.1 s, which puts the limit between the two.
        rig.clock->advance(std::chrono::milliseconds(7900));
        rig.recorder.poll();
        QCOMPARE(rig.recorder.status().state, TaskState::Recording);
        rig.clock->advance(std::chrono::milliseconds(200));
        rig.recorder.poll();
        const TaskStatus status = rig.settle();
        QCOMPARE(status.state, TaskState::Failed);
        QCOMPARE(q(status.message), QStringLiteral("记录时间窗口结束时，仍有已选通道未收到足够数据。"));
        // The same text goes to the writer, so the task and its file report one cause.
        QCOMPARE(q(rig.writer.status().error), q(status.message));

        ReadBack file = readBack(status.currentFile);
        QVERIFY(!file.complete);
        // The samples of the channel that did deliver are still in the incomplete file, cut to the
        // window: 3000 were fed, 2000 are kept.
        QCOMPARE(file.times["ai1"], expectedTimes(0, 2000));
    }

    // The channel delivers before and after the window but never inside it. Having passed the end
    // it is not waited for, so one poll without moving the clock ends the task.
    void failsWithoutSamplesInTheWindow() {
        Rig rig;
        rig.recorder.startTimed(rig.settings({"ai1"}), rig.table, 2.0, true, 10.0);
        rig.feed("ai1", 0, 1000);
        // The block begins at 13 s, beyond the end at 12 s, and is flagged as a gap because
        // nothing came between samples 999 and 13000.
        rig.recorder.ingestBlock(block("ai1", 13000, 100, SampleFlags::gap), false);
        rig.recorder.poll();
        const TaskStatus status = rig.settle();
        QCOMPARE(status.state, TaskState::Failed);
        QCOMPARE(q(status.message), kNoSamples);
    }

    // Stopping leaves the file without its end, but what was queued is in it.
    void stopWhileRecording() {
        Rig rig;
        rig.recorder.startTimed(rig.settings({"ai1"}), rig.table, 0.0, false, 0.0);
        rig.feed("ai1", 0, 750);
        // An empty reason means an ordinary stop. The state changes within the call, before the
        // writer has been waited for.
        rig.recorder.stop("");
        QCOMPARE(rig.recorder.status().state, TaskState::Stopped);
        QVERIFY(rig.recorder.status().message.empty());
        QCOMPARE(q(rig.writer.status().error), kStoppedIncomplete);
        rig.feed("ai1", 750, 1000); // no longer recorded

        const TaskStatus status = rig.settle();
        QCOMPARE(status.state, TaskState::Stopped);
        // Only files closed with their end count as finished, so a stopped recording adds none.
        QCOMPARE(status.finishedFiles, 0u);
        ReadBack file = readBack(status.currentFile);
        QVERIFY(!file.complete);
        QCOMPARE(file.times["ai1"], expectedTimes(0, 750));
    }

    // Any reason turns the stop into a failure, and its text becomes both the task's message and
    // the writer's error.
    void stopWithAReasonFails() {
        Rig rig;
        rig.recorder.startTimed(rig.settings({"ai1"}), rig.table, 5.0, true, 0.0);
        rig.recorder.stop("断电");
        const TaskStatus status = rig.settle();
        QCOMPARE(status.state, TaskState::Failed);
        QCOMPARE(q(status.message), QStringLiteral("断电"));
        QCOMPARE(q(rig.writer.status().error), QStringLiteral("断电"));
    }

    // Once the window is over, the reason decides only how the task ends, Stopped or Failed; the
    // file is complete in both rows.
    void stopWhileFinalizingKeepsTheFile_data() {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<TaskState>("state");
        QTest::newRow("without reason") << QString() << TaskState::Stopped;
        QTest::newRow("with reason") << "系统休眠" << TaskState::Failed;
    }
    void stopWhileFinalizingKeepsTheFile() {
        QFETCH(QString, reason);
        QFETCH(TaskState, state);
        // The stop must land while the writer is still closing the file, which
        // its own thread may finish first (the task then ends Completed): a
        // fresh task is tried until the stop lands in time.
        std::unique_ptr<Rig> rig;
        TaskStatus status;
        for (int attempt = 0; attempt < 100; ++attempt) {
            // Every attempt needs a new rig with its own folder. File numbers begin at 1 on each
            // start, so a second try in the same folder would meet the first one's task-1.tov and
            // fail.
            rig = std::make_unique<Rig>();
            rig->recorder.startTimed(rig->settings({"ai1"}), rig->table, 1.0, true, 0.0);
            rig->feed("ai1", 0, 1001);
            rig->recorder.poll();
            QVERIFY(closingOrEnded(rig->recorder.status().state, TaskState::Completed));
            rig->recorder.stop(reason.toStdString());
            status = rig->settle();
            // Completed means that the writer was faster and the stop came too late to test
            // anything. Should that happen a hundred times, the state check after the loop fails.
            if (status.state != TaskState::Completed) {
                break;
            }
        }
        QCOMPARE(status.state, state);
        // The row without a reason compares a null QString with an empty one, which Qt treats as
        // equal.
        QCOMPARE(q(status.message), reason);
        QCOMPARE(status.finishedFiles, 1u);
        QVERIFY(readBack(status.currentFile).complete);
    }

    // Three tasks: finish does nothing to a limited window, closes an open one properly, and fails
    // an open one that has no samples.
    void finishEndsOnlyAnOpenWindow() {
        Rig rig;
        rig.recorder.startTimed(rig.settings({"ai1"}), rig.table, 5.0, true, 0.0);
        rig.feed("ai1", 0, 500);
        rig.recorder.finish();
        QCOMPARE(rig.recorder.status().state, TaskState::Recording);
        rig.recorder.stop("");

        Rig open;
        // With an unlimited task the duration is not checked, so even NaN is accepted. The window
        // begins at 3 s and has no end until finish is called.
        open.recorder.startTimed(open.settings({"ai1"}), open.table, kNaN, false, 3.0);
        open.feed("ai1", 0, 4000);
        open.clock->advance(std::chrono::hours(1000)); // an open window never times out
        open.recorder.poll();
        QCOMPARE(open.recorder.status().state, TaskState::Recording);
        open.recorder.finish();
        QVERIFY(closingOrEnded(open.recorder.status().state, TaskState::Stopped));
        const TaskStatus status = open.settle();
        QCOMPARE(status.state, TaskState::Stopped);
        QCOMPARE(status.finishedFiles, 1u);
        ReadBack file = readBack(status.currentFile);
        QVERIFY(file.complete);
        // The file ends with the last sample that had arrived before finish, index 3999; those
        // before the start at 3 s are left out.
        QCOMPARE(file.times["ai1"], expectedTimes(3000, 4000));

        Rig empty;
        empty.recorder.startTimed(empty.settings({"ai1"}), empty.table, 0.0, false, 0.0);
        empty.recorder.finish();
        QCOMPARE(empty.settle().state, TaskState::Failed);
        QCOMPARE(q(empty.recorder.status().message), kNoSamples);
    }

    // Every start numbers its files from 1 again, so a second start into the
    // same folder meets the first file and fails with the writer's text.
    void numbersFilesFromOneOnEveryStart() {
        // The recorder is reused on purpose: the second run must not go on with number 2 or add to
        // the first run's count of finished files.
        Rig rig;
        QTemporaryDir second;
        for (int run = 0; run < 2; ++run) {
            TaskRecordingSettings settings = rig.settings({"ai1"});
            if (run == 1) {
                settings.outputFolder =
                    second.path().toStdString() + "/"; // a trailing separator is kept once
            }
            rig.recorder.startTimed(settings, rig.table, 1.0, true, 0.0);
            rig.feed("ai1", 0, 1001);
            rig.recorder.poll();
            const TaskStatus status = rig.settle();
            QCOMPARE(status.state, TaskState::Completed);
            QCOMPARE(status.finishedFiles, 1u);
            const std::string folder = run == 0 ? rig.folder() : second.path().toStdString();
            QCOMPARE(q(status.currentFile), q(folder + "/task-1.tov"));
            QVERIFY(readBack(status.currentFile).complete);
        }

        // The third start goes back to the first folder, where task-1.tov already lies. The
        // settings are valid, so the error comes from opening the file: it is a
        // std::runtime_error, and the task ends Failed instead of staying as it was.
        QCOMPARE(messageOf<std::runtime_error>(
                     [&] { rig.recorder.startTimed(rig.settings({"ai1"}), rig.table, 1.0, true, 0.0); }),
                 QStringLiteral("Recording file already exists"));
        const TaskStatus status = rig.recorder.status();
        QCOMPARE(status.state, TaskState::Failed);
        QCOMPARE(q(status.message), QStringLiteral("Recording file already exists"));
        QCOMPARE(status.finishedFiles, 0u);
    }

    // The refused start must not touch the running task, which keeps its file name and still
    // completes.
    void refusesAStartWhileBusy() {
        Rig rig;
        rig.recorder.startTimed(rig.settings({"ai1"}), rig.table, 1.0, true, 0.0);
        QCOMPARE(messageOf<std::logic_error>([&] {
                     rig.recorder.startTimed(rig.settings({"ai2"}, "other"), rig.table, 1.0, true, 0.0);
                 }),
                 QStringLiteral("已有记录或采集任务正在运行。"));
        QCOMPARE(q(rig.recorder.status().currentFile), q(rig.path("task-1.tov")));
        rig.feed("ai1", 0, 1001);
        rig.recorder.poll();
        QCOMPARE(rig.settle().state, TaskState::Completed);
    }

    void takesOverTheWritersFailure() {
        Rig rig(2000); // room for a block of about 200 samples
        rig.recorder.startTimed(rig.settings({"ai1"}), rig.table, 5.0, true, 0.0);
        // The block comes in one piece, about five times what the queue can hold, so the writer
        // fails at once and the task takes over its text.
        rig.recorder.ingestBlock(block("ai1", 0, 1000), false);
        const TaskStatus status = rig.settle();
        QCOMPARE(status.state, TaskState::Failed);
        QCOMPARE(q(status.message), QStringLiteral("Recording queue overflow; file is incomplete"));
    }

    // A verified voltage block may be left out only when the file's metadata
    // holds a device table to derive it from again.
    void leavesOutVerifiedCompanionsOnlyWithATable_data() {
        // The rows differ only in the entry of the voltage channel, null or an object. bridge1
        // itself has null in both, so one table anywhere in the channels is enough.
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<bool>("companionWritten");
        QTest::newRow("every table null")
            << R"({"channels":[{"deviceElectrical":null,"id":"bridge1"},{"deviceElectrical":null,"id":"bridge1/voltage"}]})"
            << true;
        QTest::newRow("a table object")
            << R"({"channels":[{"deviceElectrical":null,"id":"bridge1"},{"deviceElectrical":{"sequence":"1"},"id":"bridge1/voltage"}]})"
            << false;
    }
    void leavesOutVerifiedCompanionsOnlyWithATable() {
        QFETCH(QString, metadata);
        QFETCH(bool, companionWritten);
        Rig rig;
        TaskRecordingSettings settings = rig.settings({"bridge1"});
        settings.metadataJson = metadata.toStdString();
        rig.recorder.startTimed(settings, rig.table, 1.0, true, 0.0);
        // The blocks start at 0, 250, 500, 750 and 1000. The last holds just min(250, 1001 - 1000)
        // = 1 sample, the one at 1.0 s that lets the window end.
        for (std::uint64_t first = 0; first <= 1000; first += 250) {
            const std::uint64_t count = std::min<std::uint64_t>(250, 1001 - first);
            rig.recorder.ingestBlock(block("bridge1", first, count), false);
            // The second argument marks the block as verified, meaning that its values can be
            // derived again from the main channel and the table.
            rig.recorder.ingestBlock(block("bridge1/voltage", first, count), true);
        }
        rig.recorder.poll(); // the dropped companion still counts as having arrived
        const TaskStatus status = rig.settle();
        QCOMPARE(status.state, TaskState::Completed);
        ReadBack file = readBack(status.currentFile);
        QCOMPARE(file.times.count("bridge1/voltage") == 1, companionWritten);
        QCOMPARE(file.times["bridge1"], expectedTimes(0, 1000));
    }

    // New metadata is turned down both before a start and while a timed task is recording, whether
    // the text is empty or not.
    void replaceMetadataNeedsAWaitingTriggerTask() {
        Rig rig;
        QVERIFY(!rig.recorder.replaceMetadata(kMetadata));
        rig.recorder.startTimed(rig.settings({"ai1"}), rig.table, 1.0, true, 0.0);
        QVERIFY(!rig.recorder.replaceMetadata(kMetadata));
        QVERIFY(!rig.recorder.replaceMetadata(""));
        rig.recorder.stop("");
    }

    // The interface shows these texts through the catalogue.
    void messagesAreInTheCatalogue_data() {
        QTest::addColumn<QString>("message");
        // Each message is its own row name, so a missing translation is named in the test output.
        // A constant added to the messages has to be added here as well to be covered.
        for (const char* message :
             {task_messages::kBusy, task_messages::kInvalidSettings, task_messages::kUnknownChannel,
              task_messages::kInvalidDuration, task_messages::kNoSamplesInWindow,
              task_messages::kChannelsShortAtWindowEnd, task_messages::kStoppedIncomplete,
              task_messages::kInvalidTrigger, task_messages::kInvalidEndConditions,
              task_messages::kPreTriggerBufferTooSmall, task_messages::kPreTriggerLongest,
              task_messages::kPreTriggerDataMissing}) {
            QTest::newRow(message) << QString::fromUtf8(message);
        }
    }
    void messagesAreInTheCatalogue() {
        QFETCH(QString, message);
        desktop::installLanguage(qApp, QStringLiteral("en"));
        const QString english = desktop::translateRuntimeText(message);
        // The language is set back before the check, because a failing QVERIFY2 returns at once
        // and would leave English installed for the rows after it.
        desktop::installLanguage(qApp, QStringLiteral("zh_CN"));
        QVERIFY2(english != message && !english.isEmpty(), qPrintable(message));
    }
};

// Supplies main with an application object but no windows, so the test also runs without a
// display. The moc output is included below it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TaskRecorderTest)
#include "test_task_recorder.moc"
