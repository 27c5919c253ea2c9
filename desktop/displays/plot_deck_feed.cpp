// The plot deck's feeding: one curve per channel of each frame from the
// newest snapshot, and the frozen state, where each frame shows the frozen
// snapshot whose length covers its shown time.
#include "core/runtime_text.h"
#include "desktop/displays/channel_output_limits.h"
#include "desktop/displays/curve_palette.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tovrin::desktop {

namespace {

// Slower channels are noisier per displayed point, so they may show a smaller
// span before automatic scaling stops zooming in.
double spanFactor(const ChannelDescriptor& channel) {
    // A zero numerator or denominator counts as an unknown rate and avoids a division by zero; the
    // next line then treats it as a rate of 1.
    const double rate = channel.rate.numerator != 0 && channel.rate.denominator != 0
                            ? double(channel.rate.numerator) / double(channel.rate.denominator)
                            : 0.0;
    // The factor grows with the square root of the rate: 19200 gives 1, 4800 gives 0.5. It is held
    // between 0.1 and 1.5, so 100 gives 0.1 (from about 0.07) and 76800 gives 1.5 (from 2).
    return std::min(std::max(std::sqrt(std::max(rate, 1.0) / 19200.0), 0.1), 1.5);
}

// The smallest span from the channel's own range, or 0 when it has none.
double ownMinimumSpan(const ChannelDescriptor& channel, double factor) {
    const auto& bridge = channel.sensor.bridgeSettings;
    // The sources are tried in a fixed order and the first usable one decides: bridge range,
    // output range, then computed limits.
    if (bridge.has_value() && bridge->range > 0.0) {
        return factor * bridge->range * 0.015;
    }
    const ChannelScale& scale = channel.scale;
    if (scale.outputRange.has_value() && *scale.outputRange > 0.0) {
        return factor * *scale.outputRange * 0.015;
    }
    if (scale.valid && !scale.referenceFrequencyHz.has_value() && !scale.points.empty()) {
        const std::optional<ValueLimits> limits = channelOutputLimits(scale);
        if (limits && limits->low < limits->high) {
            // The limits span both sides of the range, hence half the share used above: with
            // factor 1, limits of -10 and 10 give 20 * 0.0075 = 0.15, the same as a range of 10 *
            // 0.015.
            return factor * (limits->high - limits->low) * 0.0075;
        }
    }
    return 0.0;
}

} // namespace

std::optional<WaveformSeries> PlotDeck::buildCurve(const std::string& id, const ChannelLiveStatus* status,
                                                   double window, double& frameInterval) const {
    std::size_t position = 0;
    const ChannelDescriptor* channel = channelById(id, &position);
    if (channel == nullptr) {
        return std::nullopt;
    }
    WaveformSeries curve;
    // Without a status the curve has no points but still carries its label, unit, colour and
    // limits.
    if (status != nullptr) {
        // The lengths are compared exactly, so only a window equal to a stored one matches, with 0
        // for the whole acquisition. Any other length falls back to the channel's general points.
        const auto match =
            std::find_if(status->series.begin(), status->series.end(),
                         [window](const DisplaySeries& s) { return s.windowSeconds == window; });
        if (match != status->series.end()) {
            curve.points = match->points;
            // Only ever raised, so after all channels of a frame it holds the coarsest bucket
            // among them.
            frameInterval = std::max(frameInterval, match->bucketSeconds);
        } else {
            curve.points = status->points;
            frameInterval = std::max(frameInterval, status->bucketSeconds);
        }
        curve.error = translateRuntimeText(QString::fromStdString(status->notice));
    }
    curve.label = translateCoreLabel(channel->name);
    curve.unit =
        channel->scale.valid ? QString::fromStdString(channel->sensor.unit) : QStringLiteral("count");
    const auto colour = curveColors_.find(id);
    // The default colour follows the position in channels_, not in the frame, so a channel looks
    // the same in every frame.
    curve.color = colour != curveColors_.end() ? colour->second : defaultCurveColor(position);
    curve.channelId = id;
    curve.ordinal = std::int64_t(position) + 1;
    if (const std::optional<ValueLimits> limits = channelOutputLimits(channel->scale)) {
        curve.hasLimits = true;
        curve.lowLimit = limits->low;
        curve.highLimit = limits->high;
    }
    const double factor = spanFactor(*channel);
    curve.minimumSpan = ownMinimumSpan(*channel, factor);
    if (curve.minimumSpan == 0.0 && channel->calculated && !channel->sensor.unit.empty()) {
        // A calculated channel in a measured unit scales like its sources.
        for (const ChannelDescriptor& other : channels_) {
            // Takes the widest span among the measured channels of that unit: 0.15 and 0.3 give
            // 0.3. The factor remains that of the calculated channel.
            if (!other.calculated && other.sensor.unit == channel->sensor.unit) {
                curve.minimumSpan = std::max(curve.minimumSpan, ownMinimumSpan(other, factor));
            }
        }
    }
    return curve;
}

void PlotDeck::updateLive(const AcquisitionSnapshot& snapshot) {
    // frozen_ is not tested here, so a frozen picture lasts only while the caller feeds no live
    // snapshots.
    feedPlotFrames(snapshot, nullptr);
}

