// What the replay page reads at the cursor: the frames' cursor texts, the
// tare buttons, the numeric cards with their window statistics and the
// channel status table's values.
#include "desktop/window/replay_workspace.h"

#include "core/runtime_text.h"
#include "core/sample_flags.h"
#include "desktop/controller/controller.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/replay_texts.h"
#include "desktop/window/replay_window_link.h"

#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QVariantMap>

#include <algorithm>

namespace tovrin::desktop {

// The archive answers whenever there is one, and the cache entry stands in without it. The value
// comes before tare; callers subtract the tare themselves.
std::optional<ReplayCursorValue> ReplayWorkspace::replayCursorValues(const std::string& channelId, double time) const {
    if (const std::shared_ptr<ReplayArchive> archive = this->archive(); archive != nullptr) {
        return archive->cursorValues(channelId, time);
    }
    const ReplayChannelCache* entry = cacheEntry(channelId);
    return entry != nullptr ? cachedCursorValue(*entry, time) : std::nullopt;
}

// Holds a key for every cached channel, even one without a value at the cursor. Readers therefore
// have to check the optional as well as the lookup.
ReplayWorkspace::CursorValues ReplayWorkspace::cursorValuesAtPosition() const {
    CursorValues values;
    for (const auto& [id, entry] : replayPointsByChannel_) {
        values.emplace(id, replayCursorValues(id, replayPosition_));
    }
    return values;
}

// Looks the values up once and shares them, so cards, status table, tare buttons and frame texts
// agree on the same samples. forceCards is passed on to the numeric deck.
void ReplayWorkspace::updateReplayReadouts(bool forceCards) {
    const CursorValues values = cursorValuesAtPosition();
    refreshReplayValues(forceCards, values);

    const bool hasTimeline = !timeline().empty();
    const auto selected = values.find(selectedReplayChannel_);
    // Taring needs a visible cursor and a value under it. Restoring, below, needs no cursor, just
    // a timeline and a tare other than zero.
    replayTare_->setEnabled(replayCursorActive_ && hasTimeline && selected != values.end() && selected->second);
    const ReplayChannelCache* entry = cacheEntry(selectedReplayChannel_);
    replayRestore_->setEnabled(hasTimeline && entry != nullptr && entry->tare != 0.0);

    updateFrameReadouts(values);
}

void ReplayWorkspace::updateFrameReadouts(const CursorValues& values) {
    const std::span<const SeriesPoint> points = timeline();
    // The prefix is the same for all frames, so it is built once, outside the loop. An empty
    // timeline passes no first and last time.
    const QString prefix =
        replayCursorPrefix(replayPosition_, controller_.replayTimeOrigin(), replayWallClock_, controller_.replayStartTime(),
                           points.empty() ? std::nullopt : std::optional<double>(points.front().time),
                           points.empty() ? std::nullopt : std::optional<double>(points.back().time));
    for (const WaveformBinding& binding : replayPlotDeck_->frameWaveforms()) {
        // Without a cursor, or in a frame without channels, an empty cursor is set, which removes
        // what an earlier pass left there.
        if (!replayCursorActive_ || binding.channelIds.empty()) {
            binding.waveform->setReplayCursor(std::nullopt, QString());
            continue;
        }
        QStringList parts;
        for (const std::string& id : binding.channelIds) {
            const ChannelDescriptor* channel = listedChannel(id);
            const auto value = values.find(id);
            if (channel == nullptr || value == values.end()) {
                continue;
            }
            const QString unit =
                channel->scale.valid ? QString::fromStdString(channel->sensor.unit) : QStringLiteral("count");
            // The at() lookup relies on the values having been collected from the same cache, with
            // no rebuild in between; a missing key would throw.
            const QString text = replayValueText(value->second, replayPointsByChannel_.at(id).tare, unit);
            // A frame with one channel shows the bare text. With more, the name goes in front, as
            // in "A 1.2 / B 3.4" after the prefix.
            parts.append(binding.channelIds.size() == 1 ? text
                                                        : translateCoreLabel(channel->name) + QLatin1Char(' ') + text);
        }
        binding.waveform->setReplayCursor(replayPosition_, prefix + parts.join(QStringLiteral(" / ")));
    }
}

// Sets or clears the tare of the selected channel. Without a cache entry, or without a value at
// the cursor when taring, the old tare stays.
void ReplayWorkspace::setReplayTare(bool tare) {
    ReplayChannelCache* entry = cacheEntry(selectedReplayChannel_);
    if (entry == nullptr) {
        return;
    }
    if (tare) {
        const std::optional<ReplayCursorValue> value = replayCursorValues(selectedReplayChannel_, replayPosition_);
        if (!value) {
            return;
        }
        // The value is the one before tare, so a second tare replaces the first instead of adding
        // to it: taring at 5.2 and later at 7.0 leaves 7.0, and the sample there reads 0.
        entry->tare = value->value;
    } else {
        entry->tare = 0.0;
    }
    // Curves, limits and read-outs each subtract the tare when they are built, so both updates are
    // needed to keep them in step.
    updateReplayPlots();
    updateReplayReadouts(true);
}

void ReplayWorkspace::refreshReplayValues(bool forceCards) {
    refreshReplayValues(forceCards, cursorValuesAtPosition());
}

// Dresses the cursor values up as a live snapshot, so that the numeric deck and the status table
// take replay values in the form they take live ones. Channels without a value at the cursor are
// left out.
void ReplayWorkspace::refreshReplayValues(bool forceCards, const CursorValues& values) {
    AcquisitionSnapshot snapshot;
    for (const auto& [id, value] : values) {
        if (!value) {
            continue;
        }
        const ReplayChannelCache& entry = replayPointsByChannel_.at(id);
        ChannelLiveStatus status;
        status.id = id;
        status.samples = 1;
        status.lastValue = value->value - entry.tare;
        // This flag describes the sample at the cursor, whereas rangeAlarmSeen below comes from
        // the flags kept for the whole cache entry. A channel can thus show the alarm while its
        // current sample is in range.
        status.flags = value->overRange ? SampleFlags::overRange : 0;
        status.lastRaw = value->raw;
        // The extremes come from the cache entry, not from the cursor, and shift with the tare: -1
        // and 4 with a tare of 1.5 become -2.5 and 2.5.
        status.minimum = entry.minimum - entry.tare;
        status.maximum = entry.maximum - entry.tare;
        // Counted from the recording's start, as the cursor and the axis are.
        status.lastTime = value->time - controller_.replayTimeOrigin();
        status.rangeAlarmSeen = entry.flags != 0;
        snapshot.channels.push_back(std::move(status));
    }
    // A replay card reads at the cursor: until there is one it shows nothing,
    // as the status table does.
    replayNumericDeck_->updateNumericValues(replayCursorActive_ ? snapshot : AcquisitionSnapshot{},
                                            controller_.replayChannels(), selectedReplayChannel_, forceCards);

    // The cards above are updated even when the replay page is hidden. The status table belongs to
    // the window, so replay values must not be written into it while another page is shown.
    if (!link_->replayPageShown()) {
        return;
    }
    link_->statusModel().updateValues(replayCursorActive_ ? snapshot : AcquisitionSnapshot{}, true);
    QVariantMap colours;
    for (const auto& [id, colour] : replayPlotDeck_->curveColors()) {
        colours.insert(QString::fromStdString(id), colour.name());
    }
    QTableView& table = link_->valuesTable();
    // The colours travel to the table as a property keyed by channel id. Setting a property does
    // not by itself repaint the cells, hence the update of the viewport.
    table.setProperty("curveColors", colours);
    table.viewport()->update();
}

// Statistics over the given number of seconds up to the cursor, with the tare applied. A channel
// without a cache entry gives a default result.
WindowStatistics ReplayWorkspace::replayWindowStatistics(const std::string& channelId, double seconds) const {
    const ReplayChannelCache* entry = cacheEntry(channelId);
    if (entry == nullptr) {
        return {};
    }
    // The window ends at the sample the cursor shows, which may lie just
    // after the cursor: a maximum below the shown value would contradict it.
    const std::optional<ReplayCursorValue> shown = replayCursorValues(channelId, replayPosition_);
    // With the cursor at 10.00 s, a shown sample at 10.02 s and a length of 5 s, the window runs
    // from 5.02 to 10.02 s. A shown sample at 9.98 s leaves its end at 10.00 s, as does having no
    // sample.
    const double to = shown ? std::max(replayPosition_, shown->time) : replayPosition_;
    const double from = to - seconds;
    const std::shared_ptr<ReplayArchive> archive = this->archive();
    const WindowStatistics statistics = archive != nullptr ? archive->rangeStatistics(channelId, from, to)
                                                           : cachedWindowStatistics(*entry, from, to);
    // Both sources compute on values before tare, so it is applied once here, whichever of them
    // answered.
    return taredStatistics(statistics, entry->tare);
}

} // namespace tovrin::desktop
