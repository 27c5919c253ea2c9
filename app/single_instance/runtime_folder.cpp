#include "app/single_instance/runtime_folder.h"

#include <QByteArray>
#include <QDir>
#include <QStandardPaths>
#include <QString>

#include <cerrno>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tovrin::desktop {

namespace {

constexpr mode_t kPrivateFolder = S_IRWXU;

// A folder of this user that nobody else may enter.
bool isPrivateFolderOfUser(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
           (info.st_mode & 0777) == kPrivateFolder;
}

QByteArray userName() {
    const passwd* entry = ::getpwuid(::geteuid());
    return entry != nullptr ? QByteArray(entry->pw_name) : QByteArray::number(::geteuid());
}

// The fallback is made, or taken over when it is already the user's own.
bool makePrivateFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), kPrivateFolder) != 0 && errno != EEXIST) {
        return false;
    }
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    return (info.st_mode & 0777) == kPrivateFolder || ::chmod(path.constData(), kPrivateFolder) == 0;
}

} // namespace

void settleRuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        return;
    }
    const QByteArray session = "/run/user/" + QByteArray::number(::geteuid());
    if (isPrivateFolderOfUser(session)) {
        qputenv("XDG_RUNTIME_DIR", session);
        return;
    }
    const QByteArray fallback = QDir::tempPath().toLocal8Bit() + "/runtime-" + userName();
    if (makePrivateFolder(fallback)) {
        qputenv("XDG_RUNTIME_DIR", fallback);
    }
}

QString runtimeFilePath(const QString& name) {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation)).filePath(name);
}

} // namespace tovrin::desktop
