// The engine's acquisition tasks: how their states fold into one line, the
// refusals of a start, the registry across runs, the elapsed time a task
// starts from, which channels a recording task holds against a scale change,
// and waiting for and removing tasks while the worker feeds them.
#include "engine/task_status_fold.h"
#include "engine_channels.h"
#include "engine_rig.h"
#include "recording/recording_reader.h"
#include "tests/support/exception_text.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::indexBlock;

namespace {

using NamedStatuses = std::vector<std::pair<std::string, TaskStatus>>;
using NamedWriterStatuses = std::vector<std::pair<std::string, RecordingWriter::Status>>;

const std::string kMetadata = R"({"schemaVersion":1,"channels":[]})";
// The start refusals are compared as whole texts, so a change to the wording in the engine has to
// be repeated here.
constexpr const char* kNeedsPreview = "请先启动预览，并退出校准采点，再启动采集任务。";
constexpr const char* kNeedsNoManualRecording = "请先停止手动记录，再启动采集任务。";

// Fills the status by position, so the argument order follows the struct's fields. An empty path
// or message stands for a task that has nothing to report, which the fold treats differently from
// one that has.
TaskStatus status(TaskState state, std::uint64_t files = 0, std::string path = {}, std::string message = {}) {
    return {state, files, std::move(path), std::move(message), std::nullopt, std::nullopt, {}, 0};
}

RecordingWriter::Status writerStatus(RecordingWriter::State state, std::uint64_t blocks = 0,
                                     std::string path = {}, std::string error = {}) {
    return {state, std::move(path), blocks, std::move(error)};
}

// The writer names its files after the prefix and a running number, so prefix "a" gives a-1.tov.
// The tests declare the folder before the rig: locals are destroyed in reverse order, so the
// directory outlives the engine that writes into it.
TaskRecordingSettings settingsIn(const QTemporaryDir& folder, const std::string& prefix,
                                 std::vector<std::string> channelIds) {
    return {QDir(folder.path()).absolutePath().toStdString(), prefix, kMetadata, std::move(channelIds)};
}

// Builds the path from the same absolute folder as settingsIn, so that the result can be compared
// as text with the paths the engine reports.
std::string fileIn(const QTemporaryDir& folder, const std::string& name) {
    return QDir(folder.path()).absoluteFilePath(QString::fromStdString(name)).toStdString();
}

// Times of the samples a file holds for one channel.
std::vector<double> recordedTimes(const std::string& path, const std::string& channelId) {
    // Reads the finished file back from disk. The tests call this after waitForTask or removeTask,
    // when the file is closed.
    const RecordingScanResult scan = readRecording(path);
    std::vector<double> times;
    for (const SampleBlockPtr& block : scan.blocks) {
        if (block->channelId == channelId) {
            for (std::uint64_t i = 0; i < block->sampleCount(); ++i) {
                times.push_back(sampleTimestamp(*block, i));
            }
        }
    }
    return times;
}

} // namespace

// Test columns need registered types. The aliases are needed too, since the comma inside std::pair
// would split the macro's argument.
Q_DECLARE_METATYPE(NamedStatuses)
Q_DECLARE_METATYPE(TaskStatus)
Q_DECLARE_METATYPE(NamedWriterStatuses)
Q_DECLARE_METATYPE(RecordingWriter::Status)

