#include "desktop/window/properties_dock_fold.h"

#include <QDockWidget>
#include <QEvent>
#include <QMainWindow>
#include <QResizeEvent>

namespace tovrin::desktop {

PropertiesDockFold::PropertiesDockFold(QMainWindow* window, QDockWidget* dock)
    : QObject(window), window_(window), dock_(dock) {
    window_->installEventFilter(this);
    dock_->installEventFilter(this);
}

void PropertiesDockFold::unfoldForStorage() {
    if (folded_) {
        setDockShown(true);
        folded_ = false;
    }
}

bool PropertiesDockFold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Resize) {
        followWidth(static_cast<QResizeEvent*>(event)->size().width());
    } else if (watched == dock_ && event->type() == QEvent::Show && folded_ && !changing_) {
        // Shown by the user or a layout command: no longer the fold's to give back.
        folded_ = false;
    }
    return QObject::eventFilter(watched, event);
}

void PropertiesDockFold::followWidth(int width) {
    const bool narrow = width < kLeastWidthWithDock;
    if (narrow == narrow_) {
        return;
    }
    narrow_ = narrow;
    if (narrow) {
        // A floating dock takes no width of the window; a hidden one is the user's choice.
        if (!dock_->isHidden() && !dock_->isFloating()) {
            setDockShown(false);
            folded_ = true;
        }
    } else if (folded_) {
        setDockShown(true);
        folded_ = false;
    }
}

void PropertiesDockFold::setDockShown(bool shown) {
    changing_ = true;
    dock_->setVisible(shown);
    changing_ = false;
}

} // namespace tovrin::desktop
