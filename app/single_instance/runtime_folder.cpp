#include "app/single_instance/runtime_folder.h"

#include "core/translation.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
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

// The folder named is the user's private one, or is made so where nothing
// was yet.
bool isOrBecomesPrivateFolder(const QByteArray& path) {
    return ::mkdir(path.constData(), kPrivateFolder) == 0 || (errno == EEXIST && isPrivateFolderOfUser(path));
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

// The framework's own fallback, so that a launch and a framework look-up
// meet in the same folder.
QByteArray fallbackFolder() {
    return QFile::encodeName(QDir::tempPath()) + "/runtime-" + userName();
}

} // namespace

QString settleRuntimeFolder() {
    const QByteArray named = qgetenv("XDG_RUNTIME_DIR");
    if (!named.isEmpty()) {
        if (isOrBecomesPrivateFolder(named)) {
            return {};
        }
        const QByteArray fallback = fallbackFolder();
        if (!makePrivateFolder(fallback)) {
            return tr("运行时文件夹 %1（XDG_RUNTIME_DIR）不是本用户的私有文件夹，%2 也无法使用："
                      "本次启动不与本用户的其他启动协调。")
                .arg(QFile::decodeName(named), QFile::decodeName(fallback));
        }
        // A compositor named relative to the folder is still found there.
        if (const QByteArray wayland = qgetenv("WAYLAND_DISPLAY"); !wayland.isEmpty() && !wayland.startsWith('/')) {
            qputenv("WAYLAND_DISPLAY", named + '/' + wayland);
        }
        qputenv("XDG_RUNTIME_DIR", fallback);
        return tr("运行时文件夹 %1（XDG_RUNTIME_DIR）不是本用户的私有文件夹，改用 %2。")
            .arg(QFile::decodeName(named), QFile::decodeName(fallback));
    }
    const QByteArray session = "/run/user/" + QByteArray::number(::geteuid());
    if (isPrivateFolderOfUser(session)) {
        qputenv("XDG_RUNTIME_DIR", session);
        return {};
    }
    if (const QByteArray fallback = fallbackFolder(); makePrivateFolder(fallback)) {
        qputenv("XDG_RUNTIME_DIR", fallback);
    }
    return {};
}

QString runtimeFolder() {
    const QByteArray named = qgetenv("XDG_RUNTIME_DIR");
    if (!named.isEmpty() && isOrBecomesPrivateFolder(named)) {
        return QFile::decodeName(named);
    }
    const QByteArray fallback = fallbackFolder();
    return makePrivateFolder(fallback) ? QFile::decodeName(fallback) : QString();
}

QString runtimeFilePath(const QString& name) {
    const QString folder = runtimeFolder();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + name;
}

} // namespace tovrin::desktop
