// When zeroing is allowed while acquisition tasks run, and the scales that
// taring and resetting produce.
#include "desktop/controller/zeroing_rules.h"
#include "tests/core/math_block_fixtures.h"

#include <QtTest>

#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;
using Phase = RunningTaskPhase::Phase;

// Three groups of rules are tested as plain function calls, without a controller. Zeroing
// permission is worked out from the running tasks' phases, the engine's task states and the
// channel list. Taring and resetting take a scale or a channel and return a new scale, whose
// offset and other fields are then compared.
Q_DECLARE_METATYPE(std::vector<tovrin::desktop::RunningTaskPhase>)
Q_DECLARE_METATYPE(tovrin::desktop::EngineTaskStatuses)

namespace {

// Sets calculated but not deviceCalculated; that combination is what the rules treat as a formula.
ChannelDescriptor formulaChannel(const std::string& id) {
    ChannelDescriptor channel = testing::bridgeChannel(id, id);
    channel.calculated = true;
    return channel;
}

// A, B and C physical; "A/voltage" a device-calculated companion; F a formula.
std::vector<ChannelDescriptor> channelList() {
    ChannelDescriptor companion = testing::bridgeChannel("A/voltage", "A voltage");
    companion.calculated = true;
    // This flag sets the companion apart from F; without it, recording the companion would block
    // the other channels as well.
    companion.deviceCalculated = true;
    return {testing::bridgeChannel("A", "A"), testing::bridgeChannel("B", "B"), testing::bridgeChannel("C", "C"),
            companion, formulaChannel("F")};
}

RunningTaskPhase task(const std::string& id, Phase phase, std::vector<std::string> channels) {
    return RunningTaskPhase{id, phase, std::move(channels)};
}

// Indexing the empty map creates the task's entry; only its state is set. The id must equal that
// of the task in the row, or the state belongs to no task.
EngineTaskStatuses engineState(const std::string& id, TaskState state) {
    EngineTaskStatuses statuses;
    statuses[id].state = state;
    return statuses;
}

} // namespace

class ZeroingRulesTest : public QObject {
    Q_OBJECT

private slots:
    void zeroingDuringTasks_data() {
        QTest::addColumn<std::vector<RunningTaskPhase>>("tasks");
        QTest::addColumn<EngineTaskStatuses>("engine");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<bool>("allowed");

        // The engine map stays empty in the timed rows: the phase alone makes the task count as
        // recording.
        const std::vector<RunningTaskPhase> timedAB{task("t1", Phase::TimedRecording, {"A", "B"})};
        QTest::newRow("timed task records A and B: C allowed") << timedAB << EngineTaskStatuses{} << "C" << true;
        QTest::newRow("timed task records A and B: A refused") << timedAB << EngineTaskStatuses{} << "A" << false;
        // Nothing here ties F to C, yet recording F blocks C: the rule does not work out which
        // channels a formula depends on.
        const std::vector<RunningTaskPhase> timedWithFormula{task("t1", Phase::TimedRecording, {"A", "B", "F"})};
        QTest::newRow("a recorded formula channel blocks C too")
            << timedWithFormula << EngineTaskStatuses{} << "C" << false;
        const std::vector<RunningTaskPhase> timedWithCompanion{task("t1", Phase::TimedRecording, {"A", "A/voltage"})};
        QTest::newRow("a device-calculated companion is no formula")
            << timedWithCompanion << EngineTaskStatuses{} << "C" << true;

        // For a triggered task the phase is not enough. These rows keep the same task and vary the
        // engine state: A is free while the trigger is awaited and refused once recording begins.
        const std::vector<RunningTaskPhase> trigger{task("t2", Phase::TriggeredRecording, {"A"})};
        QTest::newRow("trigger task waiting for its trigger")
            << trigger << engineState("t2", TaskState::WaitingForTrigger) << "A" << true;
        QTest::newRow("trigger task recording") << trigger << engineState("t2", TaskState::Recording) << "A" << false;
        // A file being closed still counts as recording, so A stays refused until the task leaves
        // this state.
        QTest::newRow("trigger task closing its file")
            << trigger << engineState("t2", TaskState::Finalizing) << "A" << false;
        QTest::newRow("trigger task recording, other channel")
            << trigger << engineState("t2", TaskState::Recording) << "B" << true;

        // The task lists only A, but C is refused: in this phase, as in auto-zeroing, the task's
        // channel list does not limit the block.
        QTest::newRow("stabilising blocks every channel")
            << std::vector<RunningTaskPhase>{task("t3", Phase::Stabilising, {"A"})} << EngineTaskStatuses{} << "C"
            << false;
        QTest::newRow("auto-zeroing blocks every channel")
            << std::vector<RunningTaskPhase>{task("t3", Phase::AutoZeroing, {"A"})} << EngineTaskStatuses{} << "C"
            << false;
        // A is listed by the task and F is a formula, so either would block A if the task were
        // recording; before its start neither counts.
        QTest::newRow("waiting for its start blocks nothing")
            << std::vector<RunningTaskPhase>{task("t3", Phase::WaitingForStart, {"A", "F"})} << EngineTaskStatuses{}
            << "A" << true;
    }
    void zeroingDuringTasks() {
        QFETCH(std::vector<RunningTaskPhase>, tasks);
        QFETCH(EngineTaskStatuses, engine);
        QFETCH(QString, channel);
        QFETCH(bool, allowed);
        QCOMPARE(zeroingAllowedDuringTasks(tasks, engine, channelList(), channel.toStdString()), allowed);
    }

