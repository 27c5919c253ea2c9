#include "desktop/window/recording_file_dialogs.h"

#include "core/translation.h"
#include "desktop/panels/compact_file_dialog_layout.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QUuid>

namespace tovrin::desktop {

namespace {

constexpr int kUuidDigits = 6;

std::unique_ptr<QFileDialog> makeRecordingDialog(QWidget* parent, const QString& title, const QString& start,
                                                 const char* objectName) {
    auto dialog = std::make_unique<QFileDialog>(parent, title, start, desktop::tr("TOVRIN 记录 (*.tov)"));
    dialog->setObjectName(QLatin1String(objectName));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    return dialog;
}

} // namespace

QString defaultRecordingName(const QDateTime& localTime) {
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(kUuidDigits);
    return QStringLiteral("TOVRIN_") + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QLatin1Char('_') +
           unique + QStringLiteral(".tov");
}

QString recordingDialogFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir(documents).exists()) {
        return documents;
    }
    return QDir::homePath();
}

std::unique_ptr<QFileDialog> makeSaveRecordingDialog(QWidget* parent, const QString& path) {
    auto dialog = makeRecordingDialog(parent, desktop::tr("保存记录"), path, "saveRecordingDialog");
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("tov"));
    compactFileDialogLayout(dialog.get());
    return dialog;
}

std::unique_ptr<QFileDialog> makeOpenRecordingDialog(QWidget* parent, const QString& folder) {
    auto dialog = makeRecordingDialog(parent, desktop::tr("打开记录"), folder, "openRecordingDialog");
    dialog->setFileMode(QFileDialog::ExistingFile);
    compactFileDialogLayout(dialog.get());
    return dialog;
}

} // namespace tovrin::desktop
