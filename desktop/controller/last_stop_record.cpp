/*
 * Stamps a run's status with time, software version and device and saves it as JSON, reporting
 * failures through the return value.
 */
#include "desktop/controller/last_stop_record.h"

#include "core/software_version.h"
#include "desktop/controller/session_log.h"

#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

namespace tovrin::desktop {

bool writeLastStopRecord(QJsonObject status, const QString& device) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty() || !QDir().mkpath(base)) {
        return false;
    }
    // insert replaces an existing key, so these three fields win over equally named ones in the
    // status.
    status.insert(QStringLiteral("time"), sessionLogTime(QDateTime::currentDateTime()));
    status.insert(QStringLiteral("softwareVersion"), QString::fromLatin1(softwareVersion));
    status.insert(QStringLiteral("device"), device);
    const QByteArray text = QJsonDocument(status).toJson(QJsonDocument::Indented);
    QSaveFile file(QDir(base).filePath(QString::fromLatin1(kLastStopRecordName)));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // A short write counts as a failure; cancelling discards the temporary file.
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    // Only the commit puts the new text in the old record's place.
    return file.commit();
}

} // namespace tovrin::desktop
