#include "desktop/controller/session_log.h"

#include <QDir>
#include <QJsonDocument>
#include <QStandardPaths>

namespace tovrin::desktop {

bool SessionLog::open(const QDateTime& startTime) {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (base.isEmpty()) {
        return false;
    }
    const QString folder = QDir(base).filePath(QStringLiteral("logs"));
    if (!QDir().mkpath(folder)) {
        return false;
    }
    file_.setFileTemplate(QDir(folder).filePath(QStringLiteral("TOVRIN_") +
                                                startTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) +
                                                QStringLiteral("_XXXXXX.log")));
    if (!file_.open()) {
        return false;
    }
    file_.setAutoRemove(false);
    return true;
}

bool SessionLog::isOpen() const {
    return file_.isOpen();
}

QString SessionLog::fileName() const {
    return file_.fileName();
}

void SessionLog::write(const QJsonObject& line) {
    if (!file_.isOpen()) {
        return;
    }
    file_.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    file_.flush();
}

QString sessionLogTime(const QDateTime& time) {
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

} // namespace tovrin::desktop
