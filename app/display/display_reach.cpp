#include "app/display/display_reach.h"

#include "app/display/probe_in_child.h"
#include "core/owned_descriptor.h"

#include <QByteArray>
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

bool unixSocketAccepts(const QByteArray& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    const OwnedDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    return socket.valid() && ::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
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
        askInChild([&path] { return unixSocketAccepts(path) ? 0 : 1; }, kDisplayAnswerLimit);
    if (!asked) {
        return {DisplayFault::Silent, {}};
    }
    return asked->code == 0 ? DisplayAnswer{} : DisplayAnswer{DisplayFault::NotReached, {}};
}

} // namespace tovrin::desktop
