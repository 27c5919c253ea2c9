// Trigger tasks, file side: the buffer that supplies the time before a
// trigger (coverage, waiting for late channels, trimming and its budget), the
// window each triggered file keeps, and how end conditions, slow
// end-condition channels and the end time close it. Files are read back from
// disk and compared sample by sample.
#include "engine/task_recorder.h"
#include "engine/task_recorder_messages.h"
#include "sources/simulator.h"
#include "tests/support/exception_text.h"
#include "trigger_task_fixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QtTest>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>

using namespace tovrin;
using namespace triggerfixture;
using testsupport::messageOf;

Q_DECLARE_METATYPE(tovrin::TaskState)

namespace {

// The times of samples first..last-1 at `rateHz`.
std::vector<double> times(std::uint64_t first, std::uint64_t last, double rateHz = 100.0) {
    std::vector<double> result;
    for (std::uint64_t i = first; i < last; ++i) {
        result.push_back(static_cast<double>(i) / rateHz);
    }
    return result;
}

// The trigger channel "c" rises above 5 at 10 s; "r1" and "r2" are recorded
// alongside it, all at 100 Hz.
void addTriggerAt10(TriggerRig& r) {
    r.addChannel("c", 100, steps({{10.0, 6.0}}));
    r.addChannel("r1", 100, timeItself());
    r.addChannel("r2", 100, timeItself());
    r.trigger.triggerChannel = "c";
    r.trigger.threshold = 5.0;
    r.trigger.preSeconds = 1.0;
    r.trigger.postSeconds = 2.0;
}

QList<double> list(const std::vector<double>& values) {
    return QList<double>(values.begin(), values.end());
}

bool fileExists(TriggerRig& r, int number) {
    return QFile::exists(QString::fromStdString(r.rig.path("task-" + std::to_string(number) + ".tov")));
}

// A recorded channel and the sample count of the blocks its source sends
// (0: whatever fell due at each read).
struct SourcedChannel {
    ChannelDescriptor descriptor;
    std::uint64_t blockSamples = 0;
};
using SourcedChannels = std::function<std::vector<SourcedChannel>()>;

// The simulator's channels, each at its highest rate. The simulator sends
// each channel one block a read with whatever fell due since the last.
std::vector<SourcedChannel> simulatedAtHighestRates(std::int32_t mode) {
    Simulator simulator(mode);
    for (const ChannelDescriptor& channel : simulator.channels()) {
        const auto fastest = std::max_element(
            channel.supportedRates.begin(), channel.supportedRates.end(),
            [](const SampleRate& a, const SampleRate& b) { return sampleRateHz(a) < sampleRateHz(b); });
        simulator.configureInput(channel.id, {*fastest, channel.gain, false});
    }
    std::vector<SourcedChannel> channels;
    for (const ChannelDescriptor& channel : simulator.channels()) {
        channels.push_back({channel, 0});
    }
    return channels;
}

// An instrument's bridge channel at `rateHz`; with electrical values its
// frames carry 15 samples and it has a voltage companion, else 32.
std::vector<SourcedChannel> instrumentAt(std::uint32_t rateHz, bool electrical) {
    ChannelDescriptor bridge = taskfixture::channel("vmt620-1/ch1");
    bridge.rate = {rateHz, 1};
    bridge.simulated = false;
    const std::uint64_t frame = electrical ? 15 : 32;
    std::vector<SourcedChannel> channels{{bridge, frame}};
    if (electrical) {
        ChannelDescriptor voltage = taskfixture::channel("vmt620-1/ch1/voltage", true);
        voltage.rate = bridge.rate;
        voltage.simulated = false;
        channels.push_back({voltage, frame});
    }
    return channels;
}

// A rig whose task records every one of `channels`, delivered in its
// source's blocks; the first is the condition channel, whose threshold its
// samples never reach.
void recordEvery(TriggerRig& r, const std::vector<SourcedChannel>& channels, double preSeconds) {
    for (const SourcedChannel& channel : channels) {
        r.rig.table.push_back(channel.descriptor);
        Stream& stream = r.streams.emplace_back();
        stream.id = channel.descriptor.id;
        stream.rateHz = static_cast<std::uint32_t>(sampleRateHz(channel.descriptor.rate));
        stream.signal = timeItself();
        stream.samplesPerBlock = channel.blockSamples;
    }
    r.trigger.triggerChannel = channels.front().descriptor.id;
    r.trigger.threshold = 1e9;
    r.trigger.preSeconds = preSeconds;
    r.trigger.postSeconds = 1.0;
    std::vector<std::string> ids;
    for (const SourcedChannel& channel : channels) {
        ids.push_back(channel.descriptor.id);
    }
    r.start(ids);
}

// The longest pre-trigger time a refusal names, NaN when it names none.
double longestNamedIn(const QString& refusal) {
    static const QRegularExpression figure(QStringLiteral("最长为 ([0-9]+\\.[0-9]) 秒"));
    const QRegularExpressionMatch match = figure.match(refusal);
    return match.hasMatch() ? match.captured(1).toDouble() : std::nan("");
}

} // namespace

