#pragma once

// The translucent rounded frame "statusDockPreview" that shows where the
// channel status dock will land while the user drags it. It is a child
// overlay of the main window, raised above the docks and the central
// widget, and lets every mouse event through: a separate translucent
// top-level window could not be placed by the client on every desktop.

#include <QFrame>

class QMainWindow;

namespace tovrin::desktop {

class StatusDockPreview : public QFrame {
    Q_OBJECT

public:
    // Hidden until a drag shows it.
    explicit StatusDockPreview(QMainWindow* window);
    ~StatusDockPreview() override;

    // The outline and fill of the current theme.
    static QColor outlineColour();
    static QColor fillColour();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tovrin::desktop
