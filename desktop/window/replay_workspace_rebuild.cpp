// A recording on the replay page: the rebuild from scratch whenever the
// controller opens one, what its background load adds, the frames' replay
// range and the page's share of showing the selected channel.
#include "desktop/window/replay_workspace.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/numeric_scroll_area.h"
#include "desktop/window/replay_fft_job.h"
#include "desktop/window/replay_texts.h"
#include "desktop/window/replay_window_link.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QComboBox>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <set>

namespace tovrin::desktop {

namespace {

// A recording without a usable plot layout gets one frame for each of its
// first listed channels, up to this many.
constexpr std::size_t kDefaultFrameCount = 8;

// While a recording loads, its progress redraws the plots at most this often
// (the load's end always does): the loader reports several times a second,
// and the page must stay free for the user meanwhile.
constexpr std::chrono::milliseconds kLoadRedrawInterval{500};

PlotFrameSpec defaultReplayFrame(const ChannelDescriptor& channel) {
    PlotFrameSpec frame;
    frame.title = translateCoreLabel(channel.name);
    frame.channels = {channel.id};
    frame.autoY = true;
    frame.low = -1.0;
    frame.high = 1.0;
    frame.followSelection = false;
    frame.displaySeconds = 10.0;
    frame.autoX = false;
    return frame;
}

// The recording's "displayLayout"; empty when it is missing or not an object.
QJsonObject displayLayoutOf(const std::string& metadata) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(metadata))
        .object()
        .value(QStringLiteral("displayLayout"))
        .toObject();
}

} // namespace

// Without a recording the plots ask for one; with one, a plot without data
// says so itself.
void ReplayWorkspace::showWhetherARecordingIsOpen() {
    replayPlotDeck_->setWaitingMessage(controller_.replayPath().isEmpty() ? desktop::tr("打开记录以查看波形")
                                                                           : QString());
}

std::shared_ptr<ReplayArchive> ReplayWorkspace::archive() const {
    return controller_.replayArchive();
}

void ReplayWorkspace::onReplayChanged() {
    pauseReplay();
    ++replayGeneration_;
    spectrumJobs_->recordingReplaced();

    // Where the cursor was, as a share of the old timeline, for showing the
    // same file again.
    double ratio = 0.0;
    if (const std::span<const SeriesPoint> old = timeline(); old.size() >= 2 && old.back().time > old.front().time) {
        ratio = (replayPosition_ - old.front().time) / (old.back().time - old.front().time);
    }
    const QString path = QFileInfo(controller_.replayPath()).absoluteFilePath();
    const bool restore = !lastReplayFile_.isEmpty() && lastReplayFile_ == path && replayCursorActive_;

    replayPositionReset_ = true;
    replayCursorActive_ = false;
    lastLoadRedraw_.reset();
    rebuildCache();
    showWhetherARecordingIsOpen();
    replayPlotDeck_->setPlotChannels(controller_.replayChannels(), selectedReplayChannel_);
    applyDisplayLayout();
    setupReplayWaveforms();
    emit replayChannelsRebuilt();
    showRecordSnapshot();

    if (const std::span<const SeriesPoint> points = timeline(); restore && !points.empty()) {
        seekReplay(points.front().time + ratio * (points.back().time - points.front().time), nullptr);
    }
    lastReplayFile_ = path;
    updateReplayProgress();
}

// The channels with data, the selection and the cache of every listed channel.
void ReplayWorkspace::rebuildCache() {
    const std::vector<ChannelDescriptor>& listed = controller_.replayDisplayChannels();
    const std::shared_ptr<ReplayArchive> archive = this->archive();

    std::set<std::string> withData;
    if (archive != nullptr) {
        for (const ChannelDescriptor& channel : listed) {
            if (archive->channelSummary(channel.id)) {
                withData.insert(channel.id);
            }
        }
    } else {
        std::set<std::string> listedIds;
        for (const ChannelDescriptor& channel : listed) {
            listedIds.insert(channel.id);
        }
        for (const SampleBlockPtr& block : controller_.replayBlocks()) {
            if (block->sampleCount() > 0 && listedIds.contains(block->channelId)) {
                withData.insert(block->channelId);
            }
        }
    }
    toggleReplaySpectrum_->setEnabled(!withData.empty());
    ChannelModel& statusModel = link_->statusModel();
    statusModel.setExportableChannels(std::move(withData));
    if (link_->replayPageShown()) {
        statusModel.resetChannels(listed, true, false);
    }

    if (listed.empty()) {
        selectedReplayChannel_.clear();
    } else if (listedChannel(selectedReplayChannel_) == nullptr) {
        selectedReplayChannel_ = listed.front().id;
    }

    replayPointsByChannel_.clear();
    for (const ChannelDescriptor& channel : listed) {
        ReplayChannelCache& entry = replayPointsByChannel_[channel.id];
        if (archive != nullptr) {
            if (const std::optional<ReplayChannelSummary> summary = archive->channelSummary(channel.id)) {
                takeSummary(entry, *summary);
            }
            continue;
        }
        std::vector<double> rawValues;
        std::vector<SeriesPoint> points = controller_.replayPoints(channel.id, channel.calculated ? nullptr : &rawValues);
        entry = cacheOfAllPoints(std::move(points), std::move(rawValues));
    }
}

