// The application-wide filter that follows a drag of the status dock's
// title bar, and the drop preview it drives. Work that depends on the
// docks' geometry runs from a 0 ms single shot after the event that caused
// it, and a burst of events coalesces into one such update.
#include "desktop/window/status_docking.h"

#include "desktop/window/status_dock_preview.h"
#include "desktop/window/status_docking_title.h"

#include <QApplication>
#include <QDockWidget>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QRubberBand>
#include <QTimer>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// The framework's dock rubber band: an internal name, so everything here
// also works when no widget bears it.
const QString& nativeRubberBandName() {
    static const QString name = QStringLiteral("qt_rubberband");
    return name;
}

// The grey band the framework shows while a dock is dragged over the window;
// found by the name and class it bears inside the window.
QRubberBand* nativeRubberBand(QObject* object, const QMainWindow& window) {
    if (object->objectName() != nativeRubberBandName()) {
        return nullptr;
    }
    auto* band = qobject_cast<QRubberBand*>(object);
    return band != nullptr && window.isAncestorOf(band) ? band : nullptr;
}

// How far from the native band the cursor may be while the preview follows it.
constexpr int kNativeBandReach = 24;

} // namespace

bool StatusDocking::eventFilter(QObject* watched, QEvent* event) {
    // Every event of the application passes here: the type decides first,
    // before any cast or lookup.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        rubberBandChanged(watched, event->type());
        return false;
    case QEvent::MouseMove:
        mouseMoved(*static_cast<QMouseEvent*>(event), true);
        return false;
    case QEvent::NonClientAreaMouseMove:
        mouseMoved(*static_cast<QMouseEvent*>(event), false);
        return false;
    case QEvent::MouseButtonPress:
        return titleBarPressed(watched, *static_cast<QMouseEvent*>(event), false);
    case QEvent::MouseButtonDblClick:
        return titleBarPressed(watched, *static_cast<QMouseEvent*>(event), true);
    case QEvent::MouseButtonRelease:
        mouseReleased(*static_cast<QMouseEvent*>(event));
        return false;
    case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            reset();
        }
        return false;
    case QEvent::ApplicationDeactivate:
        reset();
        return false;
    case QEvent::ApplicationStateChange:
        if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive) {
            reset();
        }
        return false;
    default:
        return false;
    }
}

void StatusDocking::rubberBandChanged(QObject* watched, QEvent::Type type) {
    if (watched == window_ || watched == window_->centralWidget()) {
        if ((type == QEvent::Move || type == QEvent::Resize) && (dragging_ || nativeDrag_)) {
            scheduleUpdate();
        }
        return;
    }
    QRubberBand* band = nativeRubberBand(watched, *window_);
    if (band == nullptr) {
        return;
    }
    if (type == QEvent::Show) {
        // The preview replaces it: the band stays, unseen.
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(band->graphicsEffect());
        if (effect == nullptr) {
            effect = new QGraphicsOpacityEffect(band);
            band->setGraphicsEffect(effect);
        }
        effect->setOpacity(0.0);
        nativeDrag_ = true;
    }
    scheduleUpdate();
}

void StatusDocking::mouseMoved(const QMouseEvent& event, bool clientArea) {
    const bool leftHeld = event.buttons().testFlag(Qt::LeftButton);
    if (leftHeld) {
        lastGlobalPos_ = event.globalPosition().toPoint();
        if (nativeDrag_) {
            scheduleUpdate();
        }
    }
    if (!clientArea || !pressed_) {
        return;
    }
    if (!leftHeld) {
        reset(); // the release went elsewhere
        return;
    }
    if (!dragging_ && (lastGlobalPos_ - pressGlobalPos_).manhattanLength() >= QApplication::startDragDistance()) {
        dragging_ = true;
    }
    if (dragging_) {
        scheduleUpdate();
    }
}

