#include "desktop/controller/recording_name_taken.h"

#include "core/translation.h"

#include <QDir>
#include <QFileInfo>

namespace tovrin::desktop {

bool recordingNameTaken(const QString& path) {
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

QString recordingNameTakenText(const QString& path) {
    const QFileInfo entry(path);
    // A folder ("dir/", ".") has no file name of its own to show: its whole
    // path says which one was meant.
    if (entry.isDir() && !entry.isSymLink()) {
        return desktop::tr("“%1”是一个文件夹。记录需要一个文件名，请在文件夹中给出文件名，或换一个名称。")
            .arg(QDir::toNativeSeparators(QDir::cleanPath(entry.absoluteFilePath())));
    }
    return desktop::tr("“%1”已存在。记录不会覆盖已有文件，请换一个文件名。").arg(entry.fileName());
}

} // namespace tovrin::desktop
