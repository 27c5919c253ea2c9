#include "engine/acquisition_engine.h"
#include "core/vector_contains.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace tovrin {

namespace {

constexpr double kWholeHistoryDisplaySeconds = 60.0;

bool validWindowLength(double seconds) {
    return seconds == 0.0 || (std::isfinite(seconds) && seconds >= 0.1 && seconds <= 60.0);
}

// The window lengths a channel's series are built for: those of the plot
// windows that show it, each once in request order; else the one window of
// the display.
std::vector<double> windowLengthsOf(const std::string& channelId, const std::vector<PlotWindowRequest>& plotWindows,
                                    bool wholeHistory, double displayWindowSeconds) {
    std::vector<double> lengths;
    for (const PlotWindowRequest& request : plotWindows) {
        if (contains(request.channelIds, channelId) && std::find(lengths.begin(), lengths.end(), request.windowSeconds) == lengths.end()) {
            lengths.push_back(request.windowSeconds);
        }
    }
    if (lengths.empty()) {
        lengths.push_back(wholeHistory ? 0.0 : displayWindowSeconds);
    }
    return lengths;
}

// The frozen window lengths keep display buckets of their own: their
// windows start a little differently from the live display's (only the
// plotted channels set their spacing), and one set of kept buckets asked for
// two starts would start afresh on every refresh.
std::string frozenSeriesKey(const std::string& channelId) {
    return "\x01" + channelId;
}

} // namespace

AcquisitionEngine::DisplayParameters AcquisitionEngine::frozenDisplay(const DisplayParameters& display,
                                                                      double windowSeconds) {
    DisplayParameters frozen = display;
    frozen.plotWindows.clear();
    frozen.wholeHistory = windowSeconds == 0.0;
    frozen.displayWindowSeconds = frozen.wholeHistory ? kWholeHistoryDisplaySeconds : windowSeconds;
    return frozen;
}

AcquisitionEngine::SeriesContext AcquisitionEngine::seriesContext(const DisplayParameters& display) const {
    SeriesContext context;
    context.display = &display;
    if (started_ && running_) {
        context.runSeconds = elapsedSeconds();
    }
    // Every displayed channel's windows start by the coarsest spacing among
    // them, so that plots of channels with different rates line up.
    for (const ChannelDescriptor& channel : channels_) {
        const bool inPlotWindow = std::any_of(
            display.plotWindows.begin(), display.plotWindows.end(),
            [&](const PlotWindowRequest& request) { return contains(request.channelIds, channel.id); });
        if (!isDisplayed(channel.id, display) && !inPlotWindow) {
            continue;
        }
        context.displayedSpacing = std::max(context.displayedSpacing, 1.0 / sampleRateHz(channel.rate));
        const auto live = liveStates_.find(channel.id);
        if (live != liveStates_.end() && live->second.interval > 0.0) {
            context.displayedSpacing = std::max(context.displayedSpacing, live->second.interval);
        }
    }
    return context;
}

bool AcquisitionEngine::isDisplayed(const std::string& channelId, const DisplayParameters& display) {
    return channelId == display.selectedId || contains(display.plottedIds, channelId);
}

SeriesRequest AcquisitionEngine::seriesRequest(const ChannelDescriptor& channel, const ChannelLiveState& live,
                                               const SeriesContext& context, double windowSeconds) {
    const auto& history = live.history;
    double spacing = history.size() < 2 ? 1.0 / sampleRateHz(channel.rate)
                                        : history[history.size() - 1].time - history[history.size() - 2].time;
    spacing = std::max(spacing, context.displayedSpacing);
    SeriesRequest request;
    request.windowSeconds = windowSeconds;
    request.mode = context.display->displayMode;
    request.statisticsIntervalSeconds = context.display->statisticsIntervalSeconds;
    request.windowStart = seriesWindowStart(history.back().time, windowSeconds, spacing, request.mode,
                                            request.statisticsIntervalSeconds, context.runSeconds);
    return request;
}

void AcquisitionEngine::fillSeries(ChannelLiveStatus& status, const ChannelDescriptor& channel,
                                   const ChannelLiveState& live, const SeriesContext& context) {
    const DisplayParameters& display = *context.display;
    const std::vector<double> lengths =
        windowLengthsOf(channel.id, display.plotWindows, display.wholeHistory, display.displayWindowSeconds);
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        const SeriesRequest request = seriesRequest(channel, live, context, lengths[k]);
        DisplaySeries series =
            context.keepSlots
                ? seriesBuilder_.build(context.frozen ? frozenSeriesKey(channel.id) : channel.id, live, request)
                : seriesBuilder_.build(live, request);
        if (k == 0) {
            status.points = std::move(series.points);
            status.bucketSeconds = series.bucketSeconds;
        } else {
            status.series.push_back(std::move(series));
        }
    }
}

