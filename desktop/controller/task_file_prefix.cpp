/*
 * Joins the start time, taken as given, with the first 12 digits of the UUID's form without
 * dashes.
 */
#include "desktop/controller/task_file_prefix.h"

namespace tovrin::desktop {

QString taskFilePrefix(const QDateTime& localStart, const QUuid& uuid) {
    const QString digits = uuid.toString(QUuid::Id128).toLower().left(12);
    return QStringLiteral("TOVRIN_") + localStart.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QLatin1Char('_') +
           digits;
}

} // namespace tovrin::desktop
