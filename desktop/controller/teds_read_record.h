#pragma once

// How the controller describes one TEDS read: whether it is usable, the
// signature that tells one sensor memory from another, its status text, its
// session-log record and the notice of an applied nameplate.

#include "core/device_records.h"

#include <QJsonObject>
#include <QString>

#include <string>

namespace tovrin::desktop {

// The instrument answered and read an image.
bool isValidTedsRead(const vmt620::TedsReadResult& read);

// The TEDS serial number in decimal, ":" and the raw image in lower-case
// hexadecimal: equal signatures come from the same sensor memory.
std::string tedsSignature(const vmt620::TedsReadResult& read);

// The translated reason of a read's status code.
QString tedsStatusText(std::uint8_t status);

// "channel", "status", "serial", "templateId", "hasTemplate", "rawBytes".
QJsonObject tedsLogRecord(const std::string& channelId, const vmt620::TedsReadResult& read);

// A translated template with %1 serial, %2 sensitivity (mV/V, 4 decimals),
// %3 full scale (6 significant digits) and %4 the unit symbol, filled from
// the read's decoded record.
QString fillTedsNameplateNotice(const QString& pattern, const vmt620::TedsReadResult& read);

} // namespace tovrin::desktop
