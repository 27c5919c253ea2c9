// Trigger tasks, detection side: how a start is checked, when the start
// conditions fire (hold time, history, arming, the logics, gaps and re-arming
// after each file) and the end time. Files are read back from disk; a file's
// window shows where the trigger was placed.
#include "engine/task_recorder.h"
#include "engine/task_recorder_messages.h"
#include "tests/support/exception_text.h"
#include "trigger_task_fixture.h"

#include <QtTest>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>

using namespace tovrin;
using namespace triggerfixture;
using testsupport::messageOf;

namespace {

using Setup = std::function<void(TriggerRig&)>;

// Serves two roles: a setting that must be refused, and the value of an unreadable sample in the
// noisy signal further down.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Turns a flat data column into (from, value) steps: {2.0, 6.0, 4.0, 5.0} becomes (2.0, 6.0) and
// (4.0, 5.0). A leftover value without a partner is dropped.
std::vector<std::pair<double, double>> pairs(const QList<double>& flat) {
    std::vector<std::pair<double, double>> result;
    for (qsizetype i = 0; i + 1 < flat.size(); i += 2) {
        result.emplace_back(flat[i], flat[i + 1]);
    }
    return result;
}

// The fourth field is the upper bound that range kinds use, so it stays 0.0 here. Conditions built
// without a group argument share group 1.
TriggerCondition greaterThan5(const std::string& channel, std::uint32_t group = 1) {
    return {channel, TriggerConditionKind::greater, 5.0, 0.0, group};
}

// An empty file gives an empty list, so the comparison with the expected pair fails instead of
// front() being called on an empty vector. A single sample would appear twice.
QList<double> firstAndLast(const std::vector<double>& times) {
    if (times.empty()) {
        return {};
    }
    return {times.front(), times.back()};
}

} // namespace

// QTest data columns and QFETCH need their types known to the meta-type system. The declarations
// must stand outside any namespace and before the first addColumn that uses them.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(tovrin::TaskState)