Q_DECLARE_METATYPE(SourcedChannels)

class TaskRecorderPreTriggerTest : public QObject {
    Q_OBJECT

private slots:
    // The buffered samples are written when the file opens, the later ones as
    // they arrive; the file states the wall time of its window's start.
    void writesTheWindowAroundTheTrigger() {
        TriggerRig r;
        addTriggerAt10(r);
        r.start({"c", "r1", "r2"});
        r.runTo(14.0);

        QCOMPARE(list(r.openedAt), QList<double>{10.0});
        const TaskStatus status = r.rig.recorder.status();
        QCOMPARE(status.state, TaskState::Completed);
        QCOMPARE(QString::fromStdString(status.currentFile),
                 QString::fromStdString(r.rig.path("task-1.tov")));
        const taskfixture::ReadBack file = taskfixture::readBack(status.currentFile);
        QVERIFY(file.complete);
        QCOMPARE(file.times.size(), 3u);
        for (const auto& [channel, written] : file.times) {
            QVERIFY2(written == times(900, 1200), channel.c_str());
        }
        // Opened when the condition channel stood at 10 s, 1 s after the window began.
        QVERIFY(file.metadata.find("\"createdAt\":\"2023-12-31T23:59:59.000Z\"") != std::string::npos);
    }

    // What Start accepts, the running buffer holds: the refusal of a far too
    // long pre-trigger time names the longest one, a little more is refused,
    // and a task set to it waits for a minute past it without overflowing,
    // with the channels in the blocks the simulator and the instrument send.
    void theLongestAcceptedPreTriggerKeepsRunning_data() {
        QTest::addColumn<SourcedChannels>("channels");
        QTest::newRow("simulated bridge at 4800 S/s") << SourcedChannels([] { return simulatedAtHighestRates(0); });
        QTest::newRow("nine simulated channels at their highest rates")
            << SourcedChannels([] { return simulatedAtHighestRates(1); });
        QTest::newRow("instrument at 4800 S/s") << SourcedChannels([] { return instrumentAt(4800, false); });
        QTest::newRow("instrument with electrical values at 38400 S/s")
            << SourcedChannels([] { return instrumentAt(38400, true); });
    }
    void theLongestAcceptedPreTriggerKeepsRunning() {
        QFETCH(SourcedChannels, channels);
        const std::vector<SourcedChannel> recorded = channels();

        TriggerRig refused;
        const QString refusal =
            messageOf<std::invalid_argument>([&] { recordEvery(refused, recorded, 100000.0); });
        const double longest = longestNamedIn(refusal);
        QVERIFY2(longest > 1.0, qPrintable(refusal));

        TriggerRig tooLong;
        QCOMPARE(messageOf<std::invalid_argument>([&] { recordEvery(tooLong, recorded, longest + 0.2); }),
                 refusal);

        TriggerRig r;
        recordEvery(r, recorded, longest);
        // The worker reads every 10 ms, as the simulator paces itself.
        r.runTo(longest + 60.0, 0.01);
        const TaskStatus status = r.rig.recorder.status();
        QCOMPARE(QString::fromStdString(status.message), QString());
        QCOMPARE(status.state, TaskState::WaitingForTrigger);
    }

