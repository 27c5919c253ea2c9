/*
 * Makes Unix stream sockets by hand, binds or connects them at an address built from the path, and
 * gives the descriptor to Qt's local socket classes. A step that fails closes the descriptor here,
 * leaving a server that is not listening or a false result.
 */
#include "local_sockets.h"

#include <QDir>
#include <QFile>

#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

PathListener::PathListener(const QString& path) : address_(path) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return;
    }
    if (!address_.usable() || ::bind(socket, address_.address(), address_.length()) != 0 ||
        ::listen(socket, 8) != 0 || !server_.listen(socket)) {
        ::close(socket);
    }
}

PathListener::~PathListener() {
    server_.close();
}

bool connectToPath(QLocalSocket& socket, const QString& path) {
    const tovrin::desktop::LocalSocketAddress address(path);
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        return false;
    }
    if (!address.usable() || ::connect(descriptor, address.address(), address.length()) != 0 ||
        !socket.setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

SocketFolder::SocketFolder() {
    // Room for a socket's name of a few dozen bytes in the 107 of an address.
    constexpr qsizetype kLongestFolder = 60;
    for (const QString& parent : {QDir::tempPath(), QStringLiteral("/tmp")}) {
        if (QFile::encodeName(parent).size() <= kLongestFolder) {
            // With a parent of 60 bytes, the 14 of "/tovrin-XXXXXX" make 74, which leaves 33 of
            // the 107 for a slash and the socket's name.
            folder_ = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/tovrin-XXXXXX"));
            if (folder_->isValid()) {
                return;
            }
        }
    }
}

} // namespace testsupport