class TaskRecorderTriggerTest : public QObject {
    Q_OBJECT

private slots:
    // Steps are checked in a fixed order; every refusal leaves the task
    // idle, except a pre-trigger time the buffer cannot hold.
    void refusesInvalidSettings_data() {
        // Each row changes a valid base configuration through its setup. An empty message means
        // that the start is expected to succeed.
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<QString>("message");
        QTest::addColumn<TaskState>("state");

        const QString invalid = task_messages::kInvalidTrigger;
        const QString invalidEnd = task_messages::kInvalidEndConditions;
        // Four channels in the simulator's 10 ms blocks of 100 samples hold
        // 21.6 s with the blocks the buffer keeps beyond that time.
        const QString buffer = QString(task_messages::kPreTriggerLongest).arg(QStringLiteral("11.6"));
        // Asks for custom end conditions but adds none to the list.
        QTest::newRow("custom end without end conditions")
            << Setup([](TriggerRig& r) { r.trigger.endCondition = EndCondition::custom; }) << invalid
            << TaskState::Idle;
        QTest::newRow("end at_least_n 0") << Setup([](TriggerRig& r) {
            r.trigger.endConditions = {greaterThan5("c1"), greaterThan5("c2")};
            r.trigger.endLogic = TriggerLogic::atLeastN;
            r.trigger.endMinMatchCount = 0;
        }) << invalidEnd << TaskState::Idle;
        // One condition can never give two matches, so a minimum of 2 is refused. Together with
        // the row above, this pins both ends of the allowed range, 1 to the number of conditions.
        QTest::newRow("end at_least_n above the count") << Setup([](TriggerRig& r) {
            r.trigger.endConditions = {greaterThan5("c1")};
            r.trigger.endLogic = TriggerLogic::atLeastN;
            r.trigger.endMinMatchCount = 2;
        }) << invalidEnd << TaskState::Idle;
        // The test body names c1 as the trigger channel before it runs the setup, so clearing it
        // here leaves nothing to trigger on.
        QTest::newRow("neither a channel nor conditions")
            << Setup([](TriggerRig& r) { r.trigger.triggerChannel.clear(); }) << invalid << TaskState::Idle;
        // c1 exists and c9 does not: one unknown channel is enough to refuse the whole list.
        QTest::newRow("unknown condition channel") << Setup([](TriggerRig& r) {
            r.trigger.triggerConditions = {greaterThan5("c1"), greaterThan5("c9")};
        }) << invalid << TaskState::Idle;
        QTest::newRow("range upper below lower") << Setup([](TriggerRig& r) {
            r.trigger.triggerConditions = {{"c1", TriggerConditionKind::between, 2.0, 1.0, 1}};
        }) << invalid << TaskState::Idle;
        // The end kind is set to less so that the end threshold matters; NaN would make that
        // comparison false for any sample.
        QTest::newRow("end condition with NaN threshold") << Setup([](TriggerRig& r) {
            r.trigger.endCondition = EndCondition::less;
            r.trigger.endThreshold = kNaN;
        }) << invalid << TaskState::Idle;
        QTest::newRow("negative hold")
            << Setup([](TriggerRig& r) { r.trigger.holdSeconds = -0.1; }) << invalid << TaskState::Idle;
        QTest::newRow("infinite pre")
            << Setup([](TriggerRig& r) { r.trigger.preSeconds = kInf; }) << invalid << TaskState::Idle;
        QTest::newRow("post 0") << Setup([](TriggerRig& r) { r.trigger.postSeconds = 0.0; }) << invalid
                                << TaskState::Idle;
        // Both values are finite, but their sum of 3.4e308 exceeds the largest double, about
        // 1.8e308, and becomes infinite. Checking the two settings one at a time would not catch
        // this.
        QTest::newRow("pre plus hold beyond doubles") << Setup([](TriggerRig& r) {
            r.trigger.preSeconds = 1.7e308;
            r.trigger.holdSeconds = 1.7e308;
        }) << invalid << TaskState::Idle;
        // The same kind of mistake as in the end_at_least_n rows, but on the start side it is
        // reported with the general trigger message.
        QTest::newRow("start at_least_n above the count") << Setup([](TriggerRig& r) {
            r.trigger.triggerConditions = {greaterThan5("c1"), greaterThan5("c2")};
            r.trigger.triggerLogic = TriggerLogic::atLeastN;
            r.trigger.triggerMinMatchCount = 3;
        }) << invalid << TaskState::Idle;
        // The text is compared literally, so a change to the wording of the expression parser's
        // messages has to be repeated here and in the next row.
        QTest::newRow("empty start expression")
            << Setup([](TriggerRig& r) { r.trigger.triggerLogic = TriggerLogic::expression; })
            << "逻辑表达式不能为空。" << TaskState::Idle;
        // Conditions are numbered from 1, so two conditions allow C1 and C2, and C3 is the first
        // number out of range. The message names the offending number and the current count.
        QTest::newRow("end expression out of range") << Setup([](TriggerRig& r) {
            r.trigger.endConditions = {greaterThan5("c1"), greaterThan5("c2")};
            r.trigger.endLogic = TriggerLogic::expression;
            r.trigger.endExpression = "C1 || C3";
        }) << "条件编号超出范围：C3（当前共 2 条条件）"
                                                     << TaskState::Idle;
        // Two mistakes at once: an unknown start channel and an end minimum of 0. Expecting the
        // start message fixes the order of the checks.
        QTest::newRow("invalid start list reported before the end minimum") << Setup([](TriggerRig& r) {
            r.trigger.triggerChannel = "c9";
            r.trigger.endConditions = {greaterThan5("c1")};
            r.trigger.endLogic = TriggerLogic::atLeastN;
            r.trigger.endMinMatchCount = 0;
        }) << invalid << TaskState::Idle;
        // The output folder is gone and the hold time is NaN. Getting the trigger message shows
        // that the folder was not looked at first.
        QTest::newRow("trigger settings checked before the folder") << Setup([](TriggerRig& r) {
            r.trigger.holdSeconds = kNaN;
            r.rig.directory.remove();
        }) << invalid << TaskState::Idle;
        // Pre time and hold must fit in the buffer together: 20 + 10 = 30 s is more than 21.6 s.
        // The message offers what the hold leaves over, 21.6 - 10 = 11.6 s. This is the one
        // refusal here that ends in Failed instead of Idle.
        QTest::newRow("4 x 10 kHz, pre 20 s, hold 10 s") << Setup([](TriggerRig& r) {
            for (ChannelDescriptor& channel : r.rig.table) {
                channel.rate = {10000, 1};
            }
            r.trigger.preSeconds = 20.0;
            r.trigger.holdSeconds = 10.0;
        }) << buffer << TaskState::Failed;
        // Same rates and pre time as the row above, but without a hold 20 s fits in 21.6 s, so the
        // task starts and waits.
        QTest::newRow("4 x 10 kHz, pre 20 s, hold 0 starts") << Setup([](TriggerRig& r) {
            for (ChannelDescriptor& channel : r.rig.table) {
                channel.rate = {10000, 1};
            }
            r.trigger.preSeconds = 20.0;
        }) << QString() << TaskState::WaitingForTrigger;
    }
    void refusesInvalidSettings() {
        QFETCH(Setup, setup);
        QFETCH(QString, message);
        QFETCH(TaskState, state);

        TriggerRig r;
        // The channels must exist before the setup runs, because some setups change their rates in
        // the rig's table.
        for (const char* id : {"c1", "c2", "c3", "c4"}) {
            r.addChannel(id, 100, steps({}));
        }
        // Together with the post time this is a valid trigger, so a refusal comes from what the
        // row's setup changed.
        r.trigger.triggerChannel = "c1";
        r.trigger.postSeconds = 1.0;
        setup(r);
        // Wrapped in a lambda so that messageOf can make the call itself and catch the exception;
        // the rows that should succeed call it directly.
        const auto start = [&] { r.start({"c1", "c2", "c3", "c4"}); };
        if (message.isEmpty()) {
            start();
        } else {
            QCOMPARE(messageOf<std::invalid_argument>(start), message);
        }
        const TaskStatus status = r.rig.recorder.status();
        QCOMPARE(status.state, state);
        // A refusal that leaves the task idle is reported by the exception alone; the status
        // repeats the message only when the task has failed.
        QCOMPARE(QString::fromStdString(status.message), state == TaskState::Failed ? message : QString());
        QVERIFY(status.currentFile.empty());
        // c1 is watched only while the task waits, so a refused start must not leave a watch
        // behind. c2 is recorded but takes no part in the trigger, so it is not watched in any
        // row.
        QCOMPARE(r.rig.recorder.watchesChannel("c1"), state == TaskState::WaitingForTrigger);
        QVERIFY(!r.rig.recorder.watchesChannel("c2"));
    }