    void anExcludedTaskDoesNotCount() {
        const std::vector<RunningTaskPhase> tasks{task("t1", Phase::TimedRecording, {"A"})};
        QVERIFY(autoZeroChannelBusy(tasks, {}, channelList(), "A", ""));
        // The last argument names a task to leave out. The task that made A busy in the check
        // above is ignored once its id is given, so a task can zero its own channels without
        // blocking itself.
        QVERIFY(!autoZeroChannelBusy(tasks, {}, channelList(), "A", "t1"));
    }

    void taringSubtractsTheReadingAndKeepsTheRest() {
        // The fields get distinctive values so that one dropped by taredScale shows up in the
        // comparisons below.
        ChannelScale scale;
        scale.revision = "multipoint-v1";
        scale.factor = 3.0;
        scale.valid = true;
        scale.points = {{0.0, 0.0}, {10.0, 30.0}};
        scale.outputRange = 50.0;
        scale.referenceFrequencyHz = 159.2;
        scale.baseOffset = 1.5;
        ChannelScale tared = taredScale(scale, 12.5);
        // The offset starts at 0, so a reading of 12.5 gives 0 - 12.5 = -12.5. The baseOffset of
        // 1.5 does not enter into it.
        QCOMPARE(tared.offset, -12.5);
        tared = taredScale(tared, 0.2);
        // A second tare builds on the first: -12.5 - 0.2 = -12.7. The reading passed in is the one
        // already tared, so replacing the offset instead of adding to it would be wrong.
        QCOMPARE(tared.offset, -12.7);
        tared.offset = scale.offset;
        QCOMPARE(tared.revision, scale.revision);
        QCOMPARE(tared.factor, scale.factor);
        QCOMPARE(tared.points.size(), scale.points.size());
        QCOMPARE(tared.outputRange, scale.outputRange);
        QCOMPARE(tared.referenceFrequencyHz, scale.referenceFrequencyHz);
        QCOMPARE(tared.baseOffset, scale.baseOffset);
    }

    void resetGivesTheOffsetTheScaleStartsWith_data() {
        QTest::addColumn<QString>("revision");
        QTest::addColumn<bool>("nameplate");
        QTest::addColumn<double>("offset");
        // The nameplate below has its zero at 0.5 V and the factor is 200, so the starting offset
        // is -(0.5 * 200) = -100.
        QTest::newRow("voltage nameplate: its zero volts times the factor") << kScaleVoltageNameplate << true << -100.0;
        // The revision alone is not enough: with no nameplate there is no zero voltage to use, and
        // the offset becomes 0.
        QTest::newRow("voltage nameplate scale without a nameplate") << kScaleVoltageNameplate << false << 0.0;
        // The nameplate alone is not enough either; the scale's revision must be the nameplate
        // one.
        QTest::newRow("another scale with a nameplate") << "sim-voltage-v1" << true << 0.0;
    }
    void resetGivesTheOffsetTheScaleStartsWith() {
        QFETCH(QString, revision);
        QFETCH(bool, nameplate);
        QFETCH(double, offset);
        // The last argument becomes the scale's factor, which the final check expects back as 200.
        ChannelDescriptor channel = testing::bridgeChannel("V", "V", 200.0);
        channel.input = InputKind::voltage;
        channel.scale.revision = revision.toStdString();
        // An offset as an earlier tare might leave it. No row expects -37, so a reset that kept it
        // would fail in every row.
        channel.scale.offset = -37.0;
        if (nameplate) {
            channel.sensor.voltageNameplate = VoltageNameplate{5.0, 0.5, 0, 10.0};
        }
        const ChannelScale reset = zeroResetScale(channel);
        QCOMPARE(reset.offset, offset);
        QCOMPARE(reset.factor, 200.0);
    }
};

QTEST_GUILESS_MAIN(ZeroingRulesTest)
#include "test_zeroing_rules.moc"
