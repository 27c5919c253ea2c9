#include "desktop/controller/recording_name_taken.h"

#include "core/translation.h"

#include <QFileInfo>

namespace tovrin::desktop {

bool recordingNameTaken(const QString& path) {
    const QFileInfo entry(path);
    return entry.exists() || entry.isSymLink();
}

QString recordingNameTakenText(const QString& path) {
    return desktop::tr("“%1”已存在。记录不会覆盖已有文件，请换一个文件名。").arg(QFileInfo(path).fileName());
}

} // namespace tovrin::desktop
