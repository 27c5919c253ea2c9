// The wait between stopping a self-test recording and judging it, on a
// scripted controller and a hand-driven clock: the file is opened only after
// the writer has finished or failed, judged only after its load has ended,
// and neither wait outlasts its limit.
#include "app/self_tests/recorded_replay_wait.h"
#include "tests/support/async_wait.h"
#include "tests/support/manual_clock.h"

#include <QtTest>

using namespace tovrin::desktop;
using State = tovrin::RecordingWriter::State;

namespace {

// The controller as the waits see it, changing after a set number of looks.
struct ScriptedProgress final : RecordingProgressView {
    mutable int looks = 0;
    mutable State lastState = State::Idle;
    int writerEndsAtLook = 0; // -1: never
    State endState = State::Finished;
    int loadEndsAtLook = 0;   // counted from the open; -1: never
    bool complete = true;
    int openedAtLook = -1;

    State recordingState() const override {
        ++looks;
        lastState = writerEndsAtLook >= 0 && looks > writerEndsAtLook ? endState : State::Stopping;
        return lastState;
    }
    bool replayLoading() const override {
        ++looks;
        return loadEndsAtLook < 0 || looks - openedAtLook <= loadEndsAtLook;
    }
    bool replayComplete() const override { return complete; }
};

} // namespace

Q_DECLARE_METATYPE(State)

class SelfTestWaitsTest : public QObject {
    Q_OBJECT

private slots:
    void waitsForTheWriterThenTheLoad_data() {
        QTest::addColumn<int>("writerEndsAtLook");
        QTest::addColumn<State>("endState");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<int>("loadEndsAtLook");
        QTest::addColumn<bool>("complete");
        // What the wait found, and how the two modes judge it.
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("timedOut");
        QTest::addColumn<bool>("foundComplete");
        QTest::addColumn<bool>("demoPasses");

        QTest::newRow("finished and loaded at once") << 0 << State::Finished << true << 0 << true  //
                                                     << true << false << true << true;
        QTest::newRow("stopping holds the open") << 5 << State::Finished << true << 0 << true  //
                                                 << true << false << true << true;
        QTest::newRow("failed writer: opened as written, demo fails")
            << 2 << State::Failed << true << 0 << true << true << false << true << false;
        QTest::newRow("loading holds the judgement") << 0 << State::Finished << true << 6 << true  //
                                                     << true << false << true << true;
        QTest::newRow("incomplete recording") << 0 << State::Finished << true << 0 << false  //
                                              << true << false << false << false;
        QTest::newRow("refused open") << 0 << State::Finished << false << 0 << true  //
                                      << false << false << false << false;
        QTest::newRow("writer never ends: opened as it is after the limit")
            << -1 << State::Finished << true << 0 << true << true << true << true << false;
        QTest::newRow("load never ends: not complete after the limit")
            << 0 << State::Finished << true << -1 << true << true << true << false << false;
    }
    void waitsForTheWriterThenTheLoad() {
        QFETCH(int, writerEndsAtLook);
        QFETCH(State, endState);
        QFETCH(bool, opens);
        QFETCH(int, loadEndsAtLook);
        QFETCH(bool, complete);
        QFETCH(bool, opened);
        QFETCH(bool, timedOut);
        QFETCH(bool, foundComplete);
        QFETCH(bool, demoPasses);

        auto progress = std::make_shared<ScriptedProgress>();
        progress->writerEndsAtLook = writerEndsAtLook;
        progress->endState = endState;
        progress->loadEndsAtLook = loadEndsAtLook;
        progress->complete = complete;
        auto clock = testsupport::makeManualClock();
        int opensTried = 0;
        State stateAtOpen = State::Idle;
        RecordedReplayWait wait(
            progress,
            [&] {
                ++opensTried;
                stateAtOpen = progress->lastState;
                progress->openedAtLook = progress->looks;
                return opens;
            },
            clock);

        std::optional<RecordedReplay> outcome;
        int polls = 0;
        // Past both limits: a wait that never ends fails here.
        const int maxPolls = 2 * (10000 / 50) + 10;
        while (!(outcome = wait.poll()) && polls < maxPolls) {
            ++polls;
            clock->advance(RecordedReplayWait::kPollInterval);
        }
        QVERIFY(outcome.has_value());
        QCOMPARE(opensTried, 1);
        if (writerEndsAtLook >= 0) {
            // Opened on the look that saw the writer end, never before.
            QCOMPARE(stateAtOpen, endState);
        }
        QCOMPARE(outcome->opened, opened);
        QCOMPARE(outcome->timedOut, timedOut);
        QCOMPARE(outcome->complete, foundComplete);
        QCOMPARE(outcome->writerFailed, endState == State::Failed && writerEndsAtLook >= 0);
        QCOMPARE(recordedReplayPassed(*outcome), demoPasses);
        if (timedOut) {
            QCOMPARE(polls, 10000 / 50); // the limit, not sooner
        }
    }

    // From the event loop: the first look at once, the others from a timer
    // that goes once the outcome is handed on.
    void runsFromTheEventLoopUntilDone() {
        auto progress = std::make_shared<ScriptedProgress>();
        progress->writerEndsAtLook = 3;
        progress->loadEndsAtLook = 2;
        QObject context;
        int outcomes = 0;
        auto wait = std::make_shared<RecordedReplayWait>(
            progress,
            [&] {
                progress->openedAtLook = progress->looks;
                return true;
            },
            tovrin::systemSteadyClock());
        runRecordedReplayWait(&context, wait, [&](const RecordedReplay& outcome) {
            ++outcomes;
            QVERIFY(recordedReplayPassed(outcome));
        });
        QCOMPARE(outcomes, 0);
        TOVRIN_TRY_COMPARE(outcomes, 1);
        // The polling timer goes with the outcome.
        TOVRIN_TRY_VERIFY(context.findChildren<QTimer*>().isEmpty());
        QCOMPARE(outcomes, 1);
    }
};

QTEST_MAIN(SelfTestWaitsTest)
#include "test_self_test_waits.moc"
