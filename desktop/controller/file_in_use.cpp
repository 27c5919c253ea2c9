#include "desktop/controller/file_in_use.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <optional>

namespace tovrin::desktop {

namespace {

struct FileIdentity {
    dev_t device;
    ino_t inode;
    bool operator==(const FileIdentity&) const = default;
};

// The file a path leads to, after every symbolic link: two paths name the
// same file exactly when these match, whatever hard links or ".." parts lie
// between them.
std::optional<FileIdentity> identityOf(const QString& path) {
    struct stat status {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{status.st_dev, status.st_ino};
}

} // namespace

bool isOneOfFiles(const QString& path, const QStringList& openFiles) {
    const std::optional<FileIdentity> target = identityOf(path);
    if (!target) {
        return false; // nothing there yet: no open file can be overwritten
    }
    return std::any_of(openFiles.begin(), openFiles.end(),
                       [&target](const QString& open) { return identityOf(open) == target; });
}

} // namespace tovrin::desktop
