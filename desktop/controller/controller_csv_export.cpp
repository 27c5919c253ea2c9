// The CSV export of the open recording's channels. The file replaces its
// target only once every block was written, so a failed export leaves the
// old file as it was.

#include "desktop/controller/controller.h"
#include "desktop/controller/csv_export_rows.h"

#include "core/translation.h"

#include <QSaveFile>

#include <algorithm>
#include <stdexcept>

namespace tovrin::desktop {

namespace {

// Rows are handed to the file in chunks of about this many bytes.
constexpr std::size_t kCsvChunkBytes = std::size_t(1) << 20;

void writeOut(QSaveFile& file, std::string& buffer) {
    if (buffer.empty()) {
        return;
    }
    if (file.write(buffer.data(), static_cast<qint64>(buffer.size())) != static_cast<qint64>(buffer.size())) {
        throw std::runtime_error(trStdString("导出写入失败"));
    }
    buffer.clear();
}

} // namespace

bool Controller::exportCsv(const QString& path, std::span<const std::string> channelIds) {
    if (replayArchive_ != nullptr && replayArchive_->loadProgress().loading) {
        emit message(tr("正在后台加载剩余数据，请等待加载完成后再导出完整 CSV"));
        return false;
    }
    try {
        CsvExportContext context;
        for (const std::string& id : channelIds) {
            const ChannelDescriptor* channel = replayChannels_.find(id);
            if (channel == nullptr) {
                throw std::invalid_argument(trStdString("请选择记录中的通道"));
            }
            context.channels.try_emplace(id, csvExportChannel(*channel));
        }
        if (context.channels.empty()) {
            throw std::invalid_argument(trStdString("请选择记录中的通道"));
        }
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            throw std::runtime_error(trStdString("无法创建导出文件"));
        }
        context.buffer = kCsvHeader;
        context.timestamps = CsvTimestampText(replayStartTime_.isValid() ? replayStartTime_.toLocalTime() : QDateTime());
        context.timeOrigin = replayTimeOrigin_;
        const auto writeBlock = [&](const SampleBlockPtr& block) {
            writeCsvRows(context, *block);
            if (context.buffer.size() >= kCsvChunkBytes) {
                writeOut(file, context.buffer);
            }
        };
        if (replayArchive_ != nullptr) {
            replayArchive_->visit(writeBlock);
        } else {
            std::for_each(replayBlocks_.begin(), replayBlocks_.end(), writeBlock);
        }
        writeOut(file, context.buffer);
        if (!file.commit()) {
            throw std::runtime_error(trStdString("导出写入失败"));
        }
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
    emit message(tr("所选通道的完整原生采样数据已导出"));
    return true;
}

bool Controller::exportChannelCsv(const QString& path, const std::string& channelId) {
    return exportCsv(path, std::span<const std::string>(&channelId, 1));
}

} // namespace tovrin::desktop
