/*
 * Builds the socket address once, in the constructor, either from the full path or, when that is
 * too long, through a descriptor of its folder. A failure leaves an errno value in place of a
 * path.
 */
#include "app/single_instance/local_socket_address.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

// Whether the path fits the address with its terminating zero.
bool fits(const QByteArray& path) {
    return static_cast<std::size_t>(path.size()) < sizeof(sockaddr_un::sun_path);
}

} // namespace

LocalSocketAddress::LocalSocketAddress(const QString& filePath) {
    address_.sun_family = AF_UNIX;
    QByteArray path = QFile::encodeName(filePath);
    if (path.isEmpty()) {
        error_ = ENOENT;
        return;
    }
    if (!fits(path)) {
        const QFileInfo file(filePath);
        // O_PATH suffices to name the folder; the descriptor stays open until the destructor, as
        // the path built on it resolves only while it is open.
        folder_ = ::open(QFile::encodeName(file.path()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder_ < 0) {
            error_ = errno;
            return;
        }
        path = "/proc/self/fd/" + QByteArray::number(folder_) + '/' + QFile::encodeName(file.fileName());
        if (!fits(path)) {
            error_ = ENAMETOOLONG;
            return;
        }
    }
    // The terminating zero comes from the zeroed address_.
    std::memcpy(address_.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
}

LocalSocketAddress::~LocalSocketAddress() {
    if (folder_ >= 0) {
        ::close(folder_);
    }
}

} // namespace tovrin::desktop
