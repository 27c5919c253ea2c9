/*
 * Judges a recording by polling through two phases: first the writer has to end, then the replay
 * load, each within its own limit. openRecording moves from one phase to the other, and outcome_
 * gathers the flags that recordedReplayPassed and recordedReplayShortfall read.
 * runRecordedReplayWait drives poll from the event loop and stops at the first outcome.
 */
#include "app/self_tests/recorded_replay_wait.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"

#include <QTimer>

namespace tovrin::desktop {

RecordingWriter::State ControllerProgressView::recordingState() const {
    return controller_.snapshot().recording.state;
}

bool ControllerProgressView::replayLoading() const {
    return controller_.replayLoadProgress().loading;
}

bool ControllerProgressView::replayComplete() const {
    return controller_.replayComplete();
}

// phaseStart_ reads clock_, so clock_ has to stay declared before it in the class.
RecordedReplayWait::RecordedReplayWait(std::shared_ptr<const RecordingProgressView> view,
                                       std::function<bool()> open, SteadyClockPtr clock)
    : view_(std::move(view)), open_(std::move(open)), clock_(std::move(clock)), phaseStart_(clock_->now()) {}

bool RecordedReplayWait::limitReached() const {
    // Counts per phase and includes the limit itself: at exactly 10 s it is reached, so both
    // phases together can take about 20 s.
    return clock_->now() - phaseStart_ >= kLimit;
}

std::optional<RecordedReplay> RecordedReplayWait::poll() {
    if (phase_ == Phase::Writer) {
        const RecordingWriter::State state = view_->recordingState();
        const bool ended = state == RecordingWriter::State::Finished || state == RecordingWriter::State::Failed;
        if (!ended && !limitReached()) {
            return std::nullopt;
        }
        // A failed or late writer does not stop the check: its file is still opened, but the flag
        // set here keeps the outcome from passing.
        outcome_.writerFailed = state == RecordingWriter::State::Failed;
        outcome_.timedOut = !ended;
        return openRecording();
    }
    return checkLoad();
}

std::optional<RecordedReplay> RecordedReplayWait::openRecording() {
    outcome_.opened = open_();
    if (!outcome_.opened) {
        return outcome_;
    }
    phase_ = Phase::Loading;
    // The load gets a full limit of its own: after 8 s of writing it still has 10 s.
    phaseStart_ = clock_->now();
    return checkLoad();
}

std::optional<RecordedReplay> RecordedReplayWait::checkLoad() {
    // Looked at before the limit, so a load that has ended by a late poll is judged by its content
    // and not as timed out.
    if (!view_->replayLoading()) {
        outcome_.complete = view_->replayComplete();
        return outcome_;
    }
    if (limitReached()) {
        outcome_.timedOut = true;
        return outcome_;
    }
    return std::nullopt;
}

bool recordedReplayPassed(const RecordedReplay& outcome) {
    return !outcome.writerFailed && !outcome.timedOut && outcome.opened && outcome.complete;
}

QString recordedReplayShortfall(const RecordedReplay& outcome) {
    // The earliest cause comes first: a failed writer often leaves an incomplete file too, and the
    // write failure is what gets reported.
    if (outcome.writerFailed) {
        return tr("记录写入失败");
    }
    if (outcome.timedOut) {
        return tr("写入或载入未在时限内结束");
    }
    if (!outcome.opened) {
        return tr("记录未能在回放中打开");
    }
    if (!outcome.complete) {
        return tr("记录结尾未能校验完整");
    }
    return {};
}

void runRecordedReplayWait(QObject* context, std::shared_ptr<RecordedReplayWait> wait,
                           std::function<void(const RecordedReplay&)> done) {
    // done may therefore run before this function returns, without a timer being made.
    if (const std::optional<RecordedReplay> outcome = wait->poll()) {
        done(*outcome);
        return;
    }
    auto* timer = new QTimer(context);
    timer->setInterval(RecordedReplayWait::kPollInterval);
    // The connection owns wait and done, so both live as long as the timer, which goes with its
    // parent context.
    QObject::connect(timer, &QTimer::timeout, timer, [timer, wait = std::move(wait), done = std::move(done)] {
        if (const std::optional<RecordedReplay> outcome = wait->poll()) {
            // Stopped before done runs, so an event loop started inside done cannot poll again;
            // deleteLater because the timer still owns the lambda being executed.
            timer->stop();
            timer->deleteLater();
            done(*outcome);
        }
    });
    timer->start();
}

} // namespace tovrin::desktop
