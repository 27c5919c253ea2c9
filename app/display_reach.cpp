/*
 * Finds out whether a display server listens by opening a connection and looking only at whether
 * that succeeds; no byte of either display protocol is sent. A display name is first turned into a
 * socket path or into a host and port. Local sockets get a plain connect, while each TCP address
 * gets a non-blocking one with a time limit.
 */
#include "app/display_reach.h"

#include "core/owned_descriptor.h"

#include <QByteArray>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

// Long enough for a remote display over a slow link, short enough that a
// launch against an address nobody answers does not seem to hang.
constexpr int kTcpConnectLimitMs = 3000;
constexpr int kX11TcpBasePort = 6000;

// abstract: the name lives in Linux's abstract namespace, not on disk.
bool unixSocketAnswers(const QByteArray& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::size_t offset = abstract ? 1 : 0;
    // The path needs room beside the leading zero byte of an abstract name, or before the closing
    // zero of a file path. With Linux's 108 bytes that allows 106 and 107 characters.
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) + offset >= sizeof address.sun_path) {
        return false;
    }
    // The zeroed structure already supplies the leading zero byte that marks an abstract name.
    std::memcpy(address.sun_path + offset, path.constData(), static_cast<std::size_t>(path.size()));
    // The exact length matters, because in an abstract name trailing zero bytes would count as
    // part of it. "/tmp/.X11-unix/X0" has 17 characters, so its abstract form takes 2 + 1 + 17 =
    // 20 bytes.
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const OwnedDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return socket.valid() &&
           ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

bool tcpAddressAnswers(const addrinfo& candidate) {
    const OwnedDescriptor socket(
        ::socket(candidate.ai_family, candidate.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!socket.valid()) {
        return false;
    }
    if (::connect(socket.get(), candidate.ai_addr, candidate.ai_addrlen) == 0) {
        return true;
    }
    // A non-blocking connect normally reports that it is under way; any other error is final.
    if (errno != EINPROGRESS) {
        return false;
    }
    pollfd watched{socket.get(), POLLOUT, 0};
    if (::poll(&watched, 1, kTcpConnectLimitMs) != 1) {
        return false;
    }
    // The socket also becomes writable when the connection fails, so the pending error decides.
    int error = 0;
    socklen_t size = sizeof error;
    return ::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0;
}

bool tcpPortAnswers(const QByteArray& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &found) != 0) {
        return false;
    }
    bool answers = false;
    // Tries the resolved addresses in turn until one answers. The connect limit applies to each,
    // so a silent host with two addresses can take 6 seconds, besides the name lookup.
    for (const addrinfo* candidate = found; candidate != nullptr && !answers;
         candidate = candidate->ai_next) {
        answers = tcpAddressAnswers(*candidate);
    }
    ::freeaddrinfo(found);
    return answers;
}

} // namespace

bool x11DisplayReachable(const QString& name) {
    // The last colon separates the number, so a host that itself contains colons stays whole:
    // "::1:0" gives host "::1" and number 0.
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon < 0 || name.startsWith(QLatin1Char('/'))) {
        return true;
    }
    QString host = name.left(colon);
    QString protocol;
    if (const qsizetype slash = host.indexOf(QLatin1Char('/')); slash >= 0) {
        protocol = host.left(slash);
        host = host.mid(slash + 1);
    }
    bool isNumber = false;
    // The screen is dropped: "localhost:10.0" gives 10 and so port 6010.
    const int number = name.mid(colon + 1).section(QLatin1Char('.'), 0, 0).toInt(&isNumber);
    if (!isNumber || number < 0 || host.endsWith(QLatin1Char(':'))) {
        return true; // DECnet and other forms
    }
    // A protocol other than "unix" goes to TCP even if the host is called "unix".
    if (protocol == u"unix" || (protocol.isEmpty() && (host.isEmpty() || host == u"unix"))) {
        const QByteArray socketPath = QByteArrayLiteral("/tmp/.X11-unix/X") + QByteArray::number(number);
        return unixSocketAnswers(socketPath, true) || unixSocketAnswers(socketPath, false);
    }
    return tcpPortAnswers(host.toLocal8Bit(), kX11TcpBasePort + number);
}

bool waylandDisplayReachable(const QString& name, const QString& runtimeFolder) {
    if (name.startsWith(QLatin1Char('/'))) {
        return unixSocketAnswers(name.toLocal8Bit(), false);
    }
    // A relative name means nothing without the runtime folder, so it then counts as unreachable.
    return !runtimeFolder.isEmpty() &&
           unixSocketAnswers((runtimeFolder + QLatin1Char('/') + name).toLocal8Bit(), false);
}

} // namespace tovrin::desktop
