// The test's own look at an X server of its own: which top-level windows a
// program shows there, and closing one as a user closes it (the window
// manager's delete request).
#pragma once

#include <QString>

#include <optional>
#include <vector>

struct xcb_connection_t;

namespace testsupport {

class XWindowSearch {
public:
    explicit XWindowSearch(const QString& display);
    ~XWindowSearch();
    XWindowSearch(const XWindowSearch&) = delete;
    XWindowSearch& operator=(const XWindowSearch&) = delete;

    bool connected() const;
    // A shown top-level window whose title is the text (UTF-8); none when
    // none is.
    std::optional<quint32> shownWithTitle(const char* title);
    // Every shown top-level window with that title, in stacking order.
    std::vector<quint32> allShownWithTitle(const char* title);
    // Asks the window to close, as a click on its close button does.
    void askToClose(quint32 window);

private:
    xcb_connection_t* connection_ = nullptr;
    quint32 root_ = 0;
};

} // namespace testsupport