    // One "greater 5" condition with hold 0.5 s on a 10 Hz channel, post 1 s.
    // A condition fires only once it has `pre` seconds of history before the
    // start of its holding period; one that fails that must drop and hold again.
    void firesAfterHoldAndHistory_data() {
        QTest::addColumn<double>("pre");
        QTest::addColumn<QList<double>>("signal"); // (from, value) pairs
        QTest::addColumn<double>("period");        // seconds of samples per worker iteration
        QTest::addColumn<bool>("endsAtPassed");
        QTest::addColumn<QList<double>>("openedAt");
        QTest::addColumn<QList<double>>("file"); // first and last sample time
        QTest::addColumn<TaskState>("state");

        // The signal is high from 2.0 and the hold ends at 2.5, which is when the file opens. Pre
        // and post count from the start of the hold, 2.0, so the file covers 1.0 up to but not
        // including 3.0, with 2.9 as its last sample.
        QTest::newRow("pre 1 fires at 2.5 for 2.0")
            << 1.0 << QList<double>{2.0, 6.0} << 0.1 << false << QList<double>{2.5} << QList<double>{1.0, 2.9}
            << TaskState::Completed;
        // The hold that begins at 2.0 has 2 s of history, less than 3, and is passed over. At 4.0
        // the value falls to exactly 5, which is not greater than 5. The next hold begins at 4.5
        // and fires at 5.0, giving a file from 4.5 - 3 = 1.5 to just before 5.5.
        QTest::newRow("pre 3 needs a new holding period")
            << 3.0 << QList<double>{2.0, 6.0, 4.0, 5.0, 4.5, 6.0} << 0.1 << false << QList<double>{5.0}
            << QList<double>{1.5, 5.4} << TaskState::Completed;
        // High from time 0, so that hold has no history at all. The drop at 1.0 ends it, and the
        // hold from 2.0 has its full second.
        QTest::newRow("holding from the first sample, pre 1")
            << 1.0 << QList<double>{0.0, 6.0, 1.0, 0.0, 2.0, 6.0} << 0.1 << false << QList<double>{2.5}
            << QList<double>{1.0, 2.9} << TaskState::Completed;
        // With no pre time, a hold that starts on the very first sample is acceptable: it fires at
        // 0.5 and the file starts at 0.0.
        QTest::newRow("holding from the first sample, pre 0")
            << 0.0 << QList<double>{0.0, 6.0} << 0.1 << false << QList<double>{0.5} << QList<double>{0.0, 0.9}
            << TaskState::Completed;
        // All samples up to 3.0 arrive in one iteration, so the file opens at 3.0 instead of 2.5.
        // Its window is still 1.0 to 2.9, because it follows sample times and not the time of
        // processing.
        QTest::newRow("one batch, end time ahead")
            << 1.0 << QList<double>{2.0, 6.0} << 3.0 << false << QList<double>{3.0} << QList<double>{1.0, 2.9}
            << TaskState::Completed;
        // The batch contains a hold that would fire at 2.5, but the end time is checked against
        // the clock, which has already passed it. The task completes without a file.
        QTest::newRow("one batch, end time already passed")
            << 1.0 << QList<double>{2.0, 6.0} << 3.0 << true << QList<double>{} << QList<double>{}
            << TaskState::Completed;
    }
    void firesAfterHoldAndHistory() {
        QFETCH(double, pre);
        QFETCH(QList<double>, signal);
        QFETCH(double, period);
        QFETCH(bool, endsAtPassed);
        QFETCH(QList<double>, openedAt);
        QFETCH(QList<double>, file);
        QFETCH(TaskState, state);

        TriggerRig r;
        r.addChannel("c", 10, steps(pairs(signal)));
        r.trigger.triggerChannel = "c";
        r.trigger.threshold = 5.0;
        r.trigger.holdSeconds = 0.5;
        r.trigger.preSeconds = pre;
        r.trigger.postSeconds = 1.0;
        // Taken before the start, so the end time has been reached by the first iteration, 3 s
        // later. The start itself is still accepted.
        if (endsAtPassed) {
            r.trigger.endsAt = r.rig.clock->now();
        }
        r.start({"c"});
        r.runTo(9.0, period);

        QCOMPARE(QList<double>(r.openedAt.begin(), r.openedAt.end()), openedAt);
        const TaskStatus status = r.rig.recorder.status();
        QCOMPARE(status.state, state);
        QCOMPARE(status.finishedFiles, std::uint64_t(openedAt.size()));
        // Rows that expect no file leave this list empty, and there is then no file 1 to read.
        if (!file.isEmpty()) {
            QCOMPARE(firstAndLast(r.fileTimes(1, "c")), file);
        }
    }

