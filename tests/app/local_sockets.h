// The tests' own ends of local sockets, at paths of any length: a socket's
// address holds at most 107 bytes of path, and a test's home under a long
// TMPDIR leaves less. The program reaches such a path through its folder's
// descriptor; the tests meet it there the same way.
#pragma once

#include "app/single_instance/local_socket_address.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace testsupport {

// A listener at a path; the queue holds connections until the server
// takes them (never, for a listener that plays a stopped window).
class PathListener {
public:
    explicit PathListener(const QString& path);
    ~PathListener();
    PathListener(const PathListener&) = delete;
    PathListener& operator=(const PathListener&) = delete;
    bool listening() const { return server_.isListening(); }
    QLocalServer& server() { return server_; }

private:
    tovrin::desktop::LocalSocketAddress address_;
    QLocalServer server_;
};

// Connects the socket to the listener at the path; false when none takes it.
bool connectToPath(QLocalSocket& socket, const QString& path);

// A private folder for socket files that a client library reaches only by
// its path (a display server's): one whose path leaves room in an address,
// in the temporary folder when that is short enough, else in /tmp.
class SocketFolder {
public:
    SocketFolder();
    bool isValid() const { return folder_ && folder_->isValid(); }
    QString path() const { return folder_->path(); }

private:
    std::unique_ptr<QTemporaryDir> folder_;
};

} // namespace testsupport
