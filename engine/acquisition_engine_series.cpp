#include "engine/acquisition_engine.h"
#include "core/vector_contains.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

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

} // namespace

bool AcquisitionEngine::isDisplayed(const std::string& channelId) const {
    return channelId == display_.selectedId || contains(display_.plottedIds, channelId);
}

AcquisitionEngine::SeriesContext AcquisitionEngine::seriesContext(bool wholeHistory,
                                                                  const std::vector<PlotWindowRequest>& plotWindows,
                                                                  double displayWindowSeconds) const {
    SeriesContext context;
    context.wholeHistory = wholeHistory;
    context.plotWindows = &plotWindows;
    context.displayWindowSeconds = displayWindowSeconds;
    if (started_ && running_) {
        context.runSeconds = elapsedSeconds();
    }
    // Every displayed channel's windows start by the coarsest spacing among
    // them, so that plots of channels with different rates line up.
    for (const ChannelDescriptor& channel : channels_) {
        const bool inPlotWindow =
            std::any_of(plotWindows.begin(), plotWindows.end(),
                        [&](const PlotWindowRequest& request) { return contains(request.channelIds, channel.id); });
        if (!isDisplayed(channel.id) && !inPlotWindow) {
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

void AcquisitionEngine::fillSeries(ChannelLiveStatus& status, const ChannelDescriptor& channel,
                                   const ChannelLiveState& live, const SeriesContext& context) {
    const auto& history = live.history;
    double spacing = history.size() < 2 ? 1.0 / sampleRateHz(channel.rate)
                                        : history[history.size() - 1].time - history[history.size() - 2].time;
    spacing = std::max(spacing, context.displayedSpacing);
    const double newest = history.back().time;
    const std::vector<double> lengths =
        windowLengthsOf(channel.id, *context.plotWindows, context.wholeHistory, context.displayWindowSeconds);
    for (std::size_t k = 0; k < lengths.size(); ++k) {
        SeriesRequest request;
        request.windowSeconds = lengths[k];
        request.mode = display_.displayMode;
        request.statisticsIntervalSeconds = display_.statisticsIntervalSeconds;
        request.windowStart = seriesWindowStart(newest, lengths[k], spacing, request.mode,
                                                request.statisticsIntervalSeconds, context.runSeconds);
        DisplaySeries series =
            context.keepSlots ? seriesBuilder_.build(channel.id, live, request) : seriesBuilder_.build(live, request);
        if (k == 0) {
            status.points = std::move(series.points);
            status.bucketSeconds = series.bucketSeconds;
        } else {
            status.series.push_back(std::move(series));
        }
    }
}

std::vector<AcquisitionSnapshot> AcquisitionEngine::snapshotsForWindows(const std::vector<double>& windowSeconds,
                                                                        double elapsedSeconds) {
    if (!std::all_of(windowSeconds.begin(), windowSeconds.end(), validWindowLength)) {
        throw std::invalid_argument("Invalid plot windows");
    }
    std::vector<AcquisitionSnapshot> snapshots;
    snapshots.reserve(windowSeconds.size());
    const std::vector<PlotWindowRequest> noPlotWindows;
    const std::lock_guard lock(mutex_);
    for (const double length : windowSeconds) {
        AcquisitionSnapshot& snapshot = snapshots.emplace_back();
        snapshot.elapsedSeconds = elapsedSeconds;
        snapshot.running = running_;
        const bool wholeHistory = length == 0.0;
        // The live display's kept display buckets serve a frozen window of
        // the same length, and give the same points as a fresh build.
        rebuildStatus(snapshot, wholeHistory, noPlotWindows, wholeHistory ? kWholeHistoryDisplaySeconds : length,
                      true);
    }
    return snapshots;
}

} // namespace tovrin
