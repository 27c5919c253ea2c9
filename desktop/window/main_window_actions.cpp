// The acquisition buttons of the action row and the replay page's open
// button. The handlers decide and delegate: the controller carries out each
// operation and reports its refusals itself, in the status bar.
#include "desktop/window/main_window.h"

#include "desktop/displays/plot_deck.h"
#include "desktop/window/recording_file_dialogs.h"
#include "desktop/window/window_toolbar.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QTabBar>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tovrin::desktop {

namespace {

constexpr int kRecording = 1;

// The first chosen file of an accepted dialog; empty otherwise.
QString chosenFile(QFileDialog& dialog) {
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.front();
}

} // namespace

void MainWindow::leaveFrozenDisplay() {
    state_.displayFrozen = false;
    controller_->cancelFreeze();
    if (parts_.livePlotDeck != nullptr) {
        parts_.livePlotDeck->resumeLive();
    }
}

void MainWindow::showFrozenSnapshots() {
    std::vector<AcquisitionSnapshot> frozen = controller_->takeFrozenSnapshots();
    if (state_.displayFrozen && parts_.livePlotDeck != nullptr && parts_.livePlotDeck->awaitsFrozenSnapshots()) {
        parts_.livePlotDeck->freeze(std::move(frozen));
    }
}

void MainWindow::togglePreview() {
    if (controller_->taskSummary().running) {
        // Stopping the acquisition stops every task with it.
        controller_->stopAcquisition();
        return;
    }
    if (controller_->snapshot().running) {
        controller_->stopAcquisition();
        leaveFrozenDisplay();
        return;
    }
    if (controller_->startPreview()) {
        leaveFrozenDisplay();
        if (parts_.workspaceTabs != nullptr) {
            parts_.workspaceTabs->setCurrentIndex(kLiveTab);
        }
    }
}

void MainWindow::toggleFreeze() {
    const bool resuming = state_.displayFrozen;
    state_.displayFrozen = !resuming;
    if (resuming) {
        controller_->cancelFreeze();
        parts_.livePlotDeck->resumeLive();
        showStatusMessage(tr("已恢复实时显示。"));
    } else {
        // While acquisition goes on the snapshots come with a later refresh;
        // until then the plots hold what they show.
        std::optional<std::vector<AcquisitionSnapshot>> frozen = controller_->freezeSnapshots(
            std::span<const double>(PlotDeck::frozenSpans, PlotDeck::kFrozenSpanCount));
        if (frozen) {
            parts_.livePlotDeck->freeze(std::move(*frozen));
        } else {
            parts_.livePlotDeck->holdForFreeze();
        }
        showStatusMessage(tr("显示已冻结，后台采集与记录仍在继续；点击“恢复显示”恢复实时刷新。"));
    }
    refresh();
}

void MainWindow::toggleRecording() {
    if (static_cast<int>(controller_->snapshot().recording.state) == kRecording) {
        controller_->stopRecording();
        return;
    }
    QString whyHome;
    const QString path = QDir(recordingDialogFolder(&whyHome))
                             .filePath(defaultRecordingName(QDateTime::currentDateTime()));
    if (!whyHome.isEmpty()) {
        showStatusMessage(whyHome);
    }
    const std::unique_ptr<QFileDialog> dialog = makeSaveRecordingDialog(this, path);
    const QString chosen = chosenFile(*dialog);
    if (!chosen.isEmpty()) {
        controller_->startRecording(chosen);
    }
}

void MainWindow::openRecordingDialog() {
    QString whyHome;
    const std::unique_ptr<QFileDialog> dialog = makeOpenRecordingDialog(this, recordingDialogFolder(&whyHome));
    if (!whyHome.isEmpty()) {
        showStatusMessage(whyHome);
    }
    const QString chosen = chosenFile(*dialog);
    if (!chosen.isEmpty()) {
        openRecordingFile(chosen);
    }
}

// The controller refuses when the source cannot keep the excitation on; the
// button then shows what the source does.
void MainWindow::excitationPreheatClicked(bool checked) {
    if (!controller_->setExcitationPreheat(checked)) {
        parts_.toolbar->excitationPreheat()->setChecked(controller_->excitationPreheatEnabled());
    }
    refresh();
}

// A task that starts acquiring shows its live plots, never a frozen picture.
void MainWindow::onTaskStarted() {
    leaveFrozenDisplay();
    if (parts_.workspaceTabs != nullptr) {
        parts_.workspaceTabs->setCurrentIndex(kLiveTab);
    }
}

} // namespace tovrin::desktop