    // A triggered file begins the pre-trigger time in whole samples before
    // each channel's sample at the trigger, counted down to that number
    // (0.205 s at 4800 S/s are 984 samples although 0.205 * 4800 comes out
    // just below it). Trigger - pre in floating point misses that sample: at
    // 4800 S/s at 9.934583 s, 14.819583 s and 130.768333 s it lies just after
    // it, and after 400 days of acquisition by more than a nanosecond at any
    // rate; a pre-trigger time a third of a nanosecond short of 14401
    // samples is 14400 samples, not 14401. A second channel at another rate
    // counts from its own first sample at or after the trigger.
    void theWindowBeginsExactlyPreSamplesBeforeTheTrigger_data() {
        QTest::addColumn<quint32>("rate");
        QTest::addColumn<quint64>("triggerIndex");
        QTest::addColumn<double>("preSeconds");
        QTest::addColumn<quint64>("preSamples");
        QTest::addColumn<quint32>("otherRate"); // 0: the trigger channel alone
        QTest::addColumn<quint64>("otherPreSamples");

        const auto at4800 = [](double seconds) { return quint64(std::llround(seconds * 4800)); };
        QTest::newRow("9.934583 s") << 4800u << at4800(9.934583) << 3.0 << quint64(14400) << 0u << quint64(0);
        QTest::newRow("14.819583 s") << 4800u << at4800(14.819583) << 3.0 << quint64(14400) << 0u << quint64(0);
        QTest::newRow("130.768333 s") << 4800u << at4800(130.768333) << 3.0 << quint64(14400) << 0u << quint64(0);
        QTest::newRow("400 days at 4800 S/s")
            << 4800u << quint64(165888000019) << 1.3 << quint64(6240) << 0u << quint64(0);
        QTest::newRow("400 days at 38400 S/s")
            << 38400u << quint64(1327104000002) << 1.3 << quint64(49920) << 0u << quint64(0);
        QTest::newRow("400 days at 1200 S/s with 100 Hz beside")
            << 1200u << quint64(41472000005) << 1.3 << quint64(1560) << 100u << quint64(130);
        QTest::newRow("0.205 s at 4800 S/s") << 4800u << at4800(9.934583) << 0.205 << quint64(984) << 0u << quint64(0);
        QTest::newRow("a third of a nanosecond short of 14401 samples")
            << 4800u << at4800(9.934583) << 3.000208333 << quint64(14400) << 0u << quint64(0);
        QTest::newRow("1.1 ms at 4800 S/s, 5.28 samples")
            << 4800u << at4800(9.934583) << 0.0011 << quint64(5) << 0u << quint64(0);
        QTest::newRow("100 Hz beside a trigger between its samples")
            << 4800u << at4800(9.934583) << 3.0 << quint64(14400) << 100u << quint64(300);
        QTest::newRow("1200 S/s beside, 0.205 s")
            << 4800u << at4800(9.934583) << 0.205 << quint64(984) << 1200u << quint64(246);
    }
    void theWindowBeginsExactlyPreSamplesBeforeTheTrigger() {
        QFETCH(quint32, rate);
        QFETCH(quint64, triggerIndex);
        QFETCH(double, preSeconds);
        QFETCH(quint64, preSamples);
        QFETCH(quint32, otherRate);
        QFETCH(quint64, otherPreSamples);
        const double risesAt = static_cast<double>(triggerIndex) / rate;

        // Acquisition has run until 2 s before the window begins.
        TriggerRig r;
        const quint64 from = triggerIndex - preSamples - 2 * rate;
        r.clockTime = static_cast<double>(from) / rate;
        r.addChannel("c", rate, [risesAt](double t) { return t >= risesAt ? 6.0 : 0.0; }).next = from;
        std::vector<std::string> recorded{"c"};
        if (otherRate != 0) {
            // The other channel's first sample at or after the trigger.
            const quint64 atTrigger = (triggerIndex * otherRate + rate - 1) / rate;
            r.addChannel("o", otherRate, timeItself()).next = (from * otherRate) / rate;
            recorded.push_back("o");
            QCOMPARE(static_cast<double>(atTrigger) / otherRate >= risesAt, true);
        }
        r.trigger.triggerChannel = "c";
        r.trigger.threshold = 5.0;
        r.trigger.preSeconds = preSeconds;
        r.trigger.postSeconds = 1.0;
        r.start(recorded);
        r.runTo(risesAt + 1.5);

        QCOMPARE(r.rig.recorder.status().state, TaskState::Completed);
        const auto check = [&](const std::string& channel, quint32 channelRate, quint64 atTrigger, quint64 pre) {
            const std::vector<double> written = r.fileTimes(1, channel);
            const double triggerTime = static_cast<double>(atTrigger) / channelRate;
            QVERIFY2(!written.empty(), channel.c_str());
            // As sample indices: at 400 days a double's fuzzy comparison
            // cannot tell neighbouring samples apart.
            QCOMPARE(std::llround(written.front() * channelRate), static_cast<long long>(atTrigger - pre));
            const auto before = std::count_if(written.begin(), written.end(),
                                              [&](double t) { return t < triggerTime; });
            QCOMPARE(static_cast<quint64>(before), pre);
        };
        check("c", rate, triggerIndex, preSamples);
        if (otherRate != 0) {
            check("o", otherRate, (triggerIndex * otherRate + rate - 1) / rate, otherPreSamples);
        }
    }