class TaskRegistryTest : public QObject {
    Q_OBJECT

private slots:
    void foldsTaskStatuses_data() {
        QTest::addColumn<NamedStatuses>("tasks");
        QTest::addColumn<TaskStatus>("expected");
        QTest::newRow("no task") << NamedStatuses{} << TaskStatus{};
        // Finished files add up over the tasks, 2 + 1 + 0 = 3, whichever task wins the state. The
        // path is b's because c, folded later, has none to replace it with.
        QTest::newRow("waiting outranks failed and completed, bringing its message")
            << NamedStatuses{{"a", status(TaskState::Completed, 2, "/a-2.tov", "done")},
                             {"b", status(TaskState::WaitingForTrigger, 1, "/b-1.tov", "waiting")},
                             {"c", status(TaskState::Failed, 0, "", "broken")}}
            << status(TaskState::WaitingForTrigger, 3, "/b-1.tov", "waiting");
        // When b takes over the state it has no message, so "done" from a stays. By the time c is
        // folded a message is already present and c does not outrank b, so "broken" is ignored.
        QTest::newRow("a silent winner keeps the message folded before it")
            << NamedStatuses{{"a", status(TaskState::Completed, 0, "", "done")},
                             {"b", status(TaskState::WaitingForTrigger)},
                             {"c", status(TaskState::Failed, 0, "", "broken")}}
            << status(TaskState::WaitingForTrigger, 0, "", "done");
        // Here a and b are both silent, so the message is still empty when c is folded and c may
        // fill it without winning the state.
        QTest::newRow("a silent winner takes the first message after it")
            << NamedStatuses{{"a", status(TaskState::Completed)},
                             {"b", status(TaskState::WaitingForTrigger)},
                             {"c", status(TaskState::Failed, 0, "", "broken")}}
            << status(TaskState::WaitingForTrigger, 0, "", "broken");
        // State, path and message can come from different tasks: a gives the state, while b gives
        // the path as the last nonempty one and the message as the first one. The count is 1 + 4 +
        // 1 = 6.
        QTest::newRow("recording outranks finalizing; the last path wins")
            << NamedStatuses{{"a", status(TaskState::Recording, 1, "/a-2.tov")},
                             {"b", status(TaskState::Finalizing, 4, "/b-5.tov", "closing")},
                             {"c", status(TaskState::Stopped, 1, "")}}
            << status(TaskState::Recording, 6, "/b-5.tov", "closing");
        // A value outside the enumeration must not outrank a real state. Stopped wins over it, and
        // the message "odd" survives because b is silent.
        QTest::newRow("an unknown state ranks with idle")
            << NamedStatuses{{"a", status(static_cast<TaskState>(42), 0, "", "odd")},
                             {"b", status(TaskState::Stopped)}}
            << status(TaskState::Stopped, 0, "", "odd");
        // No folding takes place in this case: the count stays 1 instead of 3 + 1 + 0 = 4, and
        // neither "x" nor "broken" appears. The entry sits in the middle of the list to show that
        // its position does not matter.
        QTest::newRow("the task with the empty name hides the others")
            << NamedStatuses{{"a", status(TaskState::Recording, 3, "/a-3.tov", "x")},
                             {"", status(TaskState::Completed, 1, "/main-1.tov")},
                             {"b", status(TaskState::Failed, 0, "", "broken")}}
            << status(TaskState::Completed, 1, "/main-1.tov");
    }
    void foldsTaskStatuses() {
        QFETCH(NamedStatuses, tasks);
        QFETCH(TaskStatus, expected);
        const TaskStatus combined = combineTaskStatuses(tasks);
        QCOMPARE(combined.state, expected.state);
        QCOMPARE(combined.finishedFiles, expected.finishedFiles);
        QCOMPARE(combined.currentFile, expected.currentFile);
        QCOMPARE(combined.message, expected.message);
    }

    void foldsRecordingStatuses_data() {
        using State = RecordingWriter::State;
        QTest::addColumn<RecordingWriter::Status>("manual");
        QTest::addColumn<NamedWriterStatuses>("tasks");
        QTest::addColumn<RecordingWriter::Status>("expected");
        // Nothing of the task leaks into the result: the count stays 5, not 6, and the error "bad"
        // is not shown although the manual writer has none.
        QTest::newRow("a busy manual writer shows")
            << writerStatus(State::Recording, 5, "/m.tov")
            << NamedWriterStatuses{{"a", writerStatus(State::Failed, 1, "/a.tov", "bad")}}
            << writerStatus(State::Recording, 5, "/m.tov");
        QTest::newRow("an idle manual writer without tasks shows")
            << writerStatus(State::Idle) << NamedWriterStatuses{} << writerStatus(State::Idle);
        QTest::newRow("the only task, with the empty name, shows as it is")
            << writerStatus(State::Idle)
            << NamedWriterStatuses{{"", writerStatus(State::Finished, 2, "/t.tov", "e")}}
            << writerStatus(State::Finished, 2, "/t.tov", "e");
        // Stopping outranks both Failed and Finished. Blocks add up to 2 + 1 + 3 = 6, and since c
        // has neither path nor error, both remain those of b.
        QTest::newRow("task writers fold by priority")
            << writerStatus(State::Idle)
            << NamedWriterStatuses{{"a", writerStatus(State::Finished, 2, "/a.tov")},
                                   {"b", writerStatus(State::Failed, 1, "/b.tov", "disk full")},
                                   {"c", writerStatus(State::Stopping, 3, "")}}
            << writerStatus(State::Stopping, 6, "/b.tov", "disk full");
    }
    void foldsRecordingStatuses() {
        QFETCH(RecordingWriter::Status, manual);
        QFETCH(NamedWriterStatuses, tasks);
        QFETCH(RecordingWriter::Status, expected);
        const RecordingWriter::Status combined = combineRecordingStatuses(manual, tasks);
        QCOMPARE(combined.state, expected.state);
        QCOMPARE(combined.blocksWritten, expected.blocksWritten);
        QCOMPARE(combined.path, expected.path);
        QCOMPARE(combined.error, expected.error);
    }

