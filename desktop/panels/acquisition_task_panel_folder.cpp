// The output-folder chooser, the flag for pending channel settings, and the
// layout that stacks the rows of a narrow panel.

#include "desktop/panels/acquisition_task_panel.h"

#include "core/translation.h"
#include "desktop/panels/acquisition_task_panel_widgets.h"
#include "desktop/panels/compact_file_dialog_layout.h"

#include <QBoxLayout>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

namespace tovrin::desktop {

namespace {

// Narrower panels stack the top row and the body.
constexpr int kWideFromWidth = 760;

} // namespace

void AcquisitionTaskPanel::chooseOutputDirectory() {
    QFileDialog dialog(this, desktop::tr("选择目录"), ui_->directory->text().trimmed());
    dialog.setObjectName(QStringLiteral("acquisitionTaskDirectoryDialog"));
    dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    compactFileDialogLayout(&dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QStringList chosen = dialog.selectedFiles();
    if (!chosen.isEmpty()) {
        // The text's change updates the tooltip and the controls; the
        // setting is written only when a task starts with the folder.
        ui_->directory->setText(chosen.front());
    }
}

void AcquisitionTaskPanel::setSettingsPending(bool pending) {
    if (pending == settingsPending_) {
        return;
    }
    settingsPending_ = pending;
    refreshTaskControls();
}

void AcquisitionTaskPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool wide = event->size().width() >= kWideFromWidth;
    ui_->topRow->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    ui_->topRow->setSpacing(wide ? 24 : 8);
    ui_->directoryLabel->setMinimumWidth(wide ? 0 : labelWidth_);
    ui_->body->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // A narrow panel puts every field under its label, rather than scrolling
    // the conditions sideways. Every row: where only the long rows wrapped,
    // the form was not given their height and the rows below them were drawn
    // out of reach.
    const QFormLayout::RowWrapPolicy wrap = wide ? QFormLayout::DontWrapRows : QFormLayout::WrapAllRows;
    if (ui_->form->rowWrapPolicy() != wrap) {
        ui_->form->setRowWrapPolicy(wrap);
    }
}

} // namespace tovrin::desktop
