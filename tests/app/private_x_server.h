// An X server of the test's own (Xvfb) on a display number it picks itself,
// for the program's runs on a real X11 display: one that serves, one that
// refuses clients without its cookie, one that is stopped or killed while
// the program uses it. Never any display the test did not start.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

namespace testsupport {

class PrivateXServer {
public:
    enum class Access {
        Open,       // takes every local client
        CookieOnly, // takes only clients with a cookie that no test run has
    };

    explicit PrivateXServer(Access access = Access::Open);
    // Ends the server as a session ends it (continuing it first if
    // stopped), so that it removes its socket file: a socket left in
    // /tmp/.X11-unix blocks its display number for every other user.
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // ":N"; empty when the server did not start.
    QString display() const { return display_; }
    // Why it did not start.
    QString failure() const { return failure_; }
    // SIGSTOP: it still accepts connections, and answers none.
    void stop();
    // SIGKILL, as when the server dies; then removes the socket file the
    // server could not.
    void kill();

private:
    // Waits for the server to end and removes what it left of its display.
    void reap();

    QTemporaryDir folder_;
    QProcess server_;
    QString display_;
    QString failure_;
    // The socket file the server made, as it was then.
    QString socket_;
    dev_t socketDevice_ = 0;
    ino_t socketInode_ = 0;
    bool stopped_ = false;
};

} // namespace testsupport
