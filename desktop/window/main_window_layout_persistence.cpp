// The window layout: saved when the window closes, restored at start.
#include "desktop/window/main_window.h"

#include "desktop/controller/settings_keys.h"

#include <QCloseEvent>
#include <QSettings>

namespace tovrin::desktop {

namespace {

// A stored layout of another version is not restored.
constexpr int kLayoutVersion = 1;

constexpr QStringView kLayoutVersionKey = u"precisionLayout/layoutVersion";
constexpr QStringView kGeometryKey = u"precisionLayout/geometry";
constexpr QStringView kDockStateKey = u"precisionLayout/dockState";
constexpr QStringView kStatusPanelFullWidthKey = u"precisionLayout/statusPanelFullWidth";

} // namespace

// Only a layout stored by this layout version is restored; anything else,
// missing or unreadable keeps the default geometry and docks, silently.
void MainWindow::restoreLayout() {
    const QSettings settings = applicationSettings();
    bool versionRead = false;
    const int version = settings.value(kLayoutVersionKey).toInt(&versionRead);
    if (versionRead && version == kLayoutVersion) {
        restoreGeometry(settings.value(kGeometryKey).toByteArray());
        restoreState(settings.value(kDockStateKey).toByteArray(), kLayoutVersion);
    }
    const bool fullWidth = settings.value(kStatusPanelFullWidthKey, false).toBool();
    setCorner(Qt::BottomLeftCorner, fullWidth ? Qt::BottomDockWidgetArea : Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, fullWidth ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea);
}

// Closing ends the program and the acquisition without asking (every
// acquisition task when one runs); a recording in progress is finished as a
// complete file before the program ends. Then the layout is stored.
void MainWindow::closeEvent(QCloseEvent* event) {
    controller_->beginEnding();
    controller_->stopAcquisition();
    QSettings settings = applicationSettings();
    settings.setValue(kLayoutVersionKey, kLayoutVersion);
    settings.setValue(kGeometryKey, saveGeometry());
    settings.setValue(kDockStateKey, saveState(kLayoutVersion));
    const bool fullWidth = corner(Qt::BottomLeftCorner) == Qt::BottomDockWidgetArea &&
                           corner(Qt::BottomRightCorner) == Qt::BottomDockWidgetArea;
    settings.setValue(kStatusPanelFullWidthKey, fullWidth);
    QMainWindow::closeEvent(event);
}

} // namespace tovrin::desktop
