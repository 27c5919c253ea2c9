// The CSV export of the channels ticked in the status table. The controller
// checks the request and hands out a job; the job writes on a thread of its
// own while a window-modal progress dialog offers to cancel it, so the window
// keeps painting and the replay queries go on. The outcome is reported by the
// controller, on the interface thread.
#include "desktop/window/replay_workspace.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/controller/csv_export_job.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/compact_file_dialog_layout.h"
#include "desktop/window/replay_window_link.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tovrin::desktop {

namespace {

constexpr int kProgressSteps = 1000; // per mille

} // namespace

void ReplayWorkspace::exportReplayCsv() {
    if (!link_->replayPageShown() || csvExport_ != nullptr) {
        return;
    }
    const std::set<std::string>& ticked = link_->statusModel().exportSelection();
    if (ticked.empty()) {
        return;
    }
    const std::vector<std::string> ids(ticked.begin(), ticked.end());
    const QFileInfo recording(controller_.replayPath());
    const QString suggested = recording.dir().filePath(recording.completeBaseName() + QStringLiteral(".csv"));

    QFileDialog dialog(window(), tr("导出所选通道"), suggested, QStringLiteral("CSV (*.csv)"));
    dialog.setObjectName(QStringLiteral("saveReplayCsv"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    compactFileDialogLayout(&dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    std::optional<CsvExportJob> job = controller_.prepareCsvExport(dialog.selectedFiles().constFirst(), ids);
    if (!job) {
        return;
    }
    pauseReplay();
    csvExport_ = std::make_unique<BackgroundCsvExport>(std::move(*job));

    csvProgress_ = new QProgressDialog(tr("正在导出所选通道…"), tr("取消"), 0, kProgressSteps, window());
    csvProgress_->setObjectName(QStringLiteral("replayCsvProgress"));
    csvProgress_->setWindowTitle(tr("导出所选通道"));
    csvProgress_->setWindowModality(Qt::WindowModal);
    csvProgress_->setAutoReset(false);
    csvProgress_->setAutoClose(false);
    csvProgress_->setMinimumDuration(0);
    csvProgress_->setValue(0);
    // The cancel button, or Escape, which would only hide the dialog.
    const auto cancel = [this] {
        if (csvExport_ != nullptr) {
            csvExport_->cancel();
        }
    };
    connect(csvProgress_, &QProgressDialog::canceled, this, cancel);
    connect(csvProgress_, &QDialog::rejected, this, cancel);
    csvProgress_->show();

    if (csvPoll_ == nullptr) {
        csvPoll_ = new QTimer(this);
        csvPoll_->setInterval(kExportPollIntervalMs);
        connect(csvPoll_, &QTimer::timeout, this, &ReplayWorkspace::pollCsvExport);
    }
    csvPoll_->start();
}

void ReplayWorkspace::pollCsvExport() {
    if (csvExport_ == nullptr) {
        csvPoll_->stop();
        return;
    }
    if (!csvExport_->finished()) {
        if (csvProgress_ != nullptr && !csvExport_->cancelRequested()) {
            csvProgress_->setValue(csvExport_->progressPerMille());
        }
        return;
    }
    finishCsvExport();
}

void ReplayWorkspace::finishCsvExport() {
    csvPoll_->stop();
    const std::unique_ptr<BackgroundCsvExport> finished = std::move(csvExport_);
    if (csvProgress_ != nullptr) {
        // Closing it must not read as a cancel of a finished job.
        disconnect(csvProgress_, nullptr, this, nullptr);
        csvProgress_->close();
        csvProgress_->deleteLater();
        csvProgress_ = nullptr;
    }
    controller_.reportCsvExport(finished->outcome());
}

} // namespace tovrin::desktop
