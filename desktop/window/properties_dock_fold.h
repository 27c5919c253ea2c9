#pragma once

// On a window too narrow for both side docks and a page between them (a
// small screen, or a desktop that scales its text and controls up), the
// properties dock folds away, so that the pages keep a width their tabs,
// tables and forms read whole in; it comes back as soon as the window is
// wide enough again. A dock shown while the window is narrow (from the
// panels menu, the default layout, leaving focus mode) stays shown: the
// user asked for it. What the dock shows of a channel is also in the status
// table, and the panels menu brings the dock back at any time.

#include "desktop/window/window_sizes.h"

#include <QObject>

class QDockWidget;
class QMainWindow;

namespace tovrin::desktop {

class PropertiesDockFold : public QObject {
    Q_OBJECT

public:
    // The two side docks at their widths at start and the least page width
    // that reads whole beside them.
    static constexpr int kLeastWidthWithDock = kDevicesDockBuiltWidth + kPropertiesDockBuiltWidth + 480;

    PropertiesDockFold(QMainWindow* window, QDockWidget* dock);

    // The dock is the user's to hide and show from now on (focus mode).
    void leaveToUser() { folded_ = false; }
    // Gives the dock back before the layout is stored: a session on a
    // narrow window does not hide it from the next, wider one.
    void unfoldForStorage();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void followWidth(int width);
    void setDockShown(bool shown);

    QMainWindow* window_;
    QDockWidget* dock_;
    bool narrow_ = false;
    bool folded_ = false;
    bool changing_ = false; // the fold itself is hiding or showing the dock
};

} // namespace tovrin::desktop
