#include "desktop/controller/recording_folder.h"

#include <QDir>
#include <QStandardPaths>

namespace tovrin::desktop {

// A fresh home often has no documents folder; a task or a recording that
// starts there should not be refused for a folder the user never chose.
QString defaultRecordingFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents)) {
        return documents;
    }
    return QDir::homePath();
}

} // namespace tovrin::desktop