// The recording's own numeric cards and plot frames, or the defaults.
void ReplayWorkspace::applyDisplayLayout() {
    const std::vector<ChannelDescriptor>& listed = controller_.replayDisplayChannels();
    const QJsonObject layout = displayLayoutOf(controller_.replayMetadata());

    if (!replayPlotDeck_->plotLayoutFromJson(layout) && !listed.empty()) {
        std::vector<PlotFrameSpec> frames;
        for (std::size_t i = 0; i < std::min(listed.size(), kDefaultFrameCount); ++i) {
            frames.push_back(defaultReplayFrame(listed[i]));
        }
        replayPlotDeck_->setLayout(std::move(frames), 0, PlotAppearance{{}, Qt::white});
    }
    selectAPlottedChannel();

    replayNumericDeck_->updateNumericValues(AcquisitionSnapshot{}, controller_.replayChannels(), selectedReplayChannel_,
                                            true);
    if (!replayNumericDeck_->numericLayoutFromJson(layout.value(QStringLiteral("numericDisplays")).toObject())) {
        replayNumericDeck_->resetToDefaultCards();
    }
    editReplayNumericDisplays_->setEnabled(!listed.empty());
    replayNumericScrollArea_->setVisible(!listed.empty());
}

// A recording keeps the plots of the live page it was made on, which show
// the channel plotted there, not necessarily the first one. The page opens
// on a channel its plots show, the first in frame order, so that the device
// tree, the cards and the properties name the plotted channel.
void ReplayWorkspace::selectAPlottedChannel() {
    const std::vector<WaveformBinding> frames = replayPlotDeck_->frameWaveforms();
    const auto plots = [&frames](const std::string& id) {
        return std::any_of(frames.begin(), frames.end(), [&id](const WaveformBinding& frame) {
            return std::find(frame.channelIds.begin(), frame.channelIds.end(), id) != frame.channelIds.end();
        });
    };
    if (selectedReplayChannel_.empty() || plots(selectedReplayChannel_)) {
        return;
    }
    for (const WaveformBinding& frame : frames) {
        for (const std::string& id : frame.channelIds) {
            if (cacheEntry(id) != nullptr) {
                selectedReplayChannel_ = id;
                return;
            }
        }
    }
}

void ReplayWorkspace::setupReplayWaveforms() {
    double from = std::numeric_limits<double>::infinity();
    double to = -std::numeric_limits<double>::infinity();
    for (const auto& [id, entry] : replayPointsByChannel_) {
        if (!entry.points.empty()) {
            from = std::min(from, entry.points.front().time);
            to = std::max(to, entry.points.back().time);
        }
    }
    if (!std::isfinite(from) || !std::isfinite(to)) {
        from = 0.0;
        to = 1.0;
    }
    const QDateTime& start = controller_.replayStartTime();
    const double origin = controller_.replayTimeOrigin();
    if (!start.isValid() || replayPointsByChannel_.empty()) {
        replayWallClock_ = false;
    }
    updateReplayTimeRangeLabel(replayTimestamp_, start, !replayPointsByChannel_.empty(), origin, from, to);

    for (const WaveformBinding& binding : replayPlotDeck_->frameWaveforms()) {
        Waveform* waveform = binding.waveform;
        waveform->setReplayRange(from, to);
        waveform->setWallClockOrigin(start, replayWallClock_, origin);
        waveform->setBufferedScrolling(false);
        disconnect(waveform, &Waveform::wallClockAxisToggled, this, nullptr);
        connect(waveform, &Waveform::wallClockAxisToggled, this, &ReplayWorkspace::setReplayWallClock);
        if (waveform != replayWaveform_) {
            connectFrameWaveform(waveform);
        }
    }
}

// The replay signals of a frame Waveform other than "replayWaveform", whose
// own the widget tree connects: once per Waveform.
void ReplayWorkspace::connectFrameWaveform(Waveform* waveform) {
    std::erase_if(connectedWaveforms_, [](const QPointer<Waveform>& known) { return known.isNull(); });
    const bool known = std::any_of(connectedWaveforms_.begin(), connectedWaveforms_.end(),
                                   [waveform](const QPointer<Waveform>& entry) { return entry == waveform; });
    if (known) {
        return;
    }
    connectedWaveforms_.emplace_back(waveform);
    connect(waveform, &Waveform::replayWindowChanged, this, &ReplayWorkspace::updateReplayPlots);
    connect(waveform, &Waveform::replayCursorRequested, this,
            [this, waveform](double seconds) { seekReplay(seconds, waveform); });
    connect(waveform, &Waveform::replayCursorCleared, this, &ReplayWorkspace::clearReplayCursor);
    connect(waveform, &Waveform::replayInteractionStarted, this, &ReplayWorkspace::pauseReplay);
}

