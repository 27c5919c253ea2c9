#pragma once

// One unattended run: the steps of every self-test option the launch names,
// as single shots on the window counted from the moment they are armed, and
// the one ending of the run. Several modes may be armed together; the first
// step that ends the run wins and the steps after it do not run.

#include <QObject>

#include <functional>

namespace tovrin::desktop {

class MainWindow;

class SelfTestRun : public QObject {
public:
    // Lives as a child of the window.
    explicit SelfTestRun(MainWindow& window);

    MainWindow& window() const { return window_; }

    // Runs step delayMs from now, unless the run has ended by then.
    void after(int delayMs, std::function<void()> step);
    // Ends the event loop with code once control returns to it; only the
    // first ending counts.
    void end(int code);
    bool ended() const { return ended_; }

private:
    MainWindow& window_;
    bool ended_ = false;
};

} // namespace tovrin::desktop
