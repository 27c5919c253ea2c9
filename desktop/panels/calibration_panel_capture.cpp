// Capturing a point: the start of a capture and the Enter key that starts it.

#include "desktop/panels/calibration_panel.h"

#include <QEvent>

namespace tovrin::desktop {

bool isTextInputWidget(const QObject*) {
    return false;
}

void CalibrationPanel::startPointCapture(bool) {}

// Installed on the application: it sees every event of the process, so
// anything but a key press goes on at once.
bool CalibrationPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace tovrin::desktop
