/*
 * Writes the self-tests' files through QSaveFile and reports each as a FileWrite, whose failure
 * text stays empty once commit has put the file in place. The notWritten overloads build that text
 * from the path and either the file's own error or a given reason, for steps whose failure the
 * file does not know.
 */
#include "app/self_tests/self_test_files.h"

#include "core/translation.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QSaveFile>
#include <QWidget>

namespace tovrin::desktop {

namespace {

FileWrite notWritten(const QString& path, const QString& reason) {
    // Both values are filled in by one call, so a path that itself contains %2 is kept as it is.
    return FileWrite{tr("%1：%2").arg(path, reason)};
}

FileWrite notWritten(const QString& path, const QSaveFile& file) {
    return notWritten(path, file.errorString());
}

} // namespace

FileWrite writeWholeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return notWritten(path, file);
    }
    if (file.write(bytes) != bytes.size()) {
        // The error text is taken before cancelWriting, which can replace it with an error of its
        // own.
        const FileWrite failure = notWritten(path, file);
        file.cancelWriting();
        return failure;
    }
    if (!file.commit()) {
        return notWritten(path, file);
    }
    return {};
}

FileWrite writeJsonReport(const QString& path, const QJsonObject& report) {
    return writeWholeFile(path, QJsonDocument(report).toJson(QJsonDocument::Indented));
}

FileWrite saveWidgetImage(QWidget& widget, const QString& path) {
    const QPixmap image = widget.grab();
    // Checked before the QSaveFile exists, so a window that could not be rendered touches nothing
    // on disk.
    if (image.isNull()) {
        return notWritten(path, tr("窗口未能绘制成图像"));
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return notWritten(path, file);
    }
    const QByteArray format = QFileInfo(path).suffix().toLatin1();
    if (!image.save(&file, format.isEmpty() ? nullptr : format.constData())) {
        file.cancelWriting();
        // An encoder failure need not leave an error on the file, so the reason is given here.
        return notWritten(path, tr("图像未能按文件后缀的格式编码"));
    }
    if (!file.commit()) {
        return notWritten(path, file);
    }
    return {};
}

QString writtenFiles(const QStringList& paths) {
    return paths.join(tr("，"));
}

} // namespace tovrin::desktop