    void refusesStartsOutsideAPlainPreview() {
        QTemporaryDir folder;
        EngineRig rig(engineChannels());
        // The same call is used in each situation, so the engine's state alone decides which
        // refusal comes back.
        const auto startTask = [&] {
            rig.engine->startTimedTask("a", settingsIn(folder, "a", {kBridgeA}), 1.0, true);
        };
        // No run has been started yet.
        QCOMPARE(messageOf<std::logic_error>(startTask), QString::fromUtf8(kNeedsPreview));

        rig.start();
        // A run is going now, but calibration capture takes it out of plain preview, so the
        // refusal is the same as without a run.
        rig.engine->startCalibrationCapture(kBridgeA, 1.0);
        QCOMPARE(messageOf<std::logic_error>(startTask), QString::fromUtf8(kNeedsPreview));
        rig.stop();

        // A fresh run without calibration capture leaves the manual recording as the only
        // obstacle, which has a text of its own.
        rig.start();
        rig.engine->startRecording(fileIn(folder, "manual.tov"), kMetadata);
        QCOMPARE(messageOf<std::logic_error>(startTask), QString::fromUtf8(kNeedsNoManualRecording));
        // A refused start must not leave an entry behind in the registry.
        QVERIFY(rig.poll().taskStatuses.empty());
        rig.stop();
        // The manual file has to be closed before the temporary folder is removed at the end of
        // the test.
        rig.engine->waitForWriters();
    }

    // A run ends its tasks but keeps them; the next run starts the same name again.
    void tasksOutliveRuns() {
        QTemporaryDir folder;
        EngineRig rig(engineChannels());
        rig.start();
        // The false turns the time limit off, so the task records until something else ends it.
        rig.engine->startTimedTask("a", settingsIn(folder, "a", {kBridgeA}), 0.0, false);
        QCOMPARE(rig.poll().task.state, TaskState::Recording);
        rig.feed({indexBlock(kBridgeA, 0, 480)});
        // Stopping the run is what ends this unlimited task, hence the state Stopped and not
        // Completed below. The wait after it lets the file close before the final state is read.
        rig.stop();
        rig.engine->waitForTask("a");
        AcquisitionSnapshot snapshot = rig.poll();
        QCOMPARE(snapshot.taskStatuses.size(), std::size_t{1});
        QCOMPARE(snapshot.taskStatuses.at("a").state, TaskState::Stopped);
        // The combined recording status still names the file after the run has ended, because the
        // task stays registered.
        QCOMPARE(snapshot.recording.path, fileIn(folder, "a-1.tov"));

        rig.start();
        // The name is the same but the prefix is new. The path b-1.tov then proves that the
        // restarted task took the new settings and began numbering at 1 again.
        rig.engine->startTimedTask("a", settingsIn(folder, "b", {kBridgeA}), 0.0, false);
        snapshot = rig.poll();
        QCOMPARE(snapshot.taskStatuses.at("a").state, TaskState::Recording);
        QCOMPARE(snapshot.task.currentFile, fileIn(folder, "b-1.tov"));
        QCOMPARE(snapshot.recording.state, RecordingWriter::State::Recording);
        rig.stop();
        // No waitForTask is needed first, since removeTask itself waits for the file to close.
        rig.engine->removeTask("a");
        QVERIFY(rig.poll().taskStatuses.empty());
        rig.engine->removeTask("unknown"); // nothing to do
        rig.engine->waitForTask("unknown");
    }

