#pragma once

// A question whose answer may never come (a display server that accepts the
// connection and then says nothing, a socket whose listen queue is full),
// asked in a child process so that the launch waits no longer than it
// chooses: the child is killed at the limit. Asked before the application
// object or any thread of the program exists, so that the fork copies
// nothing half-done.

#include <QByteArray>

#include <chrono>
#include <functional>
#include <optional>

namespace tovrin::desktop {

struct ChildAnswer {
    int code = 0;         // what the question returned, or 128 + the signal that ended the child
    QByteArray errorText; // what the child wrote on standard error meanwhile
};

// The child's answer; none when it did not end within the limit (or no
// child could be started).
std::optional<ChildAnswer> askInChild(const std::function<int()>& question, std::chrono::milliseconds limit);

} // namespace tovrin::desktop
