/*
 * Stores the text of each message signal over the one before.
 */
#include "app/launch/controller_message_watch.h"

#include "desktop/controller/controller.h"

namespace tovrin::desktop {

ControllerMessageWatch::ControllerMessageWatch(Controller& controller)
    : connection_(QObject::connect(&controller, &Controller::message,
                                   [this](const QString& text) { latest_ = text; })) {}

ControllerMessageWatch::~ControllerMessageWatch() {
    // The lambda holds this, so a controller that outlives the watch must no longer call it.
    QObject::disconnect(connection_);
}

} // namespace tovrin::desktop