    // The trigger channel falls below 2 at 15 s; the end moment is where the
    // end conditions have held for the end hold time.
    void endConditionsCutTheFile_data() {
        QTest::addColumn<double>("endHold");
        QTest::addColumn<double>("endPost");
        QTest::addColumn<bool>("withSecondChannel"); // "all" with e > 5, e rising at 16 s
        QTest::addColumn<double>("windowEnd");

        QTest::newRow("end at 15, end post 1") << 0.0 << 1.0 << false << 16.0;
        QTest::newRow("end hold 0.5") << 0.5 << 1.0 << false << 16.5;
        QTest::newRow("end post 0") << 0.0 << 0.0 << false << 15.0;
        QTest::newRow("all of two end conditions") << 0.0 << 1.0 << true << 17.0;
        QTest::newRow("end beyond the post time") << 0.0 << 9.0 << false << 20.0;
    }
    void endConditionsCutTheFile() {
        QFETCH(double, endHold);
        QFETCH(double, endPost);
        QFETCH(bool, withSecondChannel);
        QFETCH(double, windowEnd);

        TriggerRig r;
        r.addChannel("c", 100, steps({{10.0, 6.0}, {15.0, 0.0}}));
        r.addChannel("r1", 100, timeItself());
        r.addChannel("e", 100, steps({{16.0, 6.0}}));
        r.trigger.triggerChannel = "c";
        r.trigger.threshold = 5.0;
        r.trigger.preSeconds = 1.0;
        r.trigger.postSeconds = 10.0;
        r.trigger.endHoldSeconds = endHold;
        r.trigger.endPostSeconds = endPost;
        if (withSecondChannel) {
            r.trigger.endCondition = EndCondition::custom;
            r.trigger.endConditions = {{"c", TriggerConditionKind::less, 2.0, 0.0, 1},
                                       {"e", TriggerConditionKind::greater, 5.0, 0.0, 1}};
            r.trigger.endLogic = TriggerLogic::all;
        } else {
            r.trigger.endCondition = EndCondition::less;
            r.trigger.endThreshold = 2.0;
        }
        r.start({"c", "r1"});
        r.runTo(22.0);

        QCOMPARE(r.rig.recorder.status().state, TaskState::Completed);
        const taskfixture::ReadBack file = taskfixture::readBack(r.rig.path("task-1.tov"));
        QVERIFY(file.complete);
        const auto last = static_cast<std::uint64_t>(std::llround(windowEnd * 100));
        QVERIFY(file.times.at("r1") == times(900, last));
        QVERIFY(file.times.at("c") == times(900, last));
    }