    // C1 on c1 and C2 on c2 ("greater 5", hold 0.5 s, no pre time), both high
    // from 1 s; c1 drops at 3 s and rises at 4 s; two files of 1 s. A gap on
    // c1 at 1.2 s disarms its condition and every combination using it. After
    // each file every condition must be seen not holding before it fires again.
    void combinesConditions_data() {
        QTest::addColumn<int>("logic");
        QTest::addColumn<uint>("minimum");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QList<uint>>("groups");
        QTest::addColumn<QString>("c1"); // "plain", "gap" or "silent"
        QTest::addColumn<QList<double>>("fileStarts");
        QTest::addColumn<TaskState>("state");

        // The column is a plain int so that the last row can pass 9, which is not one of the named
        // logics.
        const auto logic = [](TriggerLogic value) { return static_cast<int>(value); };
        const QList<uint> oneGroup{1, 1};
        // Files start where a hold begins: at 1.0 when both channels rise, and at 4.0 when c1
        // rises again after its drop at 3.0. c2 never drops, so a second file always depends on
        // c1.
        const QList<double> both{1.0, 4.0};
        const QList<double> second{4.0};
        QTest::newRow("any") << logic(TriggerLogic::any) << 1u << "" << oneGroup << "plain" << both
                             << TaskState::Completed;
        // Under any, the conditions are armed separately: the gap stops C1, C2 still fires for
        // 1.0, and C1 fires for 4.0 after its drop.
        QTest::newRow("any, gap on c1: C2 fires alone")
            << logic(TriggerLogic::any) << 1u << "" << oneGroup << "gap" << both << TaskState::Completed;
        QTest::newRow("all") << logic(TriggerLogic::all) << 1u << "" << oneGroup << "plain" << both
                             << TaskState::Completed;
        // The gap at 1.2 breaks the hold that began at 1.0. When c1 returns it is already high, so
        // the combination stays disarmed until the drop at 3.0 and fires once, for 4.0. One file
        // of two leaves the task waiting.
        QTest::newRow("all, gap on c1") << logic(TriggerLogic::all) << 1u << "" << oneGroup << "gap" << second
                                        << TaskState::WaitingForTrigger;
        QTest::newRow("at_least_n 2") << logic(TriggerLogic::atLeastN) << 2u << "" << oneGroup << "plain"
                                      << both << TaskState::Completed;
        QTest::newRow("at_least_n 2, gap on c1") << logic(TriggerLogic::atLeastN) << 2u << "" << oneGroup
                                                 << "gap" << second << TaskState::WaitingForTrigger;
        // C2 keeps the combination holding after the gap, so it never re-arms.
        QTest::newRow("at_least_n 1, gap on c1") << logic(TriggerLogic::atLeastN) << 1u << "" << oneGroup
                                                 << "gap" << QList<double>{} << TaskState::WaitingForTrigger;
        QTest::newRow("groups 0 and 1 are one group")
            << logic(TriggerLogic::groups) << 1u << "" << QList<uint>{0, 1} << "plain" << both
            << TaskState::Completed;
        // This row tells one group from two. If group 0 were separate from group 1, C2's group
        // would fire for 1.0 in spite of the gap on c1.
        QTest::newRow("groups 0 and 1, gap on c1")
            << logic(TriggerLogic::groups) << 1u << "" << QList<uint>{0, 1} << "gap" << second
            << TaskState::WaitingForTrigger;
        // With separate groups the gap disarms C1's group alone, so C2's group supplies the file
        // at 1.0 and C1's the one at 4.0.
        QTest::newRow("groups 1 and 2, gap on c1: C2's group fires")
            << logic(TriggerLogic::groups) << 1u << "" << QList<uint>{1, 2} << "gap" << both
            << TaskState::Completed;
        QTest::newRow("expression C1 && C2") << logic(TriggerLogic::expression) << 1u << "C1 && C2"
                                             << oneGroup << "plain" << both << TaskState::Completed;
        QTest::newRow("expression C1 && C2, gap on c1")
            << logic(TriggerLogic::expression) << 1u << "C1 && C2" << oneGroup << "gap" << second
            << TaskState::WaitingForTrigger;
        // A condition the expression does not name cannot hold it up, so C2 fires for 1.0. c2
        // never drops, so there is no second file.
        QTest::newRow("expression naming only C2, c1 silent")
            << logic(TriggerLogic::expression) << 1u << "C2" << oneGroup << "silent" << QList<double>{1.0}
            << TaskState::WaitingForTrigger;
        // C2 alone would make the expression true, but a named condition without data keeps the
        // combination from firing.
        QTest::newRow("expression naming C1, c1 silent")
            << logic(TriggerLogic::expression) << 1u << "C1 || C2" << oneGroup << "silent" << QList<double>{}
            << TaskState::WaitingForTrigger;
        QTest::newRow("unknown logic never holds")
            << 9 << 1u << "" << oneGroup << "plain" << QList<double>{} << TaskState::WaitingForTrigger;
    }
    void combinesConditions() {
        QFETCH(int, logic);
        QFETCH(uint, minimum);
        QFETCH(QString, expression);
        QFETCH(QList<uint>, groups);
        QFETCH(QString, c1);
        QFETCH(QList<double>, fileStarts);
        QFETCH(TaskState, state);

        TriggerRig r;
        // The reference is used again after two more addChannel calls, so the rig must keep its
        // streams at stable addresses.
        Stream& first = r.addChannel("c1", 10, steps({{1.0, 6.0}, {3.0, 0.0}, {4.0, 6.0}}));
        r.addChannel("c2", 10, steps({{1.0, 6.0}}));
        // The recorded channel is separate from the trigger channels, so gaps and silence on c1 do
        // not affect the sample times read back from the files.
        r.addChannel("rec", 10, timeItself());
        if (c1 == QLatin1String("gap")) {
            first.gaps = {{1.2, 1.5}};
        } else if (c1 == QLatin1String("silent")) {
            first.stopsAt = 0.0;
        }
        r.trigger.triggerConditions = {greaterThan5("c1", groups[0]), greaterThan5("c2", groups[1])};
        r.trigger.triggerLogic = static_cast<TriggerLogic>(logic);
        r.trigger.triggerMinMatchCount = minimum;
        r.trigger.triggerExpression = expression.toStdString();
        r.trigger.holdSeconds = 0.5;
        r.trigger.postSeconds = 1.0;
        // Two files complete the task; rows that get fewer must still be waiting at the end of the
        // run.
        r.trigger.repeatCount = 2;
        r.start({"rec"});
        r.runTo(8.0);

        const TaskStatus status = r.rig.recorder.status();
        QCOMPARE(status.state, state);
        QCOMPARE(status.finishedFiles, std::uint64_t(fileStarts.size()));
        for (qsizetype i = 0; i < fileStarts.size(); ++i) {
            // A 1 s file at 10 Hz holds ten samples, so a start at 4.0 ends with the sample at
            // 4.9.
            const QList<double> expected{fileStarts[i], fileStarts[i] + 0.9};
            QCOMPARE(firstAndLast(r.fileTimes(int(i) + 1, "rec")), expected);
        }
        // File numbers start at 1, so the number after the last expected file must not exist. For
        // a row without files this checks task-1.tov.
        QVERIFY(!QFile::exists(
            QString::fromStdString(r.rig.path("task-" + std::to_string(fileStarts.size() + 1) + ".tov"))));
    }

