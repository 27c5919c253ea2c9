// Opening a recording for replay: small recordings are read whole at once,
// larger ones (and those whose size is not known up front) through a
// background archive whose notifications are adopted on the interface thread.

#include "desktop/controller/controller.h"
#include "desktop/controller/recording_metadata_reader.h"
#include "desktop/controller/replay_one_pass.h"

#include "core/translation.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <stdexcept>

namespace tovrin::desktop {

namespace {

// Both the file size and decoded size a recording may have to be read whole
// on the interface thread, and the decoded-size budget of that read.
constexpr std::uint64_t kOnePassBudget = 33554432;

constexpr const char* kDecodedBudgetExceeded = "Recording exceeds the decoded size budget";

// Versions before 4 state no decoded size, so the file size alone admits them.
constexpr std::uint32_t kFirstVersionWithDecodedSize = 4;

} // namespace

bool Controller::openRecording(const QString& path) {
    try {
        cancelReplayLoading();
        RecordingReader reader(path.toStdString());
        if (!reader.fitsDecodedBudget(kOnePassBudget)) {
            openRecordingInBackground(path);
        } else {
            try {
                openRecordingInOnePass(reader);
            } catch (const std::runtime_error& error) {
                // A small old file may still decode to more than the budget.
                if (reader.version() >= kFirstVersionWithDecodedSize || error.what() != std::string(kDecodedBudgetExceeded)) {
                    throw;
                }
                openRecordingInBackground(path);
            }
        }
    } catch (const std::exception& error) {
        return reportOperationError(error);
    }
    replayDisplayChannels_.clear();
    std::copy_if(replayChannels_.begin(), replayChannels_.end(), std::back_inserter(replayDisplayChannels_),
                 [](const ChannelDescriptor& channel) { return !channel.deviceCalculated; });
    replayPath_ = path;
    computeReplayStartTime();
    computeReplayTimeOrigin();
    emit replayChanged();
    emit replayProgressChanged();
    replayOutcomeTold_ = !replayLoadProgress().loading;
    if (!replayOutcomeTold_) {
        emit message(tr("已打开前段数据，正在后台加载剩余记录…"));
    } else {
        emit message(replayComplete_ ? tr("记录已打开，使用记录时的配置快照") : tr("记录不完整，已恢复校验通过的数据块"));
    }
    return true;
}

void Controller::openRecordingInBackground(const QString& path) {
    const std::uint64_t generation = replayArchiveGeneration_ + 1;
    const QPointer<Controller> self(this);
    // At most one adoption waits on the interface thread: the loader may
    // publish faster than a busy interface thread adopts, and an adoption
    // takes the archive's latest state anyway. It clears the mark before it
    // reads that state, so a publication after the read posts a new one.
    auto adoptionQueued = std::make_shared<std::atomic<bool>>(false);
    // Runs on the loader thread: only posts the adoption to the interface thread.
    ReplayLoadNotifier notifier = [self, generation, adoptionQueued] {
        if (adoptionQueued->exchange(true)) {
            return;
        }
        QMetaObject::invokeMethod(
            self.data(),
            [self, generation, adoptionQueued] {
                adoptionQueued->store(false);
                if (self != nullptr && self->replayArchiveGeneration_ == generation) {
                    self->finishReplayLoad();
                }
            },
            Qt::QueuedConnection);
    };
    auto archive = std::make_shared<ReplayArchive>(std::filesystem::path(path.toStdString()), parseRecordingMetadata,
                                                   std::move(notifier), services_.clock);
    replayArchiveGeneration_ = generation;
    replayArchive_ = std::move(archive);
    replayChannels_ = replayArchive_->descriptors();
    adoptArchiveState();
}

void Controller::openRecordingInOnePass(RecordingReader& reader) {
    RecordingScanResult scan = reader.scan(nullptr, kOnePassBudget, {});
    ChannelTable channels(parseRecordingMetadata(scan.metadata));
    checkOnePassRecording(channels, scan.blocks);
    std::vector<SampleBlockPtr> blocks = attachVoltageCompanions(channels, scan.blocks);
    replayMetadata_ = std::move(scan.metadata);
    replayBlocks_ = std::move(blocks);
    replayComplete_ = scan.complete;
    replayStopReason_ = std::move(scan.stopReason);
    replayChannels_ = std::move(channels);
    ++replayArchiveGeneration_;
    replayArchive_.reset();
}

// The archive keeps its blocks in its own index, read back on demand, so
// the block list of a background recording stays empty. The progress is read
// before the scan result: once it says the load has ended, the result read
// after it is the final one. Read the other way round, a load that ends
// between the two reads would be told as ended with the incomplete result of
// a moment before.
void Controller::adoptArchiveState() {
    const ReplayLoadProgress progress = replayArchive_->loadProgress();
    RecordingScanResult published = replayArchive_->scanResult();
    replayMetadata_ = std::move(published.metadata);
    replayBlocks_ = std::move(published.blocks);
    replayComplete_ = published.complete;
    replayStopReason_ = std::move(published.stopReason);
    replayAdoptedProgress_ = progress;
}

void Controller::computeReplayStartTime() {
    replayStartTime_ = QDateTime();
    const QJsonObject document = QJsonDocument::fromJson(QByteArray::fromStdString(replayMetadata_)).object();
    const QString text = document.value(QStringLiteral("createdAt")).toString().trimmed();
    if (text.isEmpty()) {
        return;
    }
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        time = QDateTime::fromString(text, Qt::ISODate);
    }
    if (time.isValid()) {
        replayStartTime_ = time;
    }
}