    // The worker hands the trigger channel's samples to the waiting task.
    void triggeredTaskRecordsThroughTheWorker() {
        QTemporaryDir folder;
        EngineRig rig(engineChannels());
        TriggerSettings trigger;
        trigger.triggerChannel = kBridgeB;
        trigger.condition = TriggerConditionKind::greater;
        // Practically any finite sample is greater than this, so the first one handed over fires
        // the trigger and the test does not depend on the signal's values.
        trigger.threshold = -1e300;
        trigger.postSeconds = 0.1;
        const auto startTask = [&] {
            rig.engine->startTriggeredTask("a", settingsIn(folder, "a", {kBridgeB}), trigger);
        };
        // A triggered start is refused outside a preview with the same text as a timed one.
        QCOMPARE(messageOf<std::logic_error>(startTask), QString::fromUtf8(kNeedsPreview));
        rig.start();
        startTask();
        QCOMPARE(rig.poll().task.state, TaskState::WaitingForTrigger);
        // The two blocks hold 9600 samples, 2 s at 4800 a second. The 0.1 s to be recorded after
        // the trigger is over long before the data ends.
        rig.feed({indexBlock(kBridgeB, 0, 4800)});
        rig.feed({indexBlock(kBridgeB, 4800, 4800)});
        rig.stop();
        rig.engine->waitForTask("a");
        // Exactly one file is expected, although later samples meet the condition too.
        QCOMPARE(rig.poll().task.finishedFiles, std::uint64_t{1});
        QVERIFY(!recordedTimes(fileIn(folder, "a-1.tov"), kBridgeB).empty());
    }

    // The worker is held before it starts the source, with the clock well
    // past the run's time base: the window must still begin at time 0.
    void taskBeforeTheSourceStartedBeginsAtZero() {
        QTemporaryDir folder;
        EngineRig rig(engineChannels());
        // If the start time were taken from this clock, the window would open about 5 s in and
        // miss the samples fed below, which cover 0 s to 1 s.
        rig.clock->advance(std::chrono::seconds(5));
        // The gate has to close before the engine starts, otherwise the worker could reach the
        // source before the task is added.
        rig.gate->holdNewThreads();
        rig.engine->start();
        rig.gate->waitUntilHolding();
        rig.engine->startTimedTask("a", settingsIn(folder, "a", {kBridgeB}), 0.5, true);
        rig.gate->open();
        // Without the rig's start the first feed returns once the worker is
        // in its first read; the empty batch after it makes sure the data
        // batch has been processed.
        rig.feed({indexBlock(kBridgeB, 0, 4800)}); // 0 s to 1 s
        rig.feed({});
        // The data runs to 1 s, past the end of the 0.5 s window, so the task completes by itself
        // while the run is still going.
        rig.engine->waitForTask("a");
        QCOMPARE(rig.poll().taskStatuses.at("a").state, TaskState::Completed);
        const std::vector<double> times = recordedTimes(fileIn(folder, "a-1.tov"), kBridgeB);
        // 0.5 s at 4800 samples a second gives 2400. The sample at exactly 0.5 s has index 2400
        // and is left out, so the end of the window is exclusive.
        QCOMPARE(times.size(), std::size_t{2400});
        QCOMPARE(times.front(), 0.0);
        rig.stop();
    }

    void recordingTasksHoldTheirChannels_data() {
        QTest::addColumn<QString>("recorded");
        QTest::addColumn<bool>("withFormula");
        QTest::addColumn<QString>("changed");
        QTest::addColumn<bool>("held");
        const QString a = QString::fromStdString(kBridgeA);
        const QString b = QString::fromStdString(kBridgeB);
        const QString formula = QString::fromStdString(kFormula);
        const QString input = QString::fromStdString(kVoltageInput);
        QTest::newRow("the recorded channel") << a << false << a << true;
        QTest::newRow("another channel") << a << false << b << false;
        // The task names the bridge channel alone, but its companion is held along with it.
        QTest::newRow("the companion of the recorded channel")
            << a << false << QString::fromStdString(kVoltageOfA) << true;
        // The task lists the formula and not the input, yet the input's scale is held, since a
        // change to it could alter what the formula records.
        QTest::newRow("any channel under a recorded formula") << formula << true << input << true;
        // The formula is defined but not recorded here, so merely having it in the engine does not
        // hold the input.
        QTest::newRow("formulas that are not recorded") << b << true << input << false;
    }
    void recordingTasksHoldTheirChannels() {
        QFETCH(QString, recorded);
        QFETCH(bool, withFormula);
        QFETCH(QString, changed);
        QFETCH(bool, held);
        QTemporaryDir folder;
        EngineRig rig(engineChannels());
        if (withFormula) {
            // The definitions are set before the run starts, so the formula channel exists when
            // the task asks for it.
            rig.engine->setMathDefinitions({quotientOfBridges()});
        }
        rig.start();
        rig.engine->startTimedTask("a", settingsIn(folder, "a", {recorded.toStdString()}), 0.0, false);
        // A row counts as refused only if this exact text comes back. It says that recording must
        // be stopped first because the conversion snapshot in a recording cannot change.
        const bool refused = messageOf<std::logic_error>([&] {
                                 rig.engine->setChannelScale(changed.toStdString(), ChannelScale{},
                                                             std::nullopt, std::nullopt);
                             }) == QStringLiteral("请先停止记录，不能改变记录中的换算快照");
        QCOMPARE(refused, held);
        rig.stop();
        rig.engine->waitForWriters();
    }

