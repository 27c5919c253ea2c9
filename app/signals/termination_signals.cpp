/*
 * Carries signals from their handler into the event loop through a non-blocking socket pair. The
 * handler sets a flag and writes the signal's number as one byte; the notifier then calls drain,
 * which empties the pair and passes the first number to the shutdown callback. takeArrived called
 * directly consumes the same bytes, so drain no longer sees them. Neither clears the flag, so it
 * stays set after a signal has been handled.
 */
#include "app/signals/termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

constexpr std::array kSignals{SIGTERM, SIGINT, SIGHUP};

// [0] is read by the event loop, [1] written by the handler.
int signalPipe[2] = {-1, -1};

// Set by the handler for the waits that run outside the event loop.
std::atomic<bool> signalArrived{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void noteSignal(int signalNumber) {
    // The handler can run between a failed call and its caller's look at errno, which write() may
    // overwrite.
    const int savedErrno = errno;
    signalArrived.store(true);
    const char byte = static_cast<char>(signalNumber);
    // A full pipe already holds a wake-up: the byte may be dropped.
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
    errno = savedErrno;
}

// A parent may start the program with the signals blocked; they would then
// never reach the handlers.
void unblock() {
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signalNumber : kSignals) {
        sigaddset(&blocked, signalNumber);
    }
    ::pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
}

bool setHandler(int signalNumber, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // Restartable system calls resume after the handler instead of failing with EINTR, so waits
    // outside the event loop have to ask terminationSignalArrived.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, nullptr) == 0;
}

void closePipe() {
    for (int& end : signalPipe) {
        if (end >= 0) {
            ::close(end);
            end = -1;
        }
    }
}

} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> shutdown, QObject* parent)
    : QObject(parent), shutdown_(std::move(shutdown)) {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        return;
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    installed_ = true;
    for (const int signalNumber : kSignals) {
        // setHandler stands left of && so that it still runs for the remaining signals after one
        // has failed.
        installed_ = setHandler(signalNumber, noteSignal) && installed_;
    }
    unblock();
}

TerminationSignals::~TerminationSignals() {
    // Default actions return before the pair closes, so that a later signal does not make
    // noteSignal write to a closed descriptor.
    for (const int signalNumber : kSignals) {
        setHandler(signalNumber, SIG_DFL);
    }
    delete notifier_;
    closePipe();
}

std::optional<int> TerminationSignals::takeArrived() {
    std::optional<int> first;
    char bytes[64];
    // Reads until nothing is left: SIGINT then SIGTERM queue the bytes 2 and 15, both are consumed
    // and 2 is returned. Without a pair the loop is skipped.
    for (ssize_t count = 0; signalPipe[0] >= 0 && (count = ::read(signalPipe[0], bytes, sizeof bytes)) > 0;) {
        if (!first) {
            first = static_cast<unsigned char>(bytes[0]);
        }
    }
    return first;
}

void TerminationSignals::drain() {
    if (const std::optional<int> signalNumber = takeArrived()) {
        shutdown_(*signalNumber);
    }
}

bool terminationSignalArrived() {
    return signalArrived.load();
}

QString signalName(int signalNumber) {
    switch (signalNumber) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QString::number(signalNumber);
    }
}

} // namespace tovrin::desktop
