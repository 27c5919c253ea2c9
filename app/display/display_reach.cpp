#include "app/display/display_reach.h"

#include "app/display/probe_in_child.h"
#include "core/owned_descriptor.h"

#include <QByteArray>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <xcb/xcb.h>

namespace tovrin::desktop {

namespace {

// In the child: the client library's error code of the connection, 0 when
// the handshake succeeded. A server that refuses the client has the library
// write the server's reason on standard error.
int x11HandshakeError(const QByteArray& name) {
    xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
    const int error = xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return error;
}

// What became of the Wayland round trip, as the child's code.
enum WaylandTrip { kWaylandAnswered = 0, kWaylandNotReached = 1, kWaylandRefused = 2 };

// Reads exactly size bytes; false at the end of the stream or on an error.
bool readFully(int socket, char* into, std::size_t size) {
    while (size > 0) {
        const ssize_t got = ::recv(socket, into, size, 0);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        into += got;
        size -= static_cast<std::size_t>(got);
    }
    return true;
}

// In the child: the compositor's answer to the protocol's own round trip,
// as the platform plug-in's first one. A listener that accepts and never
// answers leaves the child waiting until it is killed. On the wire each
// message is 32-bit words in the host's byte order: the object, then the
// message's size in bytes (upper half) and its opcode (lower half), then
// its arguments. The display is object 1; its request 0 (sync) makes the
// callback object named in its argument, whose event 0 (done) is the
// answer; the display's event 0 (error) is the compositor's refusal, with
// its reason as the last argument.
int waylandRoundTrip(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        return kWaylandNotReached;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const OwnedDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.valid() || ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        return kWaylandNotReached;
    }
    constexpr std::uint32_t kDisplay = 1;
    constexpr std::uint32_t kCallback = 2;
    const std::array<std::uint32_t, 3> sync{kDisplay, (12U << 16U) | 0U, kCallback};
    if (::send(socket.get(), sync.data(), sizeof sync, MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof sync)) {
        return kWaylandNotReached;
    }
    for (;;) {
        std::array<std::uint32_t, 2> header{};
        if (!readFully(socket.get(), reinterpret_cast<char*>(header.data()), sizeof header)) {
            return kWaylandNotReached;
        }
        const std::uint32_t size = header[1] >> 16U;
        const std::uint32_t opcode = header[1] & 0xffffU;
        if (size < sizeof header) {
            return kWaylandNotReached;
        }
        QByteArray arguments(static_cast<qsizetype>(size - sizeof header), '\0');
        if (!readFully(socket.get(), arguments.data(), static_cast<std::size_t>(arguments.size()))) {
            return kWaylandNotReached;
        }
        if (header[0] == kCallback && opcode == 0) {
            return kWaylandAnswered;
        }
        if (header[0] == kDisplay && opcode == 0) {
            // The object, the code, then the reason's length and its text.
            constexpr qsizetype kReasonAt = 12;
            std::fprintf(stderr, "%s\n", arguments.mid(kReasonAt).constData());
            return kWaylandRefused;
        }
    }
}

} // namespace

DisplayAnswer askX11Display(const QString& name) {
    const QByteArray encoded = name.toLocal8Bit();
    const std::optional<ChildAnswer> asked = askInChild([&encoded] { return x11HandshakeError(encoded); },
                                                        kDisplayAnswerLimit);
    if (!asked) {
        return {DisplayFault::Silent, {}};
    }
    const QString said = QString::fromLocal8Bit(asked->errorText).simplified();
    switch (asked->code) {
    case 0:
        return {};
    case XCB_CONN_CLOSED_PARSE_ERR:
        return {DisplayFault::NotADisplayName, {}};
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return {DisplayFault::NoSuchScreen, {}};
    case XCB_CONN_ERROR:
        // The library says nothing of its own when the socket could not be
        // reached; what it wrote is the server's refusal.
        return said.isEmpty() ? DisplayAnswer{DisplayFault::NotReached, {}} : DisplayAnswer{DisplayFault::Refused, said};
    default:
        return {DisplayFault::NotReached, {}};
    }
}

DisplayAnswer askWaylandDisplay(const QString& name, const QString& runtimeFolder) {
    if (!name.startsWith(QLatin1Char('/')) && runtimeFolder.isEmpty()) {
        return {DisplayFault::NotReached, {}};
    }
    const QByteArray path =
        (name.startsWith(QLatin1Char('/')) ? name : runtimeFolder + QLatin1Char('/') + name).toLocal8Bit();
    const std::optional<ChildAnswer> asked =
        askInChild([&path] { return waylandRoundTrip(path); }, kDisplayAnswerLimit);
    if (!asked) {
        return {DisplayFault::Silent, {}};
    }
    switch (asked->code) {
    case kWaylandAnswered:
        return {};
    case kWaylandRefused:
        return {DisplayFault::Refused, QString::fromLocal8Bit(asked->errorText).simplified()};
    default:
        return {DisplayFault::NotReached, {}};
    }
}

} // namespace tovrin::desktop
