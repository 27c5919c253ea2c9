/*
 * Writes channel samples to a CSV file, either directly or on a thread of its own. The job takes
 * its rows from a replay archive or from blocks in memory, gathers them as text and passes them on
 * in chunks; the file appears under its name only after a commit at the end. The background
 * wrapper runs one job, passes cancellation in and progress out through atomics, and publishes the
 * outcome when the job is done.
 */
#include "desktop/controller/csv_export_job.h"

#include "core/thread_name.h"
#include "desktop/controller/csv_export_rows.h"

#include "core/translation.h"

#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tovrin::desktop {

namespace {

// Rows are handed to the file in chunks of about this many bytes.
constexpr std::size_t kCsvChunkBytes = std::size_t(1) << 20;

// Thrown inside the job when its control asks it to stop.
struct ExportCancelled {};

void writeOut(QSaveFile& file, std::string& buffer) {
    if (buffer.empty()) {
        return;
    }
    // A short write counts as a failure too, and the buffer is emptied only once all of it was
    // taken.
    if (file.write(buffer.data(), static_cast<qint64>(buffer.size())) != static_cast<qint64>(buffer.size())) {
        throw std::runtime_error(trStdString("导出写入失败"));
    }
    buffer.clear();
}

} // namespace

CsvExportJob::CsvExportJob(QString path, std::vector<ChannelDescriptor> channels, std::shared_ptr<ReplayArchive> archive,
                           std::vector<SampleBlockPtr> blocks, QDateTime startTime, double timeOrigin)
    : path_(std::move(path)), channels_(std::move(channels)), archive_(std::move(archive)), blocks_(std::move(blocks)),
      startTime_(std::move(startTime)), timeOrigin_(timeOrigin) {}

// Turns the ending into an outcome instead of a throw, since an exception leaving the export
// thread would end the program. ExportCancelled does not derive from std::exception and needs its
// own handler.
CsvExportOutcome CsvExportJob::run(const ScanControl& control) const {
    try {
        write(control);
    } catch (const ExportCancelled&) {
        return {CsvExportOutcome::Result::Cancelled, {}, path_};
    } catch (const std::exception& error) {
        return {CsvExportOutcome::Result::Failed, error.what(), path_};
    }
    return {CsvExportOutcome::Result::Written, {}, path_};
}

void CsvExportJob::write(const ScanControl& control) const {
    const auto cancelled = [&control] { return control.cancelled && control.cancelled(); };
    CsvExportContext context;
    for (const ChannelDescriptor& channel : channels_) {
        context.channels.try_emplace(channel.id, csvExportChannel(channel));
    }
    // Not committed, the file discards what it wrote when it goes.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        throw std::runtime_error(trStdString("无法创建导出文件"));
    }
    // The header goes through the same buffer as the rows, so an export without samples still
    // holds it.
    context.buffer = kCsvHeader;
    context.timestamps = CsvTimestampText(startTime_);
    context.timeOrigin = timeOrigin_;
    const auto writeBlock = [&](const SampleBlockPtr& block) {
        writeCsvRows(context, *block);
        // Checked after a whole block, so a chunk can exceed the limit of 1048576 bytes: at
        // 1048000 nothing is written, and a further block of 50000 sends 1098000 at once.
        if (context.buffer.size() >= kCsvChunkBytes) {
            writeOut(file, context.buffer);
        }
    };
    if (archive_ != nullptr) {
        archive_->visitWithOwnReader(writeBlock, control);
    } else {
        const std::uint64_t total = blocks_.size();
        for (std::uint64_t i = 0; i < total && !cancelled(); ++i) {
            writeBlock(blocks_[i]);
            if (control.progress) {
                control.progress({i + 1, total});
            }
        }
    }
    // A cancelled loop ends normally, so without this check a partial file would be committed.
    if (cancelled()) {
        throw ExportCancelled{};
    }
    writeOut(file, context.buffer);
    if (!file.commit()) {
        throw std::runtime_error(trStdString("导出写入失败"));
    }
}

BackgroundCsvExport::BackgroundCsvExport(CsvExportJob job) : job_(std::move(job)) {
    thread_ = std::thread([this] {
        nameCurrentThread("csv-export");
        ScanControl control;
        control.cancelled = [this] { return cancelRequested(); };
        control.progress = [this](const ScanProgress& progress) {
            // The two relaxed stores are not read as a pair; progressPerMille therefore caps the
            // ratio at 1.
            total_.store(progress.bytesTotal, std::memory_order_relaxed);
            done_.store(progress.bytesDone, std::memory_order_relaxed);
        };
        outcome_ = job_.run(control);
        // Set after outcome_ with release order, so a thread that sees it through an acquire load
        // may read the outcome.
        finished_.store(true, std::memory_order_release);
    });
}

// The thread uses this object, so it must end first; the wait lasts until the job notices the
// cancellation or finishes.
BackgroundCsvExport::~BackgroundCsvExport() {
    cancel();
    thread_.join();
}

int BackgroundCsvExport::progressPerMille() const {
    const std::uint64_t total = total_.load(std::memory_order_relaxed);
    const std::uint64_t done = done_.load(std::memory_order_relaxed);
    // No progress has been reported yet. Later, 1 of 3 blocks gives 333 and 2 of 3 gives 667.
    if (total == 0) {
        return 0;
    }
    const double ratio = std::min(static_cast<double>(done) / static_cast<double>(total), 1.0);
    return static_cast<int>(std::lround(ratio * 1000.0));
}

} // namespace tovrin::desktop
