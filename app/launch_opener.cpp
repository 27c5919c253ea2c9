#include "app/launch_opener.h"

#include "core/translation.h"
#include "desktop/window/main_window.h"

#include <QFileInfo>
#include <QMessageBox>

namespace tovrin::desktop {

bool openRecordingAtLaunch(MainWindow& window, const QString& path, bool quiet) {
    const QFileInfo file(path);
    if (file.suffix().compare(u"tov", Qt::CaseInsensitive) == 0 && window.openRecordingFile(file.absoluteFilePath())) {
        window.raise();
        window.activateWindow();
        return true;
    }
    if (!quiet) {
        QMessageBox box(QMessageBox::Critical, tr("无法打开记录"),
                        tr("无法读取此 .tov 记录，请检查文件路径及文件内容。\n") + path, QMessageBox::Ok, &window);
        box.setObjectName(QStringLiteral("recordingOpenError"));
        box.exec();
    }
    return false;
}

} // namespace tovrin::desktop
