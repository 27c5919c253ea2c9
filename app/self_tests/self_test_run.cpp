/*
 * Schedules the steps of a run on timers and lets a single ending set the exit code. Every ending
 * goes through end(), whose flag is also what a timer checks before it runs its step.
 */
#include "app/self_tests/self_test_run.h"

#include "app/launch/exit_codes.h"
#include "app/launch/terminal_lines.h"
#include "app/signals/termination_signals.h"
#include "core/translation.h"
#include "desktop/window/main_window.h"

#include <QCoreApplication>
#include <QTimer>

namespace tovrin::desktop {

QString selfTestInterruptedText(int signalNumber) {
    return tr("自检被 %1 信号中断，未通过").arg(signalName(signalNumber));
}

SelfTestRun::SelfTestRun(MainWindow& window) : QObject(&window), window_(window), messages_(window.controller()) {}

void SelfTestRun::after(int delayMs, std::function<void()> step) {
    // With the run as context object, Qt drops a pending shot when the run is destroyed, so the
    // captured this stays valid.
    QTimer::singleShot(delayMs, this, [this, step = std::move(step)] {
        if (!ended_) {
            step();
        }
    });
}

void SelfTestRun::pass(const QString& written) {
    if (end(kExitSuccess)) {
        sayWhatWasWritten(written);
    }
}

void SelfTestRun::fail(int code, const QString& reason) {
    if (end(code)) {
        sayWhyItEnds(reason);
    }
}

void SelfTestRun::interrupt(int signalNumber) {
    fail(kExitSelfTestInterrupted, selfTestInterruptedText(signalNumber));
}

// True only for the first caller, which alone prints its line. exit() merely asks the event loop
// to stop, so the calling step still runs to its end.
bool SelfTestRun::end(int code) {
    if (ended_) {
        return false;
    }
    ended_ = true;
    QCoreApplication::exit(code);
    return true;
}

} // namespace tovrin::desktop
