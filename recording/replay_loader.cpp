// Opening a recording in the background: the loader thread scans the file
// with a reader of its own and appends the blocks to the index in batches, so
// that the index mutex is held briefly and the interface is told of progress
// a few times a second, not once per block.
#include "core/thread_name.h"
#include "recording/replay_archive.h"
#include "recording/replay_run_join.h"

#include <chrono>
#include <limits>
#include <system_error>
#include <utility>

namespace tovrin::desktop {
namespace {

using std::chrono::nanoseconds;

// The first batch comes quickly so that the replay view can be shown at
// once; later ones bound both the notifications and the time the loader
// holds the index mutex.
constexpr std::size_t kFirstBatchBlocks = 32;
constexpr nanoseconds kFirstBatchAge{60'000'000};
constexpr std::size_t kLaterBatchBlocks = 256;
constexpr nanoseconds kLaterBatchAge{140'000'000};

bool batchIsDue(bool published, std::size_t blocks, nanoseconds age) {
    return published ? blocks >= kLaterBatchBlocks || age >= kLaterBatchAge
                     : blocks >= kFirstBatchBlocks || age >= kFirstBatchAge;
}

std::string failureText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown failure";
    }
}

} // namespace

ReplayArchive::ReplayArchive(const std::filesystem::path& path, const RecordingMetadataParser& parser,
                             ReplayLoadNotifier notifier, SteadyClockPtr clock)
    : path_(path), reader_(path.string()), notifier_(std::move(notifier)),
      clock_(clock ? std::move(clock) : systemSteadyClock()) {
    if (openFromTailIndex(parser)) {
        if (std::vector<ReplayLearningItem> unlearned = entriesWithoutStatistics(); !unlearned.empty()) {
            learning_ = std::make_unique<ReplayLearningPass>(std::move(unlearned));
            loaderThread_ = std::thread([this] { learnStatisticsInBackground(); });
        }
        return;
    }
    bytesTotal_.store(reader_.fileSize(), std::memory_order_relaxed);
    loading_.store(true);
    loaderThread_ = std::thread([this, parser] { loadInBackground(parser); });
    {
        std::unique_lock readyLock(readyMutex_);
        readyCondition_.wait(readyLock, [this] { return ready_; });
    }
    if (loadError_) {
        cancelRequested_.store(true, std::memory_order_relaxed);
        loaderThread_.join();
        std::rethrow_exception(loadError_);
    }
}

ReplayArchive::~ReplayArchive() {
    cancelRequested_.store(true, std::memory_order_relaxed);
    if (loaderThread_.joinable()) {
        try {
            loaderThread_.join();
        } catch (const std::system_error&) {
        }
    }
}

void ReplayArchive::cancelLoading() {
    cancelRequested_.store(true, std::memory_order_relaxed);
    if (loaderThread_.joinable()) {
        loaderThread_.join();
    }
}

ReplayLoadProgress ReplayArchive::loadProgress() const {
    return ReplayLoadProgress{
        loading_.load(std::memory_order_acquire), endedEarly_.load(std::memory_order_relaxed),
        bytesDone_.load(std::memory_order_relaxed), bytesTotal_.load(std::memory_order_relaxed)};
}

void ReplayArchive::signalReady() {
    {
        const std::lock_guard readyLock(readyMutex_);
        ready_ = true;
    }
    readyCondition_.notify_all();
}

void ReplayArchive::loadInBackground(const RecordingMetadataParser& parser) {
    nameCurrentThread("replay-loader");
    bool published = false;
    try {
        RecordingReader reader(path_.string());
        std::vector<ReplayBlockAppend> batch;
        batch.reserve(64);
        const auto appendBatch = [&] {
            index_.appendBlocks(batch);
            batch.clear();
        };
        SteadyClock::TimePoint lastPublication = clock_->now();

        ScanControl control;
        control.progress = [this](const ScanProgress& progress) {
            bytesDone_.store(progress.bytesDone, std::memory_order_relaxed);
            bytesTotal_.store(progress.bytesTotal, std::memory_order_relaxed);
        };
        control.cancelled = [this] { return cancelRequested_.load(std::memory_order_relaxed); };

        ReplayRunJoiner runs([&](const ReplayRecordPiece& first, std::uint32_t records,
                                 const SampleBlockPtr& block) {
            batch.push_back({first.blockLocation, first.companionLocation, block, first.derived, records});
            if (lastAwaitsCompanion(batch) ||
                !batchIsDue(published, batch.size(), clock_->now() - lastPublication)) {
                return;
            }
            {
                const std::lock_guard indexLock(indexMutex_);
                appendBatch();
            }
            if (!published) {
                published = true;
                signalReady();
            } else if (notifier_) {
                notifier_();
            }
            lastPublication = clock_->now();
        });
        RecordingScanResult result = scanRecords(
            reader, [&runs](const ReplayRecordPiece& piece) { runs.add(piece); }, parser, control);
        runs.finish();
        {
            const std::lock_guard indexLock(indexMutex_);
            appendBatch();
            if (!result.complete) {
                openedExtent_ = bytesDone_.load(std::memory_order_relaxed);
            }
            scanResult_ = std::move(result);
        }
        endedEarly_.store(cancelRequested_.load(std::memory_order_relaxed), std::memory_order_relaxed);
        loading_.store(false, std::memory_order_release);
        if (!published) {
            published = true;
            signalReady();
        } else if (notifier_) {
            notifier_();
        }
    } catch (...) {
        if (!published) {
            loading_.store(false, std::memory_order_release);
            loadError_ = std::current_exception();
            signalReady();
            return;
        }
        // The replay view already shows part of the recording: keep what was
        // indexed and say why the rest is missing. The reason is in place
        // before the load is said to have ended, as on the normal path.
        {
            const std::lock_guard indexLock(indexMutex_);
            scanResult_.complete = false;
            scanResult_.stopReason = failureText(std::current_exception());
        }
        loading_.store(false, std::memory_order_release);
        if (notifier_) {
            notifier_();
        }
    }
}

} // namespace tovrin::desktop
