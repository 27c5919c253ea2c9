#pragma once

// SIGTERM, SIGINT and SIGHUP (a supervisor stopping the program, Ctrl+C, a
// logout or shutdown) end the program the way closing its window does. The
// signal handler only writes a byte to a pipe; the event loop reads the
// pipe and runs the shutdown, where everything may be done safely.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QSocketNotifier;

namespace tovrin::desktop {

class TerminationSignals : public QObject {
public:
    // Installs the handlers and lets the signals through should the process
    // have been started with them blocked. shutdown runs from the event
    // loop, once for the signals that arrived together, with the first of
    // them. Only one may exist at a time.
    TerminationSignals(std::function<void(int signalNumber)> shutdown, QObject* parent);
    // Gives the signals their default actions back.
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // False when the pipe or a handler could not be set up: the signals then
    // keep their default actions.
    bool installed() const { return installed_; }

    // The first signal that arrived and was not handled yet, taken without
    // running the shutdown: for work that runs before the event loop does.
    std::optional<int> takeArrived();

private:
    void drain();

    std::function<void(int)> shutdown_;
    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

// Whether a termination signal has arrived since the handlers were
// installed, handled or not; safe to ask from any thread.
bool terminationSignalArrived();

// "SIGTERM", "SIGINT" or "SIGHUP"; else the number.
QString signalName(int signalNumber);

} // namespace tovrin::desktop
