#pragma once

// The address of a local socket file. An address holds at most 107 bytes of
// path, and a runtime folder deep in a long temporary path leaves no room
// for the file's name: the folder is then named through a descriptor of it
// that this process holds open (/proc/self/fd/N), which reaches the same
// file. The window that listens and the launch that connects both name the
// socket so, each through its own descriptor.

#include <QByteArray>
#include <QString>

#include <sys/socket.h>
#include <sys/un.h>

namespace tovrin::desktop {

class LocalSocketAddress {
public:
    explicit LocalSocketAddress(const QString& filePath);
    ~LocalSocketAddress();
    LocalSocketAddress(const LocalSocketAddress&) = delete;
    LocalSocketAddress& operator=(const LocalSocketAddress&) = delete;

    // False when no address reaches the file; error() then says why.
    bool usable() const { return error_ == 0; }
    int error() const { return error_; }

    const sockaddr* address() const { return reinterpret_cast<const sockaddr*>(&address_); }
    socklen_t length() const { return sizeof address_; }
    // The path in the address, for the calls that take a path (unlink).
    const char* path() const { return address_.sun_path; }

private:
    sockaddr_un address_{};
    int folder_ = -1;
    int error_ = 0;
};

} // namespace tovrin::desktop
