// The window layout: saved when the window closes, restored at start.
#include "desktop/window/main_window.h"

#include "desktop/controller/settings_keys.h"
#include "desktop/window/plot_room_keeper.h"
#include "desktop/window/properties_dock_fold.h"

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
// The height the user dragged the status dock to; absent while it gives way.
constexpr QStringView kHeldStatusDockHeightKey = u"precisionLayout/heldStatusDockHeight";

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
        bool heightRead = false;
        const int held = settings.value(kHeldStatusDockHeightKey).toInt(&heightRead);
        if (heightRead && held > 0 && plotRoomKeeper_ != nullptr) {
            plotRoomKeeper_->holdStatusDockHeight(held);
        }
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
    propertiesDockFold_->unfoldForStorage();
    settings.setValue(kDockStateKey, saveState(kLayoutVersion));
    const bool fullWidth = corner(Qt::BottomLeftCorner) == Qt::BottomDockWidgetArea &&
                           corner(Qt::BottomRightCorner) == Qt::BottomDockWidgetArea;
    settings.setValue(kStatusPanelFullWidthKey, fullWidth);
    const int held = plotRoomKeeper_ != nullptr ? plotRoomKeeper_->heldStatusDockHeight() : 0;
    if (held > 0) {
        settings.setValue(kHeldStatusDockHeightKey, held);
    } else {
        settings.remove(kHeldStatusDockHeightKey);
    }
    QMainWindow::closeEvent(event);
}

} // namespace tovrin::desktop