void ReplayWorkspace::setReplayWallClock(bool on) {
    replayWallClock_ = on;
    for (const WaveformBinding& binding : replayPlotDeck_->frameWaveforms()) {
        binding.waveform->setWallClockOrigin(controller_.replayStartTime(), on, controller_.replayTimeOrigin());
    }
    updateReplayReadouts(false);
}

void ReplayWorkspace::updateReplayProgress() {
    const ReplayLoadProgress progress = controller_.replayLoadProgress();
    replayLoadBar_->setVisible(progress.loading);
    if (progress.loading) {
        const double ratio =
            progress.bytesTotal == 0
                ? 0.0
                : std::min(static_cast<double>(progress.bytesDone) / static_cast<double>(progress.bytesTotal), 1.0);
        replayLoadProgress_->setValue(static_cast<int>(std::lround(ratio * 1000.0)));
        const QString text = tr("正在后台加载剩余数据 · %1%（%2 / %3）")
                                 .arg(std::lround(ratio * 100.0))
                                 .arg(formatByteSize(progress.bytesDone), formatByteSize(progress.bytesTotal));
        if (replayLoadLabel_->text() != text) {
            replayLoadLabel_->setText(text);
        }
    }

    const std::shared_ptr<ReplayArchive> archive = this->archive();
    if (archive == nullptr) {
        return;
    }
    std::set<std::string> withData;
    double tMin = std::numeric_limits<double>::infinity();
    double tMax = -std::numeric_limits<double>::infinity();
    for (const ChannelDescriptor& channel : controller_.replayDisplayChannels()) {
        ReplayChannelCache& entry = replayPointsByChannel_[channel.id];
        const std::optional<ReplayChannelSummary> summary = archive->channelSummary(channel.id);
        if (summary && takeSummary(entry, *summary)) {
            withData.insert(channel.id);
            tMin = std::min(tMin, entry.points.front().time);
            tMax = std::max(tMax, entry.points.back().time);
        }
    }
    if (!withData.empty()) {
        toggleReplaySpectrum_->setEnabled(true);
        // Handing over the same set again would clear the user's ticks; a
        // channel that gets its first data while the rest loads adds to the
        // set, and the ticks already made stay.
        ChannelModel& statusModel = link_->statusModel();
        if (withData != statusModel.exportableChannels()) {
            const std::set<std::string> ticked = statusModel.exportSelection();
            statusModel.setExportableChannels(std::move(withData));
            for (int row = 0; row < statusModel.rowCount(); ++row) {
                const QModelIndex index = statusModel.index(row, 0);
                if (ticked.contains(index.data(ChannelModel::ChannelIdRole).toString().toStdString())) {
                    statusModel.setData(index, Qt::Checked, Qt::CheckStateRole);
                }
            }
        }
    }
    if (!std::isfinite(tMin) || tMax < tMin) {
        return;
    }
    updateReplayTimeRangeLabel(replayTimestamp_, controller_.replayStartTime(), !replayPointsByChannel_.empty(),
                               controller_.replayTimeOrigin(), tMin, tMax);
    for (const WaveformBinding& binding : replayPlotDeck_->frameWaveforms()) {
        binding.waveform->extendReplayRange(tMin, tMax);
    }
    enablePlaybackControls();
    if (progress.loading) {
        const SteadyClock::TimePoint now = playbackClock_->now();
        if (lastLoadRedraw_ && now - *lastLoadRedraw_ < kLoadRedrawInterval) {
            return;
        }
        lastLoadRedraw_ = now;
    }
    updateReplayPlots();
}

void ReplayWorkspace::enablePlaybackControls() {
    const std::size_t points = timeline().size();
    replayPlayPause_->setEnabled(points > 1);
    replayHome_->setEnabled(points >= 1);
    replaySpeed_->setEnabled(points >= 1);
    replayWaveform_->setEnabled(points >= 1);
    replayFullView_->setEnabled(points >= 1);
    replayClearSelection_->setEnabled(points >= 1);
}

void ReplayWorkspace::showRecordSnapshot() {
    const std::vector<ChannelDescriptor>& channels = controller_.replayChannels();
    const auto found = std::find_if(channels.begin(), channels.end(), [this](const ChannelDescriptor& channel) {
        return channel.id == selectedReplayChannel_;
    });
    if (found == channels.end()) {
        // Nothing to show: no control or read-out keeps the last recording's state.
        enablePlaybackControls();
        updateReplayReadouts(true);
        emit recordSnapshotShown(nullptr);
        return;
    }
    replayPlotDeck_->setSelectedChannel(selectedReplayChannel_);
    if (replayPositionReset_) {
        replayPositionReset_ = false;
        const std::span<const SeriesPoint> points = timeline();
        replayPosition_ = points.empty() ? 0.0 : points.front().time;
    }
    updateReplayPlots();
    enablePlaybackControls();
    updateReplayReadouts(true);
    emit recordSnapshotShown(&*found);
}

} // namespace tovrin::desktop
