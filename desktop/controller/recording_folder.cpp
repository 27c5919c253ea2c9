#include "desktop/controller/recording_folder.h"

#include "core/translation.h"

#include <QChar>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tovrin::desktop {

// A fresh home often has no documents folder; a task or a recording that
// starts there should not be refused for a folder the user never chose.
QString defaultRecordingFolder(QString* whyHome) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const bool nameKept = !documents.contains(QChar::ReplacementCharacter) &&
                          QFile::decodeName(QFile::encodeName(documents)) == documents;
    if (whyHome != nullptr) {
        *whyHome =
            nameKept ? QString() : tr("文档文件夹的名称不是 UTF-8 编码，无法按原样使用；从主文件夹开始。");
    }
    return !documents.isEmpty() && nameKept && QDir().mkpath(documents) ? documents : QDir::homePath();
}

} // namespace tovrin::desktop
