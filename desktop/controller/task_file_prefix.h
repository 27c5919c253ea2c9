#pragma once

// The file-name prefix of one start of an acquisition task: "TOVRIN_", the
// local start time as "yyyyMMdd_HHmmss", "_" and 12 lower-case hexadecimal
// digits of a random UUID, 35 characters the task recorder accepts in a prefix.

#include <QDateTime>
#include <QString>
#include <QUuid>

namespace tovrin::desktop {

QString taskFilePrefix(const QDateTime& localStart, const QUuid& uuid);

} // namespace tovrin::desktop
