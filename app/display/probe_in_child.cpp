/*
 * Runs a question in a forked child, whose standard error feeds a pipe, and waits for the pipe's
 * end of file rather than for the child itself. Only then is the child reaped and its status
 * turned into a number. A child that overruns the limit is killed and reaped before the empty
 * answer is returned.
 */
#include "app/display/probe_in_child.h"

#include "core/owned_descriptor.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

using ProbeClock = std::chrono::steady_clock;

constexpr int kParentGone = 127;

// Until the child closes its end of the pipe (it ended), or the deadline.
bool readUntilClosed(int descriptor, ProbeClock::time_point deadline, QByteArray& text) {
    for (;;) {
        // Cut down to whole milliseconds, so less than one left counts as the deadline; a negative
        // timeout would make poll wait without end.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - ProbeClock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd watched{descriptor, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        // A timeout or an interrupting signal goes back to the top, where the remaining time is
        // worked out afresh, so interruptions do not lengthen the wait.
        if (ready <= 0) {
            continue;
        }
        char chunk[512];
        const ssize_t count = ::read(descriptor, chunk, sizeof chunk);
        if (count == 0) {
            return true;
        }
        if (count > 0) {
            text.append(chunk, count);
        } else if (errno != EINTR && errno != EAGAIN) {
            return false;
        }
    }
}

int waitForChild(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

} // namespace

std::optional<ChildAnswer> askInChild(const std::function<int()>& question, std::chrono::milliseconds limit) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return std::nullopt;
    }
    const OwnedDescriptor readEnd(ends[0]);
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        // Only the question runs here: no destructor, no exit handler of
        // the parent's objects. Should the launch be ended while it waits,
        // the child goes with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The parent may end between the fork and the prctl call, and then no death signal would
        // come; a changed parent id reveals that.
        if (::getppid() != parent) {
            ::_exit(kParentGone);
        }
        ::dup2(ends[1], STDERR_FILENO);
        ::_exit(question());
    }
    ::close(ends[1]);
    // The parent's write end is already closed here: while it stayed open, the read end would not
    // reach end of file.
    if (child < 0) {
        return std::nullopt;
    }
    ChildAnswer answer;
    if (!readUntilClosed(readEnd.get(), ProbeClock::now() + limit, answer.errorText)) {
        ::kill(child, SIGKILL);
        waitForChild(child);
        return std::nullopt;
    }
    const int status = waitForChild(child);
    // A return of 3 gives 3; an abort (signal 6) gives 134. An exit status keeps only the low
    // eight bits, so a return of 256 arrives as 0.
    answer.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return answer;
}

} // namespace tovrin::desktop
