#include "desktop/controller/session_log.h"

#include <QDir>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStandardPaths>

namespace tovrin::desktop {

namespace {

constexpr int kSuffixLength = 6;
// Launches started in the same second draw again on a clash; a folder that
// refuses every name is not worth more attempts.
constexpr int kNameAttempts = 100;

QString uniqueSuffix() {
    static constexpr QStringView kCharacters = u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < kSuffixLength; ++i) {
        suffix.append(kCharacters.at(QRandomGenerator::global()->bounded(static_cast<int>(kCharacters.size()))));
    }
    return suffix;
}

} // namespace

QString sessionLogFolder() {
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("logs"));
}

bool SessionLog::open(const QDateTime& startTime) {
    const QString logs = sessionLogFolder();
    if (logs.isEmpty()) {
        return false;
    }
    const QDir folder(logs);
    if (!QDir().mkpath(folder.path())) {
        return false;
    }
    const QString prefix = QStringLiteral("TOVRIN_") + startTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + u'_';
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        file_.setFileName(folder.filePath(prefix + uniqueSuffix() + QStringLiteral(".log")));
        // Created exclusively: an existing log of another launch is never
        // taken over. It names device serials and the user's files, so only
        // its owner may read it, from the moment it exists. Unbuffered: a
        // line the disk refuses (full, or past a file-size limit) is lost
        // alone, never written again in part before a later one.
        if (file_.open(QIODevice::ReadWrite | QIODevice::NewOnly | QIODevice::Unbuffered,
                       QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            return true;
        }
        if (!file_.exists()) {
            return false; // the folder refuses new files: another name will not help
        }
    }
    return false;
}

bool SessionLog::isOpen() const {
    return file_.isOpen();
}

QString SessionLog::fileName() const {
    return file_.isOpen() ? file_.fileName() : QString();
}

void SessionLog::write(const QJsonObject& line) {
    if (!file_.isOpen()) {
        return;
    }
    file_.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

QString sessionLogTime(const QDateTime& time) {
    return time.toLocalTime().toString(Qt::ISODateWithMs);
}

} // namespace tovrin::desktop
