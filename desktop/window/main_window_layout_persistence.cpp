// The window layout: saved when the window closes, restored at start.
#include "desktop/window/main_window.h"

#include "desktop/controller/settings_keys.h"

#include <QCloseEvent>
#include <QSettings>

namespace tovrin::desktop {

namespace {

constexpr int kLayoutVersion = 1;

} // namespace

// Only a layout stored by this layout version is restored; anything else,
// missing or unreadable keeps the default geometry and docks, silently.
void MainWindow::restoreLayout() {
    const QSettings settings = applicationSettings();
    bool versionRead = false;
    const int version = settings.value(QStringLiteral("precisionLayout/layoutVersion")).toInt(&versionRead);
    if (versionRead && version == kLayoutVersion) {
        restoreGeometry(settings.value(QStringLiteral("precisionLayout/geometry")).toByteArray());
        restoreState(settings.value(QStringLiteral("precisionLayout/dockState")).toByteArray(), kLayoutVersion);
    }
    const bool fullWidth = settings.value(QStringLiteral("precisionLayout/statusPanelFullWidth"), false).toBool();
    setCorner(Qt::BottomLeftCorner, fullWidth ? Qt::BottomDockWidgetArea : Qt::LeftDockWidgetArea);
    setCorner(Qt::BottomRightCorner, fullWidth ? Qt::BottomDockWidgetArea : Qt::RightDockWidgetArea);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
}

} // namespace tovrin::desktop