void Controller::computeReplayTimeOrigin() {
    double origin = std::numeric_limits<double>::infinity();
    if (replayArchive_ != nullptr) {
        for (const ChannelDescriptor& channel : replayChannels_) {
            const auto summary = replayArchive_->channelSummary(channel.id);
            if (summary && summary->first) {
                origin = std::min(origin, summary->first->time);
            }
        }
    } else {
        for (const SampleBlockPtr& block : replayBlocks_) {
            if (block->sampleCount() > 0) {
                origin = std::min(origin, block->timeAnchor ? sampleTimestamp(*block, 0) : 0.0);
            }
        }
    }
    replayTimeOrigin_ = std::isfinite(origin) ? origin : 0.0;
}

ReplayLoadProgress Controller::replayLoadProgress() const {
    if (replayArchive_ == nullptr) {
        return {};
    }
    // The byte counts run ahead of the adoptions, for the progress bar.
    ReplayLoadProgress progress = replayAdoptedProgress_;
    const ReplayLoadProgress live = replayArchive_->loadProgress();
    progress.bytesDone = live.bytesDone;
    progress.bytesTotal = live.bytesTotal;
    return progress;
}

// Stops a still-running background load and waits for its thread.
void Controller::cancelReplayLoading() {
    if (replayArchive_ != nullptr) {
        replayArchive_->cancelLoading();
    }
}

void Controller::cancelReplayLoad() {
    if (replayArchive_ == nullptr) {
        return;
    }
    replayArchive_->cancelLoading();
    // The cancel is answered, also after the load has ended.
    replayOutcomeTold_ = false;
    finishReplayLoad();
}

void Controller::finishReplayLoad() {
    if (replayArchive_ == nullptr) {
        return;
    }
    adoptArchiveState();
    emit replayProgressChanged();
    if (replayAdoptedProgress_.loading || replayOutcomeTold_) {
        return;
    }
    replayOutcomeTold_ = true;
    if (replayAdoptedProgress_.endedEarly) {
        emit message(tr("已取消后台加载，当前保留已读取的前段数据"));
    } else {
        emit message(replayComplete_ ? tr("记录已完整加载，使用记录时的配置快照") : tr("记录不完整，已恢复校验通过的数据块"));
    }
}

std::function<std::shared_ptr<const ReplayArchive>()> Controller::replayArchiveLoader() const {
    return [archive = replayArchive_, path = replayPath_.toStdString()]() -> std::shared_ptr<const ReplayArchive> {
        if (archive != nullptr) {
            return archive;
        }
        return std::make_shared<const ReplayArchive>(std::filesystem::path(path), parseRecordingMetadata);
    };
}

} // namespace tovrin::desktop
