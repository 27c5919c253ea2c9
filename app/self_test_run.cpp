/*
 * Runs the delayed steps of a self-test and ends it once. after skips a step when ended_ is
 * already set; pass and fail both go through end, which sets that flag, so the first of them
 * decides the exit code and the message.
 */
#include "app/self_test_run.h"

#include "app/exit_codes.h"
#include "app/terminal_lines.h"
#include "desktop/window/main_window.h"

#include <QCoreApplication>
#include <QTimer>

namespace tovrin::desktop {

SelfTestRun::SelfTestRun(MainWindow& window) : QObject(&window), window_(window), messages_(window.controller()) {}

void SelfTestRun::after(int delayMs, std::function<void()> step) {
    // With this as context, a shot still waiting is dropped when the run is destroyed.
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

bool SelfTestRun::end(int code) {
    if (ended_) {
        return false;
    }
    ended_ = true;
    // exit only asks the event loop to return, so the step that called it still runs to its end.
    QCoreApplication::exit(code);
    return true;
}

} // namespace tovrin::desktop