void PlotDeck::feedPlotFrames(const AcquisitionSnapshot& snapshot, Waveform* only) {
    const std::vector<std::string> ids = plotChannelIds();
    std::unordered_map<std::string, const ChannelLiveStatus*> statuses;
    double lastSampleTime = 0.0;
    double latest = 0.0;
    double interval = 0.01;
    for (const ChannelLiveStatus& status : snapshot.channels) {
        // The map points into the snapshot and is valid only during this call.
        statuses.emplace(status.id, &status);
        // Taken before the filter below, so channels that no frame shows count towards the last
        // sample time too.
        lastSampleTime = std::max(lastSampleTime, status.lastTime);
        // A channel with a notice does not move the newest time or the interval, but it stays in
        // statuses, so its curve still shows the notice.
        if (!status.notice.empty() || !std::binary_search(ids.begin(), ids.end(), status.id)) {
            continue;
        }
        if (!status.points.empty()) {
            latest = std::max(latest, status.points.back().time);
        }
        for (const DisplaySeries& series : status.series) {
            if (!series.points.empty()) {
                latest = std::max(latest, series.points.back().time);
            }
        }
        interval = std::max(interval, status.interval);
    }

    // A negative elapsed time marks a snapshot that is not live; the last sample time then stands
    // in for it.
    const bool live = snapshot.elapsedSeconds >= 0.0;
    const double elapsed = live ? snapshot.elapsedSeconds : lastSampleTime;
    for (const PlotFrameView& view : views_) {
        if (only != nullptr && view.waveform != only) {
            continue;
        }
        const double window = view.waveform->autoTimeAxis() ? 0.0 : view.waveform->displaySeconds();
        // Starts afresh for each frame, so coarse buckets in one do not affect the next.
        double frameInterval = interval;
        std::vector<WaveformSeries> curves;
        curves.reserve(view.channelIds.size());
        for (const std::string& id : view.channelIds) {
            const auto found = statuses.find(id);
            std::optional<WaveformSeries> curve =
                buildCurve(id, found != statuses.end() ? found->second : nullptr, window, frameInterval);
            if (curve) {
                curves.push_back(std::move(*curve));
            }
        }
        view.waveform->setSeries(std::move(curves), live, snapshot.running, latest, elapsed, frameInterval);
    }
}

void PlotDeck::applyFrozenSpans() {
    static const AcquisitionSnapshot kEmptySnapshot;
    if (awaitingSnapshots_) {
        return; // the frames keep the picture they were frozen with
    }
    for (PlotFrameView& view : views_) {
        // The last span is the fallback, for an automatic time axis or a time longer than all the
        // others. The loop takes the first span that is long enough, which is the shortest only if
        // they ascend: with spans of, say, 10, 60 and 0, a shown time of 30 picks 60 and 120 picks
        // the last.
        std::size_t k = kFrozenSpanCount - 1;
        if (!view.waveform->autoTimeAxis()) {
            for (std::size_t i = 0; i + 1 < kFrozenSpanCount; ++i) {
                if (frozenSpans[i] >= view.waveform->displaySeconds()) {
                    k = i;
                    break;
                }
            }
        }
        // A change of shown time within the same span needs no new curves. Whoever changes the
        // channels or snapshots must reset frozenSpanIndex first.
        if (k == view.frozenSpanIndex) {
            continue;
        }
        view.frozenSpanIndex = k;
        view.waveform->setFrozenTime(frozen_ ? std::optional<double>(frozenTime_) : std::nullopt);
        // A list shorter than the spans (never from the main window) reads
        // as empty snapshots for the missing lengths.
        feedPlotFrames(k < frozenSnapshots_.size() ? frozenSnapshots_[k] : kEmptySnapshot, view.waveform);
    }
}

void PlotDeck::freeze(std::vector<AcquisitionSnapshot> snapshots) {
    // After holdForFreeze the time is already fixed; reading it again could move the frozen
    // picture to a later moment.
    if (!awaitingSnapshots_) {
        frozenTime_ = primary_->visibleTimeRange().second;
    }
    // Must be cleared before applyFrozenSpans, which returns at once while it is set.
    awaitingSnapshots_ = false;
    frozen_ = true;
    frozenSnapshots_ = std::move(snapshots);
    for (PlotFrameView& view : views_) {
        view.waveform->setFrozenTime(frozenTime_);
        // Forces a feed for every frame, since an index left from an earlier freeze would refer to
        // the former snapshots.
        view.frozenSpanIndex = kFrozenSpanCount;
    }
    applyFrozenSpans();
}

void PlotDeck::holdForFreeze() {
    frozenTime_ = primary_->visibleTimeRange().second;
    frozen_ = true;
    awaitingSnapshots_ = true;
    // Drops the snapshots of an earlier freeze, so that they cannot be taken for the ones still to
    // come.
    frozenSnapshots_.clear();
}

void PlotDeck::resumeLive() {
    frozen_ = false;
    awaitingSnapshots_ = false;
    frozenSnapshots_.clear();
    for (const PlotFrameView& view : views_) {
        // Only the time is released; the curves stay as they are until the next updateLive.
        view.waveform->setFrozenTime(std::nullopt);
    }
}

} // namespace tovrin::desktop
