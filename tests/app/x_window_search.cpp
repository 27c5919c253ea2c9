/*
 * Finds windows on an X display by exact title and asks one to close, over a single xcb connection
 * held for the object's lifetime. The constructor stores the first screen's root window, and each
 * search starts there with blocking round trips to the server. The window ids a search returns are
 * what askToClose takes.
 */
#include "x_window_search.h"

#include <QByteArray>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <xcb/xcb.h>

namespace testsupport {

namespace {

// A reply of the X client library, freed with free().
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

// Creates the atom when the server does not know it yet; a failed request gives XCB_ATOM_NONE.
xcb_atom_t atomNamed(xcb_connection_t* connection, const char* name) {
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

} // namespace

XWindowSearch::XWindowSearch(const QString& display) {
    // xcb_connect returns an object even on failure, so the destructor disconnects in either case;
    // root_ then stays 0, which connected() reads as no connection.
    connection_ = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    if (xcb_connection_has_error(connection_) == 0) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
}

XWindowSearch::~XWindowSearch() {
    xcb_disconnect(connection_);
}

bool XWindowSearch::connected() const {
    return root_ != 0;
}

// With several matches this is the lowest in the stack, since the server lists children from
// bottom to top.
std::optional<quint32> XWindowSearch::shownWithTitle(const char* title) {
    const std::vector<quint32> shown = allShownWithTitle(title);
    return shown.empty() ? std::nullopt : std::optional<quint32>(shown.front());
}

std::vector<quint32> XWindowSearch::allShownWithTitle(const char* title) {
    std::vector<quint32> shown;
    if (!connected()) {
        return shown;
    }
    const auto tree = owned(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) {
        return shown;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int index = 0; index < xcb_query_tree_children_length(tree.get()); ++index) {
        const xcb_window_t window = children[index];
        const auto attributes = owned(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), nullptr));
        // No reply comes when the window vanished after the tree was read; it is passed over like
        // an unmapped one.
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
            continue;
        }
        // The title as text of any script, else as the older Latin-1 name.
        for (const xcb_atom_t property : {atomNamed(connection_, "_NET_WM_NAME"), xcb_atom_t{XCB_ATOM_WM_NAME}}) {
            // The length counts 32-bit units, so at most 1024 bytes are read and a longer title is
            // compared by its start alone.
            const auto name = owned(xcb_get_property_reply(
                connection_, xcb_get_property(connection_, 0, window, property, XCB_ATOM_ANY, 0, 256), nullptr));
            if (name && QByteArray(static_cast<const char*>(xcb_get_property_value(name.get())),
                                   xcb_get_property_value_length(name.get())) == title) {
                shown.push_back(window);
                // A window whose two names both match is listed once.
                break;
            }
        }
    }
    return shown;
}

void XWindowSearch::askToClose(quint32 window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atomNamed(connection_, "WM_PROTOCOLS");
    event.data.data32[0] = atomNamed(connection_, "WM_DELETE_WINDOW");
    event.data.data32[1] = XCB_CURRENT_TIME;
    // An empty event mask delivers the event to the client that created the window.
    xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

} // namespace testsupport
