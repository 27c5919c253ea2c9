#include "desktop/window/recording_file_dialogs.h"

#include "core/translation.h"
#include "desktop/controller/recording_folder.h"
#include "desktop/controller/recording_name_taken.h"
#include "desktop/panels/compact_file_dialog_layout.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUuid>

namespace tovrin::desktop {

namespace {

constexpr int kUuidDigits = 6;

QString recordingFilter() {
    return desktop::tr("TOVRIN 记录 (*.tov)");
}

void nameRecordingDialog(QFileDialog& dialog, const char* objectName) {
    dialog.setObjectName(QLatin1String(objectName));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
}

// The save dialog of a recording: a name that is taken is refused here, with
// the reason, and the dialog stays open for another one. Offering to replace
// the file would end in the writer's refusal, since a recording never
// replaces a file.
class SaveRecordingDialog final : public QFileDialog {
public:
    SaveRecordingDialog(QWidget* parent, const QString& title, const QString& start)
        : QFileDialog(parent, title, start, recordingFilter()) {}

    void accept() override {
        const QString chosen = selectedFiles().value(0);
        // A folder is opened by the dialog itself.
        if (!chosen.isEmpty() && !QFileInfo(chosen).isDir() && recordingNameTaken(chosen)) {
            QMessageBox::warning(this, windowTitle(), recordingNameTakenText(chosen));
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

QString defaultRecordingName(const QDateTime& localTime) {
    const QString unique = QUuid::createUuid().toString(QUuid::Id128).left(kUuidDigits);
    return QStringLiteral("TOVRIN_") + localTime.toString(QStringLiteral("yyyyMMdd_HHmmss")) + QLatin1Char('_') +
           unique + QStringLiteral(".tov");
}

QString recordingDialogFolder(QString* whyHome) {
    return defaultRecordingFolder(whyHome);
}

std::unique_ptr<QFileDialog> makeSaveRecordingDialog(QWidget* parent, const QString& path) {
    std::unique_ptr<QFileDialog> dialog = std::make_unique<SaveRecordingDialog>(parent, desktop::tr("保存记录"), path);
    nameRecordingDialog(*dialog, "saveRecordingDialog");
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setDefaultSuffix(QStringLiteral("tov"));
    compactFileDialogLayout(dialog.get());
    return dialog;
}

std::unique_ptr<QFileDialog> makeOpenRecordingDialog(QWidget* parent, const QString& folder) {
    auto dialog = std::make_unique<QFileDialog>(parent, desktop::tr("打开记录"), folder, recordingFilter());
    nameRecordingDialog(*dialog, "openRecordingDialog");
    dialog->setFileMode(QFileDialog::ExistingFile);
    compactFileDialogLayout(dialog.get());
    return dialog;
}

} // namespace tovrin::desktop
