#include "app/self_test_run.h"

#include "desktop/window/main_window.h"

#include <QCoreApplication>
#include <QTimer>

namespace tovrin::desktop {

SelfTestRun::SelfTestRun(MainWindow& window) : QObject(&window), window_(window) {}

void SelfTestRun::after(int delayMs, std::function<void()> step) {
    QTimer::singleShot(delayMs, this, [this, step = std::move(step)] {
        if (!ended_) {
            step();
        }
    });
}

void SelfTestRun::end(int code) {
    if (ended_) {
        return;
    }
    ended_ = true;
    QCoreApplication::exit(code);
}

} // namespace tovrin::desktop
