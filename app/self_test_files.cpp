/*
 * Writes the self-test output through QSaveFile, which fills a temporary file and puts it in the
 * target's place only on commit. JSON reports pass through writeWholeFile, while images are
 * encoded straight into a QSaveFile of their own.
 */
#include "app/self_test_files.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

namespace tovrin::desktop {

bool writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // A short write counts as a failure too, and cancelling leaves an earlier file at the path
    // untouched.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool writeJsonReport(const QString& path, const QJsonObject& report) {
    return writeWholeFile(path, QJsonDocument(report).toJson(QJsonDocument::Indented));
}

bool saveWidgetImage(QWidget& widget, const QString& path) {
    const QPixmap image = widget.grab();
    QSaveFile file(path);
    if (image.isNull() || !file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The suffix picks the encoder: shot.png is saved as png.
    const QByteArray format = QFileInfo(path).suffix().toLatin1();
    if (!image.save(&file, format.isEmpty() ? nullptr : format.constData())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace tovrin::desktop