    // Recorded samples wait for the end-condition channel, which may still
    // cut them off: a stop at 11.5 s finds only what that channel, 1 s
    // behind, has reached in the file.
    void slowEndChannelCapsTheWriting() {
        TriggerRig r;
        addTriggerAt10(r);
        r.addChannel("e", 100, steps({})).lag = 1.0;
        r.trigger.endCondition = EndCondition::custom;
        r.trigger.endConditions = {{"e", TriggerConditionKind::greater, 100.0, 0.0, 1}};
        r.start({"r1", "r2"});
        r.runTo(11.5);
        QCOMPARE(r.rig.recorder.status().state, TaskState::Recording);
        r.rig.recorder.stop("");
        r.rig.writer.join();

        const taskfixture::ReadBack file = taskfixture::readBack(r.rig.path("task-1.tov"));
        QVERIFY(!file.complete);
        QVERIFY(file.times.at("r1") == times(900, 1051)); // up to and including e's 10.5 s
        QVERIFY(file.times.at("r2") == times(900, 1051));
    }

    // The completion check must not close the file while recorded samples
    // are held back for an end-condition channel that lags or has stopped:
    // it waits for those channels within the completion timeout (8 s after
    // the opening here), then writes the rest of the window.
    void slowEndChannelsDoNotLoseSamples_data() {
        QTest::addColumn<bool>("secondStops");   // e2 delivers nothing after 10.5 s
        QTest::addColumn<double>("e1Rises");     // e1 fires its end condition from here; NaN never
        QTest::addColumn<double>("stillOpenAt"); // acquisition time
        QTest::addColumn<double>("closedBy");
        QTest::addColumn<double>("windowEnd");

        const double never = std::nan("");
        QTest::newRow("end channel 1 s behind") << false << never << 12.9 << 13.0 << 12.0;
        QTest::newRow("and one that stops") << true << never << 17.9 << 18.2 << 12.0;
        QTest::newRow("the lagging channel still cuts the file") << true << 11.0 << 11.9 << 12.0 << 11.0;
    }
    void slowEndChannelsDoNotLoseSamples() {
        QFETCH(bool, secondStops);
        QFETCH(double, e1Rises);
        QFETCH(double, stillOpenAt);
        QFETCH(double, closedBy);
        QFETCH(double, windowEnd);

        TriggerRig r;
        addTriggerAt10(r);
        r.addChannel("e1", 100, std::isnan(e1Rises) ? steps({}) : steps({{e1Rises, 200.0}})).lag = 1.0;
        Stream& e2 = r.addChannel("e2", 100, steps({}));
        if (secondStops) {
            e2.stopsAt = 10.5;
        }
        r.trigger.endCondition = EndCondition::custom;
        r.trigger.endConditions = {{"e1", TriggerConditionKind::greater, 100.0, 0.0, 1},
                                   {"e2", TriggerConditionKind::greater, 100.0, 0.0, 1}};
        r.start({"c", "r1", "r2"});
        r.runTo(stillOpenAt);
        QCOMPARE(r.rig.recorder.status().state, TaskState::Recording);
        r.runTo(closedBy);
        const TaskStatus status = r.rig.recorder.status();
        QCOMPARE(status.state, TaskState::Completed);
        QVERIFY(status.message.empty());

        const taskfixture::ReadBack file = taskfixture::readBack(status.currentFile);
        QVERIFY(file.complete);
        const auto last = static_cast<std::uint64_t>(std::llround(windowEnd * 100));
        for (const char* channel : {"c", "r1", "r2"}) {
            QVERIFY2(file.times.at(channel) == times(900, last), channel);
        }
    }

