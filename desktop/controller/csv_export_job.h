#pragma once

// The CSV export of an open recording's channels as a job that runs away from
// the interface thread: it holds what it writes (copies of the channels, the
// archive or the blocks, the recording's time base) and never touches the
// controller. The target file is replaced only once every row is written, so
// a failed or cancelled export leaves the old file as it was and no
// temporary file behind.

#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "recording/recording_reader.h"
#include "recording/replay_archive.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tovrin::desktop {

struct CsvExportOutcome {
    enum class Result { Written, Cancelled, Failed };
    Result result = Result::Failed;
    std::string error; // why it failed, as the exception said it
    QString path;      // the file written, or meant to be
};

class CsvExportJob {
public:
    // channels: each channel once; archive: the open recording's archive, or
    // null when the recording was read whole into blocks.
    CsvExportJob(QString path, std::vector<ChannelDescriptor> channels, std::shared_ptr<ReplayArchive> archive,
                 std::vector<SampleBlockPtr> blocks, QDateTime startTime, double timeOrigin);

    const QString& path() const { return path_; }

    // Writes the file, on any thread. `control` is polled before every frame
    // of the recording (or every block) and told how far the reading got:
    // the file's bytes, or the blocks for a recording read whole.
    CsvExportOutcome run(const ScanControl& control) const;

private:
    void write(const ScanControl& control) const;

    QString path_;
    std::vector<ChannelDescriptor> channels_;
    std::shared_ptr<ReplayArchive> archive_;
    std::vector<SampleBlockPtr> blocks_;
    QDateTime startTime_; // local time; invalid when unknown
    double timeOrigin_ = 0.0;
};

// A job on a thread of its own. The owner polls it; destroying it cancels the
// job and waits for its thread.
class BackgroundCsvExport {
public:
    explicit BackgroundCsvExport(CsvExportJob job);
    ~BackgroundCsvExport();
    BackgroundCsvExport(const BackgroundCsvExport&) = delete;
    BackgroundCsvExport& operator=(const BackgroundCsvExport&) = delete;

    const QString& path() const { return job_.path(); }
    void cancel() { cancelRequested_.store(true, std::memory_order_relaxed); }
    bool cancelRequested() const { return cancelRequested_.load(std::memory_order_relaxed); }
    bool finished() const { return finished_.load(std::memory_order_acquire); }
    // How far the reading got, 0 to 1000.
    int progressPerMille() const;
    // Valid once finished() holds.
    const CsvExportOutcome& outcome() const { return outcome_; }

private:
    const CsvExportJob job_;
    std::atomic<bool> cancelRequested_{false};
    std::atomic<bool> finished_{false}; // set with release once outcome_ is written
    std::atomic<std::uint64_t> done_{0};
    std::atomic<std::uint64_t> total_{0};
    CsvExportOutcome outcome_;
    std::thread thread_;
};

} // namespace tovrin::desktop