    // A block's samples handed over together give what handing them over one
    // by one gives: the same files at the same times and the same state after
    // every iteration. Two noisy channels cross their thresholds often, with
    // stretches of unreadable samples and index gaps; blocks of one sample,
    // 32, odd sizes, or whatever is due.
    void aBlockAtATimeEqualsSampleBySample_data() {
        QTest::addColumn<int>("logic");
        QTest::addColumn<uint>("blockSamples");
        QTest::addColumn<bool>("endConditions");
        const auto logic = [](TriggerLogic value) { return static_cast<int>(value); };
        // Size 0 stands for whatever is due in the iteration. 7 and 33 do not divide the 20
        // samples of a 0.1 s iteration at 200 Hz.
        for (const uint size : {1u, 32u, 7u, 33u, 0u}) {
            for (const bool ends : {false, true}) {
                const QByteArray suffix = (size == 0 ? QByteArray("of what is due") : "of " + QByteArray::number(size)) +
                                          (ends ? ", end conditions" : "");
                QTest::newRow(("any, blocks " + suffix).constData()) << logic(TriggerLogic::any) << size << ends;
                QTest::newRow(("all, blocks " + suffix).constData()) << logic(TriggerLogic::all) << size << ends;
                QTest::newRow(("groups, blocks " + suffix).constData())
                    << logic(TriggerLogic::groups) << size << ends;
                QTest::newRow(("expression, blocks " + suffix).constData())
                    << logic(TriggerLogic::expression) << size << ends;
            }
        }
        QTest::newRow("at_least_n 1, blocks of 5") << logic(TriggerLogic::atLeastN) << 5u << false;
    }
    void aBlockAtATimeEqualsSampleBySample() {
        QFETCH(int, logic);
        QFETCH(uint, blockSamples);
        QFETCH(bool, endConditions);

        // Both rigs go through the same setup, so the way samples are handed over is the only
        // difference between them.
        const auto setUp = [&](TriggerRig& r) {
            const Signal noisy1 = [](double t) {
                // The NaN stretch lies strictly inside 4.0 to 4.3 s and reaches both the condition
                // on c1 and the recorded c1 data.
                if (t > 4.0 && t < 4.3) {
                    return kNaN; // unreadable
                }
                return 5.0 + 2.0 * std::sin(4.4 * t) + 0.5 * std::sin(97.0 * t);
            };
            const Signal noisy2 = [](double t) { return 5.0 + 2.0 * std::sin(2.9 * t + 1.0) + 0.3 * std::sin(61.0 * t); };
            Stream& c1 = r.addChannel("c1", 200, noisy1);
            Stream& c2 = r.addChannel("c2", 200, noisy2);
            r.addChannel("rec", 200, timeItself());
            // At 200 Hz samples are 5 ms apart, so the gaps range from about one sample (6.1 to
            // 6.105) to about sixty (9.0 to 9.3).
            c1.gaps = {{2.5, 2.52}, {9.0, 9.3}};
            c2.gaps = {{6.1, 6.105}};
            c1.samplesPerBlock = blockSamples;
            c2.samplesPerBlock = blockSamples;
            r.trigger.triggerConditions = {greaterThan5("c1", 1),
                                           {"c2", TriggerConditionKind::risingEdge, 5.5, 0.0, 2}};
            r.trigger.triggerLogic = static_cast<TriggerLogic>(logic);
            r.trigger.triggerExpression = "C1 && C2";
            r.trigger.holdSeconds = 0.05;
            r.trigger.preSeconds = 0.2;
            // With 0 the task does not stop after a number of files, so triggering goes on through
            // the whole 15 s run.
            r.trigger.repeatCount = 0;
            if (endConditions) {
                // The file ends either on these conditions or after a fixed post time; the other
                // branch sets the latter. The signals swing between roughly 2.5 and 7.5, so both
                // end conditions are reached.
                r.trigger.endConditions = {{"c1", TriggerConditionKind::less, 4.0, 0.0, 1},
                                           {"c2", TriggerConditionKind::outside, 3.5, 6.5, 1}};
                r.trigger.endLogic = TriggerLogic::any;
                r.trigger.endHoldSeconds = 0.02;
            } else {
                r.trigger.postSeconds = 0.4;
            }
            r.start({"rec", "c1"});
        };
        TriggerRig oneByOne;
        TriggerRig together;
        together.wholeBlocks = true;
        setUp(oneByOne);
        setUp(together);
        // Comparing after each 0.1 s step also catches a file that is finished an iteration early
        // or late, which a comparison at the end would miss.
        for (int k = 1; k <= 150; ++k) {
            oneByOne.iterate(k * 0.1);
            together.iterate(k * 0.1);
            const TaskStatus expected = oneByOne.rig.recorder.status();
            const TaskStatus actual = together.rig.recorder.status();
            QCOMPARE(actual.state, expected.state);
            QCOMPARE(actual.finishedFiles, expected.finishedFiles);
        }
        const std::uint64_t files = oneByOne.rig.recorder.status().finishedFiles;
        // Without this check, two rigs that never triggered would agree and the loop below would
        // compare nothing.
        QVERIFY(files >= 2); // the signals do trigger
        for (std::uint64_t n = 1; n <= files; ++n) {
            for (const char* channel : {"rec", "c1"}) {
                const std::vector<double> expected = oneByOne.fileTimes(int(n), channel);
                // Two empty lists would compare equal, so the reference file must contain samples
                // first.
                QVERIFY(!expected.empty());
                // Compares the full list of sample times, so a lost or repeated sample in the
                // middle of a file is noticed too.
                QCOMPARE(together.fileTimes(int(n), channel), expected);
            }
        }
    }