    // Every recorded channel must reach back to the start of the pre-trigger
    // time without a break; a trigger that cannot be served disappears and
    // the condition must drop and hold again (at 12 s and 14 s).
    void dropsATriggerTheBufferCannotCover_data() {
        QTest::addColumn<bool>("gapBeforeTrigger");
        QTest::addColumn<QList<double>>("openedAt");
        QTest::newRow("continuous") << false << QList<double>{10.0, 14.0};
        QTest::newRow("gap at 9.5 s") << true << QList<double>{14.0};
    }
    void dropsATriggerTheBufferCannotCover() {
        QFETCH(bool, gapBeforeTrigger);
        QFETCH(QList<double>, openedAt);

        TriggerRig r;
        r.addChannel("c", 100, steps({{10.0, 6.0}, {12.0, 0.0}, {14.0, 6.0}}));
        Stream& recorded = r.addChannel("r1", 100, timeItself());
        if (gapBeforeTrigger) {
            recorded.gaps = {{9.5, 9.7}};
        }
        r.trigger.triggerChannel = "c";
        r.trigger.threshold = 5.0;
        r.trigger.preSeconds = 1.0;
        r.trigger.postSeconds = 1.0;
        r.trigger.repeatCount = 2;
        r.start({"r1"});
        r.runTo(17.0);

        QCOMPARE(list(r.openedAt), openedAt);
        QVERIFY(r.rig.recorder.status().message.empty());
        QVERIFY(r.fileTimes(int(openedAt.size()), "r1") == times(1300, 1500));
    }

    // A channel that has not delivered up to the trigger moment is waited
    // for, at most 6 s.
    void waitsForLateChannels_data() {
        QTest::addColumn<double>("lag");
        QTest::addColumn<TaskState>("state");
        QTest::addColumn<QList<double>>("openedAt");
        QTest::newRow("5 s behind") << 5.0 << TaskState::Completed << QList<double>{15.0};
        QTest::newRow("7 s behind") << 7.0 << TaskState::Failed << QList<double>{};
    }
    void waitsForLateChannels() {
        QFETCH(double, lag);
        QFETCH(TaskState, state);
        QFETCH(QList<double>, openedAt);

        TriggerRig r;
        addTriggerAt10(r);
        r.stream("r2").lag = lag;
        r.start({"r1", "r2"});
        if (state == TaskState::Failed) {
            r.runTo(16.0); // 6 s after the trigger was seen
            QCOMPARE(r.rig.recorder.status().state, TaskState::WaitingForTrigger);
        }
        r.runTo(20.0);
        const TaskStatus status = r.rig.recorder.status();
        QCOMPARE(status.state, state);
        QCOMPARE(list(r.openedAt), openedAt);
        if (state == TaskState::Failed) {
            QCOMPARE(QString::fromStdString(status.message),
                     QStringLiteral("未收到所有已选通道的触发前数据。"));
            QVERIFY(!fileExists(r, 1));
        } else {
            QVERIFY(r.fileTimes(1, "r2") == times(900, 1200));
        }
    }

    // Without pre-trigger time nothing is checked or awaited: the file opens
    // at once and the late channel's samples follow as they arrive.
    void preZeroOpensAtTheNextPoll() {
        TriggerRig r;
        addTriggerAt10(r);
        r.trigger.preSeconds = 0.0;
        r.stream("r2").lag = 3.0;
        r.start({"r1", "r2"});
        r.runTo(16.0);
        QCOMPARE(list(r.openedAt), QList<double>{10.0});
        QCOMPARE(r.rig.recorder.status().state, TaskState::Completed);
        QVERIFY(r.fileTimes(1, "r2") == times(1000, 1200));
        QVERIFY(r.fileTimes(1, "r1") == times(1000, 1200));
    }