    // The task's writer is held as it takes its first block, so the file
    // stays open while removeTask waits for it; the engine still answers.
    void removeTaskWaitsForTheClosedFile() {
        QTemporaryDir folder;
        EngineRig rig(engineChannels());
        rig.start();
        rig.engine->startTimedTask("a", settingsIn(folder, "a", {kBridgeA}), 0.0, false);
        // The worker is already running and is not held. The gate closes before the first block is
        // fed, so the thread it catches is the task's writer.
        rig.gate->holdNewThreads();
        rig.feed({indexBlock(kBridgeA, 0, 480)});
        // Removal may begin only once the writer is really held. Otherwise the file could close at
        // once and the check that removeTask is still waiting would prove nothing.
        rig.gate->waitUntilHolding();

        std::atomic<bool> returned{false};
        // removeTask blocks until the file is closed, so it needs its own thread while this one
        // polls, feeds and finally opens the gate.
        std::thread remover([&] {
            rig.engine->removeTask("a");
            returned = true;
        });
        // Leaving the Recording state shows that removeTask has begun to end the task. The lookup
        // by name still succeeds because the entry stays until the file is closed.
        while (rig.poll().taskStatuses.at("a").state == TaskState::Recording) {
            std::this_thread::yield();
        }
        rig.feed({indexBlock(kBridgeA, 480, 480)}); // the worker keeps going
        QVERIFY(!returned);
        // The gate must open before the join: the remover waits for the writer, and the writer
        // waits for the gate.
        rig.gate->open();
        remover.join();
        QVERIFY(rig.poll().taskStatuses.empty());
        // The second block arrived after the task had stopped recording, so the file holds 480
        // samples and not 960.
        QCOMPARE(recordedTimes(fileIn(folder, "a-1.tov"), kBridgeA).size(), std::size_t{480});
        rig.stop();
    }

    // Run under ThreadSanitizer: the interface side starts, waits for and
    // removes tasks while the worker feeds them.
    void tasksComeAndGoWhileTheWorkerFeeds() {
        QTemporaryDir folder;
        EngineRig rig(engineChannels());
        rig.start();
        constexpr int kTasks = 12;
        std::atomic<bool> done{false};
        std::thread interfaceSide([&] {
            for (int k = 0; k < kTasks; ++k) {
                const std::string name = "t" + std::to_string(k);
                // Each task has its own name and prefix, so the twelve files do not collide and
                // can be checked one by one at the end.
                rig.engine->startTimedTask(name, settingsIn(folder, name, {kBridgeB}), 0.0, false);
                // The tasks have no time limit, so without this call the wait on the next line
                // would have nothing to end it.
                rig.engine->finishTask(name);
                rig.engine->waitForTask(name);
                rig.engine->removeTask(name);
            }
            done = true;
        });
        std::uint64_t index = 0;
        // This thread plays the source and keeps feeding until the last task is removed, so
        // starts, waits and removals overlap with processing. The index advances by the block
        // length of 48, which keeps the stream free of gaps.
        while (!done) {
            rig.feed({indexBlock(kBridgeB, index, 48)});
            index += 48;
        }
        interfaceSide.join();
        const AcquisitionSnapshot snapshot = rig.poll();
        QVERIFY(snapshot.taskStatuses.empty());
        // An empty failure text shows that the worker got through the run without an error.
        QCOMPARE(snapshot.failureText, std::string());
        // A task may be finished before any block reaches it, yet each one must leave its first
        // file behind.
        for (int k = 0; k < kTasks; ++k) {
            QVERIFY(QFileInfo::exists(
                QString::fromStdString(fileIn(folder, "t" + std::to_string(k) + "-1.tov"))));
        }
        rig.stop();
    }
};

QTEST_GUILESS_MAIN(TaskRegistryTest)
#include "test_task_registry.moc"
