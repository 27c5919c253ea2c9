/*
 * Watched widgets' events reach eventFilter, which passes the geometry ones to schedule; there
 * pending_ lets a single zero-delay timer stand for the whole burst until callback_ runs.
 */
#include "desktop/window/layout_geometry_observer.h"

#include <QEvent>
#include <QTimer>

namespace tovrin::desktop {

LayoutGeometryObserver::LayoutGeometryObserver(QObject* parent, std::function<void()> callback)
    : QObject(parent), callback_(std::move(callback)) {}

LayoutGeometryObserver::~LayoutGeometryObserver() = default;

void LayoutGeometryObserver::watch(QObject* object) {
    if (object != nullptr) {
        object->installEventFilter(this);
    }
}

void LayoutGeometryObserver::schedule() {
    if (pending_) {
        return;
    }
    pending_ = true;
    // The observer is the context: a call queued before it is destroyed
    // never runs.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the callback, so that a change the callback itself makes to a watched
        // widget queues another call instead of being lost.
        pending_ = false;
        if (callback_) {
            callback_();
        }
    });
}

bool LayoutGeometryObserver::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::LayoutRequest:
        schedule();
        break;
    default:
        break;
    }
    // The base filter returns false, so the widget still receives its event.
    return QObject::eventFilter(watched, event);
}

} // namespace tovrin::desktop
