// Feeding the replay frames from the cache or the archive, selecting a
// replay channel and editing the replay display.
#include "desktop/window/replay_workspace.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/displays/channel_output_limits.h"
#include "desktop/displays/curve_palette.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/plot_editor.h"
#include "desktop/displays/waveform.h"

#include <QTabWidget>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// The replay editor's display options: one shared set, fixed in replay.
WaveformDisplayOptions replayEditorOptions() {
    WaveformDisplayOptions options;
    options.bufferedScrolling = true;
    options.displayMode = 0;
    options.statisticsSeconds = 0.1;
    return options;
}

} // namespace

// Returns a pointer into the controller's list, so it must not be kept beyond a change of that
// list. The position is optional and is written when the channel is found; otherwise it keeps the
// caller's value.
const ChannelDescriptor* ReplayWorkspace::listedChannel(const std::string& id, std::size_t* position) const {
    const std::vector<ChannelDescriptor>& listed = controller_.replayDisplayChannels();
    const auto found =
        std::find_if(listed.begin(), listed.end(), [&id](const ChannelDescriptor& channel) { return channel.id == id; });
    if (found == listed.end()) {
        return nullptr;
    }
    if (position != nullptr) {
        *position = static_cast<std::size_t>(found - listed.begin());
    }
    return &*found;
}

// Looks up without inserting, unlike the map's operator[], so asking for an unknown channel does
// not add an empty entry to the cache.
ReplayChannelCache* ReplayWorkspace::cacheEntry(const std::string& id) {
    const auto found = replayPointsByChannel_.find(id);
    return found != replayPointsByChannel_.end() ? &found->second : nullptr;
}

const ReplayChannelCache* ReplayWorkspace::cacheEntry(const std::string& id) const {
    const auto found = replayPointsByChannel_.find(id);
    return found != replayPointsByChannel_.end() ? &found->second : nullptr;
}

// The time axis of the page is the selected channel's cached points. The span borrows them: it
// must not be used after the cache is rebuilt or that entry's points are replaced. Without an
// entry it is empty.
std::span<const SeriesPoint> ReplayWorkspace::timeline() const {
    const ReplayChannelCache* entry = cacheEntry(selectedReplayChannel_);
    return entry != nullptr ? std::span<const SeriesPoint>(entry->points) : std::span<const SeriesPoint>();
}

// Refills the frames with the points of their visible time ranges. Inside changeFrameWindows it
// just leaves a mark, and the outermost batch calls it again at its end.
void ReplayWorkspace::updateReplayPlots() {
    if (batchingWindows_) {
        plotsPending_ = true;
        return;
    }
    // Holding the shared pointer keeps the archive alive until every frame is filled, and has all
    // curves come from the same source.
    const std::shared_ptr<ReplayArchive> archive = this->archive();
    const CurveColorMap& colours = replayPlotDeck_->curveColors();
    for (const WaveformBinding& binding : replayPlotDeck_->frameWaveforms()) {
        const auto [from, to] = binding.waveform->visibleTimeRange();
        std::vector<WaveformSeries> series;
        for (const std::string& id : binding.channelIds) {
            std::size_t position = 0;
            const ChannelDescriptor* channel = listedChannel(id, &position);
            const ReplayChannelCache* entry = cacheEntry(id);
            // A plot layout can name channels this recording does not list or cache; their curves
            // are left out and the rest of the frame is still drawn.
            if (channel == nullptr || entry == nullptr) {
                continue;
            }
            WaveformSeries curve;
            curve.points = archive != nullptr ? archive->envelopePoints(id, from, to)
                                              : cachedPlotPoints(entry->points, from, to);
            // The tare is taken off the curve's own copy. The cached points keep the recorded
            // values, so changing or clearing the tare needs no reload.
            for (SeriesPoint& point : curve.points) {
                point.value -= entry->tare;
            }
            curve.label = translateCoreLabel(channel->name);
            curve.unit = channel->scale.valid ? QString::fromStdString(channel->sensor.unit) : QStringLiteral("count");
            const auto colour = colours.find(id);
            curve.color = colour != colours.end() ? colour->second : defaultCurveColor(position);
            curve.channelId = id;
            // Counted from 1 in the order of the channel list, not in the order within the frame.
            curve.ordinal = static_cast<std::int64_t>(position) + 1;
            curve.minimumSpan = 0.0;
            if (const std::optional<ValueLimits> limits = channelOutputLimits(channel->scale)) {
                curve.hasLimits = true;
                // The limits shift with the curve, so its distance to them stays true: limits of
                // -10 and 10 with a tare of 2 are drawn at -12 and 8.
                curve.lowLimit = limits->low - entry->tare;
                curve.highLimit = limits->high - entry->tare;
            }
            series.push_back(std::move(curve));
        }
        binding.waveform->setSeries(std::move(series), false, false, std::nullopt, 0.0, 0.0);
    }
}

// Does nothing for the channel already selected or for one without a cache entry, so after a
// switch timeline() always has an entry to read.
void ReplayWorkspace::selectReplayChannel(const std::string& channelId) {
    if (channelId == selectedReplayChannel_ || cacheEntry(channelId) == nullptr) {
        return;
    }
    // Comes before the switch, so that the forced read-out of a stopped playback still belongs to
    // the old channel. Below, showRecordSnapshot uses up replayPositionReset_: without a cursor
    // the position goes to the new channel's first point.
    pauseReplay();
    // A visible cursor keeps its time on the new channel.
    replayPositionReset_ = !replayCursorActive_;
    selectedReplayChannel_ = channelId;
    showRecordSnapshot();
}

void ReplayWorkspace::editReplayDisplay(int frame) {
    if (controller_.replayDisplayChannels().empty()) {
        return;
    }
    pauseReplay();
    // On the stack: once the editor returns, nothing can reach it.
    PlotEditor editor(replayPlotDeck_, controller_.replayDisplayChannels(), frame, window(), replayEditorOptions());
    editor.setWindowTitle(tr("编辑回放显示"));
    // Looked up by object name; if the editor has no such tab widget, it opens with its tabs
    // unchanged.
    if (auto* tabs = editor.findChild<QTabWidget*>(QStringLiteral("displayEditorTabs")); tabs != nullptr) {
        tabs->setTabVisible(1, false);
    }
    // A cancelled edit leaves the deck's layout as it was, but playback stays paused.
    if (editor.exec() != QDialog::Accepted) {
        return;
    }
    replayPlotDeck_->setLayout(editor.frames(), editor.arrangement(),
                               PlotAppearance{editor.curveColors(), editor.background()});
    // The new layout may bring new waveforms. They need their replay range and signal connections
    // before they are filled; connectFrameWaveform skips those it already knows, so a kept
    // waveform is not connected twice.
    setupReplayWaveforms();
    updateReplayPlots();
    updateReplayReadouts(false);
}

} // namespace tovrin::desktop