    // A rising edge stays latched above its threshold; after a file it must
    // fall back and cross again.
    void edgeNeedsANewCrossingAfterAFile() {
        TriggerRig r;
        // High from 1.0 to 5.0, so the first file ends at 2.0 with the signal still above the
        // threshold. A level condition without re-arming would open another file there; the edge
        // has to wait for the fall at 5.0 and the crossing at 6.0.
        r.addChannel("c", 10, steps({{1.0, 6.0}, {5.0, 0.0}, {6.0, 6.0}}));
        r.trigger.triggerChannel = "c";
        r.trigger.condition = TriggerConditionKind::risingEdge;
        r.trigger.threshold = 5.0;
        r.trigger.postSeconds = 1.0;
        r.trigger.repeatCount = 0;
        r.start({"c"});
        // The second file ends at 7.0, so running to 8.0 leaves time for it to finish and for the
        // task to wait again.
        r.runTo(8.0);
        QCOMPARE(QList<double>(r.openedAt.begin(), r.openedAt.end()), (QList<double>{1.0, 6.0}));
        QCOMPARE(r.rig.recorder.status().finishedFiles, 2u);
        QCOMPARE(r.rig.recorder.status().state, TaskState::WaitingForTrigger);
    }
};

// Runs without a GUI application. The moc file is included after it because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TaskRecorderTriggerTest)
#include "test_task_recorder_trigger.moc"
