#pragma once

// Turns the move, resize, show, hide and layout-request events of the widgets
// it watches into one deferred call of a callback per turn of the event loop.
// Hand-placed widgets (handles, overlays, the spectrum beside its plots) are
// kept aligned through it, so a burst of geometry changes during a window
// resize or a dock drag costs one re-alignment.

#include <QObject>

#include <functional>

namespace tovrin::desktop {

class LayoutGeometryObserver : public QObject {
    Q_OBJECT

public:
    LayoutGeometryObserver(QObject* parent, std::function<void()> callback);
    ~LayoutGeometryObserver() override;

    // Installs the observer as event filter on object.
    void watch(QObject* object);

    // Queues the callback with a 0 ms single shot unless one is already
    // queued. Also the slot for signals that should re-align.
    void schedule();
    bool isPending() const { return pending_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> callback_;
    bool pending_ = false;
};

} // namespace tovrin::desktop
