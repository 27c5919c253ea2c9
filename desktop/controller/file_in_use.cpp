#include "desktop/controller/file_in_use.h"

#include <QFileInfo>

#include <algorithm>

namespace tovrin::desktop {

bool isOneOfFiles(const QString& path, const QStringList& openFiles) {
    const QString target = QFileInfo(path).canonicalFilePath();
    if (target.isEmpty()) {
        return false; // nothing there yet: no open file can be overwritten
    }
    return std::any_of(openFiles.begin(), openFiles.end(), [&target](const QString& open) {
        return !open.isEmpty() && QFileInfo(open).canonicalFilePath() == target;
    });
}

} // namespace tovrin::desktop
