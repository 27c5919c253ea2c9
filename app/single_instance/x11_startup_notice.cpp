/*
 * Tells an X11 desktop that a launch has been answered by an existing window. The startup id is
 * first stored as a property of the window, then a removal message carrying the same id goes to
 * the root window of its screen. The atom and root look-ups each wait for the X server's reply,
 * while the property and the message are only queued until the final flush.
 */
#include "app/single_instance/x11_startup_notice.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace tovrin::desktop {

namespace {

// Creates the atom when the server does not know it yet; XCB_ATOM_NONE when no reply comes. The
// reply is malloc'ed by xcb, so it is freed here.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    xcb_query_tree_reply_t* reply =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    const xcb_window_t root = reply != nullptr ? reply->root : xcb_window_t{XCB_WINDOW_NONE};
    std::free(reply);
    return root;
}

// The startup-notification message, quoted as its protocol quotes a value.
QByteArray removeMessage(const QByteArray& startupId) {
    QByteArray quoted = startupId;
    // Backslashes go first: the other way round, the one put before a quote would itself be
    // doubled and no longer escape it.
    quoted.replace('\\', "\\\\").replace('"', "\\\"");
    return "remove: ID=\"" + quoted + '"';
}

// The protocol sends a message to the root window in pieces of 20 bytes,
// the first under _NET_STARTUP_INFO_BEGIN, the terminating NUL included.
void sendToRoot(xcb_connection_t* connection, xcb_window_t root, const QByteArray& message) {
    const xcb_atom_t begin = atomNamed(connection, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atomNamed(connection, "_NET_STARTUP_INFO");
    const QByteArray bytes = message + '\0';
    // A message of 45 bytes makes 46 with its NUL and goes out as 20, 20 and 6; the zeroed event
    // pads the last piece.
    for (qsizetype sent = 0; sent < bytes.size(); sent += 20) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = root;
        event.type = sent == 0 ? begin : more;
        std::memcpy(event.data.data8, bytes.constData() + sent, std::min<qsizetype>(20, bytes.size() - sent));
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_PROPERTY_CHANGE,
                       reinterpret_cast<const char*>(&event));
    }
}

} // namespace

void announceStartupOnX11(QWidget& window, const QByteArray& startupId) {
    const auto* x11 =
        qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || startupId.isEmpty()) {
        return;
    }
    xcb_connection_t* connection = x11->connection();
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, atomNamed(connection, "_NET_STARTUP_ID"),
                        atomNamed(connection, "UTF8_STRING"), 8, static_cast<std::uint32_t>(startupId.size()),
                        startupId.constData());
    if (const xcb_window_t root = rootOf(connection, id); root != XCB_WINDOW_NONE) {
        sendToRoot(connection, root, removeMessage(startupId));
    }
    // Without this the queued requests could sit in xcb's buffer until something else flushes it.
    xcb_flush(connection);
}

} // namespace tovrin::desktop
