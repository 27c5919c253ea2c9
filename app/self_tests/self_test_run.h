#pragma once

// One unattended run: the steps of every self-test option the launch names,
// as single shots on the window counted from the moment they are armed, and
// the one ending of the run. Several modes may be armed together; the first
// step that ends the run wins and the steps after it do not run. The ending
// leaves one line on the terminal: what a passing run wrote, or why it
// failed.

#include "app/launch/controller_message_watch.h"

#include <QObject>

#include <functional>

namespace tovrin::desktop {

class MainWindow;

// Why a self-test that a signal ended did not pass, naming the signal.
QString selfTestInterruptedText(int signalNumber);

class SelfTestRun : public QObject {
public:
    // Lives as a child of the window.
    explicit SelfTestRun(MainWindow& window);

    MainWindow& window() const { return window_; }
    // The controller's newest message since the run was armed: why an
    // operation of a step failed.
    QString controllerMessage() const { return messages_.latest(); }

    // Runs step delayMs from now, unless the run has ended by then.
    void after(int delayMs, std::function<void()> step);
    // Ends the event loop with 0 once control returns to it, naming on
    // standard output what the run wrote; only the first ending counts.
    void pass(const QString& written);
    // Ends it with code, naming the reason on standard error.
    void fail(int code, const QString& reason);
    // Ends it as not passed because the signal asked the program to stop.
    void interrupt(int signalNumber);
    bool ended() const { return ended_; }

private:
    bool end(int code);

    MainWindow& window_;
    ControllerMessageWatch messages_;
    bool ended_ = false;
};

} // namespace tovrin::desktop
