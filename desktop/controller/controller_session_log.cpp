/*
 * Completes an event's JSON fields and hands them to the session log, dropping the event while no
 * log is open. The device label is worked out at the moment of the call, so callers log before
 * they change the device state.
 */
#include "desktop/controller/controller.h"

#include "core/translation.h"

#include <QDateTime>

namespace tovrin::desktop {

QString Controller::sessionDeviceLabel() const {
    if (realDevices_) {
        return deviceDescription_;
    }
    return multiDevice_ ? desktop::tr("模拟多设备") : desktop::tr("模拟单设备");
}

void Controller::logSessionEvent(const char* event, QJsonObject fields) {
    if (!sessionLog_.isOpen()) {
        return;
    }
    // These three always describe the line itself, whatever the event carried.
    fields.insert(QStringLiteral("time"), sessionLogTime(QDateTime::currentDateTime()));
    fields.insert(QStringLiteral("event"), QString::fromLatin1(event));
    fields.insert(QStringLiteral("device"), sessionDeviceLabel());
    sessionLog_.write(fields);
}

} // namespace tovrin::desktop
