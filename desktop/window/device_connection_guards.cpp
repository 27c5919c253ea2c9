/*
 * Two scope objects for a connection attempt: one listens for controller messages, the other
 * brackets the attempt on the toolbar.
 */
#include "desktop/window/device_connection_guards.h"

#include "desktop/controller/controller.h"
#include "desktop/window/window_toolbar.h"

namespace tovrin::desktop {

ControllerMessageCollector::ControllerMessageCollector(Controller& controller)
    : connection_(QObject::connect(&controller, &Controller::message, [this](const QString& text) { collect(text); })) {}

ControllerMessageCollector::~ControllerMessageCollector() {
    // The slot captures this and has no receiver object to end the connection, so it must be cut
    // here.
    QObject::disconnect(connection_);
}

void ControllerMessageCollector::collect(const QString& text) {
    // A blank text leaves the earlier reason in place.
    if (!text.trimmed().isEmpty()) {
        last_ = text;
    }
}

QString ControllerMessageCollector::messageOr(const QString& fallback) const {
    return last_.value_or(fallback);
}

ConnectionBusyScope::ConnectionBusyScope(WindowToolbar& toolbar) : toolbar_(toolbar) {
    toolbar_.beginConnectionAttempt();
}

ConnectionBusyScope::~ConnectionBusyScope() {
    toolbar_.endConnectionAttempt();
}

} // namespace tovrin::desktop
