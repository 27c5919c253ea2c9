#pragma once

// SIGTERM, SIGINT and SIGHUP (a supervisor stopping the program, Ctrl+C, a
// logout or shutdown) end the program the way closing its window does. The
// signal handler only writes a byte to a pipe; the event loop reads the
// pipe and runs the shutdown, where everything may be done safely.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tovrin::desktop {

class TerminationSignals : public QObject {
public:
    // Installs the handlers. shutdown runs from the event loop, once for the
    // signals that arrived together. Only one may exist at a time.
    TerminationSignals(std::function<void()> shutdown, QObject* parent);
    // Gives the signals their default actions back.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up: the signals then
    // keep their default actions.
    bool installed() const { return installed_; }

private:
    void drain();

    std::function<void()> shutdown_;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

} // namespace tovrin::desktop