bool StatusDocking::titleBarPressed(QObject* watched, const QMouseEvent& event, bool doubleClick) {
    if (event.button() != Qt::LeftButton) {
        return false;
    }
    for (const DockTitleEntry& entry : entries_) {
        if (watched != entry.dock && watched != entry.titleBar) {
            continue;
        }
        const QPoint inTitle = entry.titleBar->mapFromGlobal(event.globalPosition().toPoint());
        if (!entry.titleBar->rect().contains(inTitle)) {
            return false;
        }
        if (locked_) {
            return true; // a locked layout neither moves nor floats a dock
        }
        pressedDock_ = entry.dock;
        if (entry.dock == statusDock_ && !doubleClick && !pressed_) {
            captureDockGeometry();
            pressGlobalPos_ = event.globalPosition().toPoint();
            lastGlobalPos_ = pressGlobalPos_;
            pressed_ = true;
        }
        return false;
    }
    return false;
}

void StatusDocking::mouseReleased(const QMouseEvent& event) {
    if (event.button() != Qt::LeftButton) {
        return;
    }
    pressedDock_ = nullptr;
    if (!pressed_) {
        reset();
        return;
    }
    const StatusDockPlacementCode code =
        dragging_ ? placementAt(event.globalPosition().toPoint()) : StatusDockPlacementCode::None;
    reset();
    if (code == StatusDockPlacementCode::None) {
        return;
    }
    // Applied once the framework has finished with the release (and its own
    // drop of the dock); a lock in between cancels it.
    QTimer::singleShot(0, this, [this, placement = placementFor(code)] {
        if (!locked_ && apply_) {
            apply_(placement);
        }
    });
}

void StatusDocking::reset() {
    nativeDrag_ = false;
    pressed_ = false;
    dragging_ = false;
    hidePreview();
}

void StatusDocking::scheduleUpdate() {
    if (updatePending_) {
        return;
    }
    updatePending_ = true;
    QTimer::singleShot(0, this, [this] { updatePreview(); });
}

QRubberBand* StatusDocking::visibleNativeRubberBand() const {
    const QList<QRubberBand*> bands = window_->findChildren<QRubberBand*>(nativeRubberBandName());
    const auto shown = std::find_if(bands.begin(), bands.end(), [](const QRubberBand* band) { return band->isVisible(); });
    return shown != bands.end() ? *shown : nullptr;
}

void StatusDocking::updatePreview() {
    updatePending_ = false;
    ++previewUpdates_;
    StatusDockPlacementCode code = StatusDockPlacementCode::None;
    if (pressed_) {
        if (locked_) {
            return;
        }
        if (dragging_) {
            code = placementAt(lastGlobalPos_);
        }
    } else if (!nativeDrag_ || locked_) {
        return;
    }

    QRubberBand* band = visibleNativeRubberBand();
    nativeDrag_ = band != nullptr;
    if (code != StatusDockPlacementCode::None) {
        showPreview(placementFor(code).targetRect);
    } else if (band != nullptr) {
        const QRect bandRect(band->mapTo(window_, QPoint(0, 0)), band->size());
        const QPoint cursor = window_->mapFromGlobal(lastGlobalPos_);
        const QMargins reach(kNativeBandReach, kNativeBandReach, kNativeBandReach, kNativeBandReach);
        if (bandRect.marginsAdded(reach).contains(cursor)) {
            showPreview(bandRect);
        } else {
            hidePreview();
        }
    } else {
        hidePreview();
    }
    if (preview_ != nullptr && preview_->isVisible()) {
        preview_->raise();
    }
}

void StatusDocking::showPreview(const QRect& target) {
    if (preview_ == nullptr) {
        return;
    }
    // The preview lives in the window, so window coordinates serve where a
    // separate overlay window would need global ones.
    const QRect inset = target.adjusted(4, 4, -4, -4);
    if (preview_->isVisible() && previewAnimation_->endValue().toRect() == inset) {
        return;
    }
    previewAnimation_->stop();
    const QRect start = preview_->isVisible() ? preview_->geometry() : inset.translated(0, kPreviewDrop);
    preview_->setGeometry(start);
    preview_->show();
    preview_->raise();
    previewAnimation_->setStartValue(start);
    previewAnimation_->setEndValue(inset);
    previewAnimation_->start();
}

void StatusDocking::hidePreview() {
    if (previewAnimation_ != nullptr) {
        previewAnimation_->stop();
    }
    if (preview_ != nullptr) {
        preview_->hide();
    }
}

QRect StatusDocking::previewTarget() const {
    return previewAnimation_->endValue().toRect();
}

} // namespace tovrin::desktop
