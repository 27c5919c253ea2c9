// The CSV export as a job for another thread: what the controller checks and
// hands out before, and how it reports the outcome after.

#include "desktop/controller/controller.h"

#include "core/translation.h"
#include "desktop/controller/file_in_use.h"

#include <QDir>

#include <algorithm>
#include <stdexcept>

namespace tovrin::desktop {

// Gathers what the export needs into a job that holds its own copies of the channel descriptors,
// so later changes to replayChannels_ do not reach it. An empty result means the reason has
// already been shown.
std::optional<CsvExportJob> Controller::prepareCsvExport(const QString& path, std::span<const std::string> channelIds) {
    if (replayArchive_ != nullptr && replayArchive_->loadProgress().loading) {
        emit message(tr("正在后台加载剩余数据，请等待加载完成后再导出完整 CSV"));
        return std::nullopt;
    }
    try {
        // The save-file would replace it: an open recording would lose its
        // samples, a file still being written its tail.
        if (isOneOfFiles(path, filesInUse())) {
            throw std::invalid_argument(trStdString("不能导出到正在使用的记录文件，请换一个文件名"));
        }
        std::vector<ChannelDescriptor> channels;
        for (const std::string& id : channelIds) {
            const ChannelDescriptor* channel = replayChannels_.find(id);
            if (channel == nullptr) {
                throw std::invalid_argument(trStdString("请选择记录中的通道"));
            }
            // A repeated id is dropped and the first position kept, so A, B, A exports A, B. One
            // unknown id refuses the whole export.
            const bool named = std::any_of(channels.begin(), channels.end(),
                                           [&id](const ChannelDescriptor& kept) { return kept.id == id; });
            if (!named) {
                channels.push_back(*channel);
            }
        }
        if (channels.empty()) {
            throw std::invalid_argument(trStdString("请选择记录中的通道"));
        }
        // The samples come from one source: the archive if there is one, and then the block list
        // is empty, or else the blocks in memory. An invalid start time is passed as a null date,
        // a valid one in local time.
        return CsvExportJob(path, std::move(channels), replayArchive_,
                            replayArchive_ != nullptr ? std::vector<SampleBlockPtr>() : replayBlocks_,
                            replayStartTime_.isValid() ? replayStartTime_.toLocalTime() : QDateTime(),
                            replayTimeOrigin_);
    } catch (const std::exception& error) {
        reportOperationError(error);
        return std::nullopt;
    }
}

// The open recording's path comes first, even when it is empty, followed by the files the engine
// has open.
QStringList Controller::filesInUse() const {
    QStringList files{replayPath_};
    if (engine_ != nullptr) {
        for (const std::string& path : engine_->openRecordingFiles()) {
            files.append(QString::fromStdString(path));
        }
    }
    return files;
}

// Only a written file returns true. Cancelling is reported as a plain message, while a failure
// leaves the switch and goes through the common error report.
bool Controller::reportCsvExport(const CsvExportOutcome& outcome) {
    switch (outcome.result) {
    case CsvExportOutcome::Result::Written:
        emit message(tr("所选通道的完整原生采样数据已导出：%1").arg(QDir::toNativeSeparators(outcome.path)));
        return true;
    case CsvExportOutcome::Result::Cancelled:
        emit message(tr("已取消导出，目标文件未改动"));
        return false;
    case CsvExportOutcome::Result::Failed:
        break;
    }
    return reportOperationError(std::runtime_error(outcome.error));
}

} // namespace tovrin::desktop