void AcquisitionEngine::keepFrozenLengths(const DisplayParameters& display) {
    // The frozen snapshots' windows start as a freeze would start them now;
    // a later freeze starts them later, which the kept buckets follow.
    const DisplayParameters frozen = frozenDisplay(display, 0.0);
    const SeriesContext context = seriesContext(frozen);
    for (const ChannelDescriptor& channel : channels_) {
        const auto found = liveStates_.find(channel.id);
        if (found == liveStates_.end() || found->second.history.empty() || !isDisplayed(channel.id, frozen)) {
            continue;
        }
        for (const double length : kFrozenWindowSeconds) {
            seriesBuilder_.keepUpToDate(frozenSeriesKey(channel.id), found->second,
                                        seriesRequest(channel, found->second, context, length));
        }
    }
}

AcquisitionEngine::FreezeRequest AcquisitionEngine::freezeRequest(const std::vector<double>& windowSeconds,
                                                                  double elapsedSeconds) const {
    if (!std::all_of(windowSeconds.begin(), windowSeconds.end(), validWindowLength)) {
        throw std::invalid_argument("Invalid plot windows");
    }
    // In the mode the shown series have, also while a switch is pending.
    return FreezeRequest{windowSeconds, elapsedSeconds, builtDisplay_, snapshot_->displaySetting, freezeNumber_};
}

std::vector<AcquisitionSnapshot> AcquisitionEngine::frozenSnapshots(const FreezeRequest& request) {
    std::vector<AcquisitionSnapshot> snapshots;
    snapshots.reserve(request.windowSeconds.size());
    for (const double length : request.windowSeconds) {
        AcquisitionSnapshot& snapshot = snapshots.emplace_back();
        snapshot.elapsedSeconds = request.elapsedSeconds;
        snapshot.running = running_;
        // The live display keeps the display buckets of the frozen lengths,
        // which give the same points as a fresh build.
        rebuildStatus(snapshot, frozenDisplay(request.shown, length), true, true);
        snapshot.displaySetting = request.displaySetting;
    }
    return snapshots;
}

std::vector<AcquisitionSnapshot> AcquisitionEngine::snapshotsForWindows(const std::vector<double>& windowSeconds,
                                                                        double elapsedSeconds) {
    // The worker may be reading the live states for a new display setting.
    const std::lock_guard walk(seriesWalkMutex_);
    const std::lock_guard lock(mutex_);
    std::vector<AcquisitionSnapshot> snapshots = frozenSnapshots(freezeRequest(windowSeconds, elapsedSeconds));
    for (AcquisitionSnapshot& snapshot : snapshots) {
        snapshot.spectrum = displayableSpectrum();
    }
    return snapshots;
}

std::optional<std::vector<AcquisitionSnapshot>> AcquisitionEngine::requestFrozenSnapshots(
    const std::vector<double>& windowSeconds, double elapsedSeconds) {
    {
        const std::lock_guard lock(mutex_);
        if (running_) {
            // A run that ends before its worker built them leaves the
            // request to takeFrozenSnapshots.
            FreezeRequest request = freezeRequest(windowSeconds, elapsedSeconds);
            request.number = ++freezeNumber_;
            freezeRequest_ = std::move(request);
            frozenSnapshots_.reset();
            return std::nullopt;
        }
    }
    return snapshotsForWindows(windowSeconds, elapsedSeconds);
}

std::optional<std::vector<AcquisitionSnapshot>> AcquisitionEngine::takeFrozenSnapshots() {
    std::unique_lock<std::mutex> walk(seriesWalkMutex_, std::defer_lock);
    std::unique_lock<std::mutex> lock(mutex_);
    if (freezeRequest_ && !running_) {
        // The run ended before its worker built them: built here under both
        // locks, as with no run.
        lock.unlock();
        walk.lock();
        lock.lock();
        if (freezeRequest_ && !running_) {
            frozenSnapshots_ = frozenSnapshots(*freezeRequest_);
            for (AcquisitionSnapshot& snapshot : *frozenSnapshots_) {
                snapshot.spectrum = displayableSpectrum();
            }
            freezeRequest_.reset();
        }
    }
    std::optional<std::vector<AcquisitionSnapshot>> taken = std::move(frozenSnapshots_);
    frozenSnapshots_.reset();
    return taken;
}

void AcquisitionEngine::cancelFrozenSnapshots() {
    const std::lock_guard lock(mutex_);
    ++freezeNumber_;
    freezeRequest_.reset();
    frozenSnapshots_.reset();
}

void AcquisitionEngine::buildRequestedFreeze(std::unique_lock<std::mutex>& lock) {
    const FreezeRequest request = std::move(*freezeRequest_);
    freezeRequest_.reset();
    lock.unlock();
    std::vector<AcquisitionSnapshot> snapshots;
    {
        const std::lock_guard walk(seriesWalkMutex_);
        snapshots = frozenSnapshots(request);
    }
    lock.lock();
    if (request.number != freezeNumber_) {
        return; // cancelled, or asked anew: the newer request is built next
    }
    for (AcquisitionSnapshot& snapshot : snapshots) {
        snapshot.spectrum = displayableSpectrum();
    }
    frozenSnapshots_ = std::move(snapshots);
}

} // namespace tovrin
