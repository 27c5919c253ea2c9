#pragma once

// "last-acquisition-stop.json" in the local data folder: what the last failed
// run looked like. Replaced whole through a save-file, so a record that
// cannot be written completely leaves the previous one.

#include <QJsonObject>
#include <QString>

namespace tovrin::desktop {

inline constexpr char kLastStopRecordName[] = "last-acquisition-stop.json";

// Writes the failed run's status (with its "reason") plus "time",
// "softwareVersion" and "device" as indented JSON; false when it was not
// written.
bool writeLastStopRecord(QJsonObject status, const QString& device);

} // namespace tovrin::desktop