    // While no condition channel delivers, nothing can be trimmed and the
    // buffer of a 100 kHz channel passes 8 MiB after about 10.5 s.
    void overflowsWhenConditionChannelsAreSilent_data() {
        QTest::addColumn<bool>("conditionSilent");
        QTest::addColumn<TaskState>("state");
        QTest::newRow("condition channel delivers") << false << TaskState::WaitingForTrigger;
        QTest::newRow("condition channel silent") << true << TaskState::Failed;
    }
    void overflowsWhenConditionChannelsAreSilent() {
        QFETCH(bool, conditionSilent);
        QFETCH(TaskState, state);

        TriggerRig r;
        Stream& condition = r.addChannel("c", 10, steps({}));
        if (conditionSilent) {
            condition.stopsAt = 0.0;
        }
        r.addChannel("fast", 100000, timeItself());
        r.trigger.triggerChannel = "c";
        r.trigger.preSeconds = 1.0;
        r.trigger.postSeconds = 1.0;
        r.start({"fast"});
        r.runTo(10.0);
        QCOMPARE(r.rig.recorder.status().state, TaskState::WaitingForTrigger);
        r.runTo(11.0);
        const TaskStatus status = r.rig.recorder.status();
        QCOMPARE(status.state, state);
        QCOMPARE(QString::fromStdString(status.message),
                 conditionSilent ? QString(task_messages::kPreTriggerBufferTooSmall) : QString());
    }

    // A channel delivering one block a second keeps its newest block however
    // old its start, so pre 0.3 s is covered from inside that block.
    void keepsTheNewestBlock() {
        TriggerRig r;
        r.addChannel("c", 100, steps({{10.0, 6.0}}));
        r.addChannel("slow", 10, timeItself()).samplesPerBlock = 10;
        r.trigger.triggerChannel = "c";
        r.trigger.threshold = 5.0;
        r.trigger.preSeconds = 0.3;
        r.trigger.postSeconds = 1.0;
        r.start({"slow"});
        r.runTo(12.0);
        QCOMPARE(list(r.openedAt), QList<double>{10.9});
        QCOMPARE(r.rig.recorder.status().state, TaskState::Completed);
        QVERIFY(r.fileTimes(1, "slow") == times(97, 110, 10.0));
    }

    // An open-ended file ends with the task's end time, or else only when
    // the task is finished or stopped.
    void openEndedFileEndsWithTheEndTime_data() {
        QTest::addColumn<bool>("withEndTime");
        QTest::addColumn<TaskState>("state");
        QTest::newRow("end time at 5 s") << true << TaskState::Completed;
        QTest::newRow("no end time, then finished") << false << TaskState::Stopped;
    }
    void openEndedFileEndsWithTheEndTime() {
        QFETCH(bool, withEndTime);
        QFETCH(TaskState, state);

        TriggerRig r;
        r.addChannel("c", 100, steps({{2.0, 6.0}}));
        r.trigger.triggerChannel = "c";
        r.trigger.threshold = 5.0;
        if (withEndTime) {
            r.trigger.endsAt = r.rig.clock->now() + std::chrono::seconds(5);
        }
        r.start({"c"});
        r.runTo(8.0);
        if (!withEndTime) {
            QCOMPARE(r.rig.recorder.status().state, TaskState::Recording);
            r.rig.recorder.finish();
            r.rig.writer.join();
        }
        const TaskStatus status = r.rig.recorder.status();
        QCOMPARE(status.state, state);
        QCOMPARE(status.finishedFiles, 1u);
        const taskfixture::ReadBack file = taskfixture::readBack(status.currentFile);
        QVERIFY(file.complete);
        QVERIFY(file.times.at("c") == times(200, withEndTime ? 501 : 801));
    }
};

QTEST_GUILESS_MAIN(TaskRecorderPreTriggerTest)
#include "test_task_recorder_pretrigger.moc"
