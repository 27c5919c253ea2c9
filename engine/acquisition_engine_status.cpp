/*
 * Makes the snapshots the display reads and answers its polls. rebuildStatus() turns the live
 * states into one status per channel; rebuildSnapshot(), refreshSnapshot() and publishNewSetting()
 * build on it and publish the result in snapshot_, which is replaced and not modified.
 * pollDisplay() stores changed display parameters under a new displaySetting_ number and copies
 * the latest snapshot, which may still belong to an older number. Where seriesWalkMutex_ and
 * mutex_ are both held, seriesWalkMutex_ is taken first.
 */
#include "engine/acquisition_engine.h"
#include "core/vector_contains.h"

#include "engine/task_status_fold.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace tovrin {

namespace {

// The error text in validateDisplayParameters() names 16 as well, so both must change together.
constexpr std::size_t kMaxPlottedChannels = 16;
constexpr std::size_t kMaxPlotWindows = 8;
// Tells the user that the device voltage is invalid: no matching calibration, missing data or an
// ADC alarm.
constexpr const char* kInvalidDeviceVoltage = "设备电气电压无效：无匹配标定、数据缺失或 ADC 报警";

// Both ends count as inside; NaN and infinities do not.
bool within(double x, double low, double high) {
    return std::isfinite(x) && x >= low && x <= high;
}

void validateDisplayParameters(const std::vector<std::string>& plottedIds,
                               const std::vector<PlotWindowRequest>& plotWindows, double displayWindowSeconds,
                               double statisticsIntervalSeconds) {
    if (!within(displayWindowSeconds, 0.1, 60.0)) {
        throw std::invalid_argument("Display window must be between 0.1 and 60 seconds");
    }
    if (!within(statisticsIntervalSeconds, 0.001, 60.0)) {
        throw std::invalid_argument("Statistics window must be between 0.001 and 60 seconds");
    }
    if (plottedIds.size() > kMaxPlottedChannels) {
        throw std::invalid_argument("最多同时显示16个通道");
    }
    const bool windowsValid =
        plotWindows.size() <= kMaxPlotWindows &&
        std::all_of(plotWindows.begin(), plotWindows.end(), [](const PlotWindowRequest& request) {
            // 0.0 stands for the whole history, so it passes although it is below the shortest
            // length of 0.1 s. The display window has the wholeHistory flag for that and must
            // itself be in range.
            return request.windowSeconds == 0.0 || within(request.windowSeconds, 0.1, 60.0);
        });
    if (!windowsValid) {
        throw std::invalid_argument("Invalid plot windows");
    }
}

// Channels calculated by the device itself are left out: their notices do not come from
// mathChannels_.
bool isFormulaChannel(const ChannelDescriptor& channel) {
    return channel.calculated && !channel.deviceCalculated;
}

} // namespace

// Needs mutex_. A startTime_ of 1,000,000,000 ns and a clock at 3,500,000,000 ns give 2.5 s.
// Before started_ is set, and once the run is over, the stored elapsedAtStop_ is returned instead.
double AcquisitionEngine::elapsedSeconds() const {
    if (started_ && running_) {
        return static_cast<double>(steadyNanoseconds(clock_->now()) - startTime_) / 1e9;
    }
    return elapsedAtStop_;
}

// Builds everything with the caller's lock held, the frozen lengths included; the worker's two
// variants below release it for long parts of the work.
void AcquisitionEngine::rebuildSnapshot() {
    auto next = std::make_shared<AcquisitionSnapshot>();
    buildLiveStatus(*next, display_);
    next->spectrum = displayableSpectrum();
    next->displaySetting = displaySetting_;
    builtDisplay_ = display_;
    publishSnapshot(std::move(next));
}

// A poll that already holds the old snapshot keeps reading it through its shared pointer.
void AcquisitionEngine::publishSnapshot(std::shared_ptr<const AcquisitionSnapshot> next) {
    snapshot_ = std::move(next);
    ++snapshotsMade_;
}

std::uint64_t AcquisitionEngine::snapshotsMade() const {
    const std::lock_guard lock(mutex_);
    return snapshotsMade_;
}

// The worker's refresh: under the mutex the live display's series, whose
// kept display buckets leave only what changed to compute; the closed
// slots of the frozen lengths after it, with the mutex released.
void AcquisitionEngine::refreshSnapshot(std::unique_lock<std::mutex>& lock) {
    auto next = std::make_shared<AcquisitionSnapshot>();
    // The round opened here ends with forgetUnused() below, after the frozen lengths, so that it
    // covers the buckets of both parts.
    seriesBuilder_.beginRound();
    rebuildStatus(*next, display_, true);
    next->spectrum = displayableSpectrum();
    next->displaySetting = displaySetting_;
    builtDisplay_ = display_;
    publishSnapshot(std::move(next));
    // Copied because a poll may change display_ as soon as the mutex is released.
    const DisplayParameters shown = display_;
    // pollDisplay() and resetStatistics() take seriesWalkMutex_ before mutex_. Waiting for it here
    // with mutex_ still held could deadlock with them.
    lock.unlock();
    {
        const std::lock_guard walk(seriesWalkMutex_);
        keepFrozenLengths(shown);
        seriesBuilder_.forgetUnused();
    }
    lock.lock();
}

// Reading the history for parameters whose display buckets are not kept yet
// takes as long as the history is, so the worker does it with the mutex
// released: it is the only one that adds samples, and whatever else changes
// the live states, the channel table or the kept series waits for
// seriesWalkMutex_. The interface's polls meanwhile get the previous
// snapshot, marked pending.
void AcquisitionEngine::publishNewSetting(std::unique_lock<std::mutex>& lock) {
    const DisplayParameters wanted = display_;
    // The number is taken together with the parameters. If a poll raises it from 7 to 8 during the
    // build, the snapshot still goes out as 7 and polls keep reporting it as pending.
    const std::uint64_t setting = displaySetting_;
    auto next = std::make_shared<AcquisitionSnapshot>();
    lock.unlock();
    {
        const std::lock_guard walk(seriesWalkMutex_);
        buildLiveStatus(*next, wanted);
    }
    lock.lock();
    next->spectrum = displayableSpectrum();
    next->displaySetting = setting;
    // A freeze takes its parameters from the series on show. Those are the ones built here, not
    // display_, if a poll has changed that meanwhile.
    builtDisplay_ = wanted;
    publishSnapshot(std::move(next));
}

void AcquisitionEngine::buildLiveStatus(AcquisitionSnapshot& target, const DisplayParameters& display) {
    seriesBuilder_.beginRound();
    rebuildStatus(target, display, true);
    keepFrozenLengths(display);
    seriesBuilder_.forgetUnused();
}

// A channel without a live state gets only its id and, if it is a formula channel, a notice. One
// with a state but no history also gets its counters and flags, but no values.
void AcquisitionEngine::rebuildStatus(AcquisitionSnapshot& target, const DisplayParameters& display, bool keepSlots,
                                      bool frozen) {
    target.channels.clear();
    target.channels.reserve(channels_.size());
    SeriesContext context = seriesContext(display);
    context.keepSlots = keepSlots;
    context.frozen = frozen;
    for (const ChannelDescriptor& channel : channels_) {
        ChannelLiveStatus& status = target.channels.emplace_back();
        status.id = channel.id;
        if (isFormulaChannel(channel) && mathChannels_) {
            status.notice = mathChannels_->notice(channel);
        }
        const auto found = liveStates_.find(channel.id);
        if (found == liveStates_.end()) {
            continue;
        }
        const ChannelLiveState& live = found->second;
        status.lastTime = live.lastTime;
        status.interval = live.interval;
        status.samples = live.totalSamples;
        status.lostSamples = live.lostSamples;
        status.invalidCount = live.invalidCount;
        status.flags = live.flags;
        if ((channel.deviceCalculated || channel.scale.voltageInput) && live.pendingGap) {
            status.notice = kInvalidDeviceVoltage;
        }
        if (live.history.empty()) {
            continue;
        }
        status.lastValue = live.history.back().value;
        status.lastRaw = live.lastRaw;
        status.minimum = live.minimum;
        status.maximum = live.maximum;
        status.rangeAlarmSeen = live.rangeAlarmSeen;
        // The check covers both the divisions and front(), which must not be called on an empty
        // container. The front entries are taken as the extremes of the window.
        if (live.windowCount > 0) {
            const double count = static_cast<double>(live.windowCount);
            status.windowMinimum = live.windowMinima.front().value;
            status.windowMaximum = live.windowMaxima.front().value;
            status.windowMean = live.windowSum / count;
            // Rounding in running sums can leave a tiny negative value, whose root would be NaN,
            // hence the clamp. The deviation divides by the count, not by the count minus one: for
            // the values 1 and 3 the squares sum to 10 and windowM2 is 2, which gives an RMS of
            // about 2.236 and a deviation of 1.
            status.windowRms = std::sqrt(std::max(live.windowSumSquares / count, 0.0));
            status.windowStdDev = std::sqrt(std::max(live.windowM2 / count, 0.0));
        }
        // Series are built only for the selected and the plotted channels; the others keep just
        // their figures.
        if (isDisplayed(channel.id, display)) {
            fillSeries(status, channel, live, context);
        }
    }
}

AcquisitionSnapshot AcquisitionEngine::pollDisplay(const std::string& selectedId, bool wholeHistory,
                                                   DisplayMode displayMode, const std::vector<std::string>& plottedIds,
                                                   const std::vector<PlotWindowRequest>& plotWindows, bool spectrumOn,
                                                   SpectrumResolution resolution, double displayWindowSeconds,
                                                   double statisticsIntervalSeconds, SeriesBuild build) {
    // Throws before anything is locked or stored, so a bad request leaves the current setting in
    // force.
    validateDisplayParameters(plottedIds, plotWindows, displayWindowSeconds, statisticsIntervalSeconds);
    AcquisitionSnapshot result;
    std::shared_ptr<const AcquisitionSnapshot> latest;
    std::uint64_t requested = 0;
    std::vector<std::pair<std::string, std::shared_ptr<RecordingWriter>>> taskWriters;
    {
        // A poll that builds changed series itself must not do so while the
        // worker reads the live states for an earlier change.
        std::unique_lock<std::mutex> walk(seriesWalkMutex_, std::defer_lock);
        if (build == SeriesBuild::ByPoll) {
            walk.lock();
        }
        const std::lock_guard lock(mutex_);
        DisplayParameters& stored = display_;
        bool changed = false;
        // A change of resolution alone counts only while the spectrum is on; with it off, it is
        // not stored and makes no new setting number. The old spectrum is dropped at once, as it
        // may belong to another channel or resolution.
        if (spectrumOn != stored.spectrumOn || selectedId != stored.selectedId ||
            (spectrumOn && resolution != stored.resolution)) {
            stored.spectrumOn = spectrumOn;
            stored.resolution = resolution;
            spectrum_.reset();
            changed = true;
        }
        // changed brings a pure spectrum switch into this branch, so that it gets a setting number
        // too. A poll that repeats the stored parameters skips the branch and builds nothing.
        if (changed || selectedId != stored.selectedId || displayWindowSeconds != stored.displayWindowSeconds ||
            wholeHistory != stored.wholeHistory || displayMode != stored.displayMode ||
            statisticsIntervalSeconds != stored.statisticsIntervalSeconds || plottedIds != stored.plottedIds ||
            plotWindows != stored.plotWindows) {
            stored.selectedId = selectedId;
            stored.displayWindowSeconds = displayWindowSeconds;
            stored.wholeHistory = wholeHistory;
            stored.displayMode = displayMode;
            stored.statisticsIntervalSeconds = statisticsIntervalSeconds;
            stored.plottedIds = plottedIds;
            stored.plotWindows = plotWindows;
            ++displaySetting_;
            // A running worker builds them at its next iteration; also when
            // the run is just ending, since it rebuilds the snapshot last.
            if (build == SeriesBuild::ByPoll || !running_) {
                rebuildSnapshot();
            }
        }
        latest = snapshot_;
        requested = displaySetting_;
        result.running = running_;
        result.elapsedSeconds = elapsedSeconds();
        result.failureText = failureText_;
        result.sourceNotes = sourceNotes_;
        result.capture = capture_.result();
        result.captureMessage = capture_.message;
        taskWriters = fillTaskStates(result);
    }
    // The snapshot never changes once made: it is copied without the mutex.
    result.channels = latest->channels;
    result.spectrum = latest->spectrum;
    result.displaySetting = latest->displaySetting;
    // True while the snapshot was built for an earlier setting, for example number 4 when this
    // poll has just made number 5.
    result.displaySettingPending = latest->displaySetting != requested;
    // The writers have locks of their own; their statuses are read without the engine's.
    std::vector<std::pair<std::string, RecordingWriter::Status>> taskRecording;
    taskRecording.reserve(taskWriters.size());
    for (const auto& [name, writer] : taskWriters) {
        taskRecording.emplace_back(name, writer->status());
    }
    result.recording = combineRecordingStatuses(recordingWriter_.status(), taskRecording);
    // While a setting is pending, the snapshot may hold points of channels chosen earlier, which
    // this poll did not ask for. Only the copy in result is trimmed; the shared snapshot stays
    // whole.
    for (ChannelLiveStatus& status : result.channels) {
        if (status.id != selectedId && !contains(plottedIds, status.id)) {
            status.points.clear();
        }
    }
    return result;
}

// Takes both locks, since the live states must not be reset while the worker reads them for a
// series with mutex_ released.
void AcquisitionEngine::resetStatistics() {
    const std::lock_guard walk(seriesWalkMutex_);
    const std::lock_guard lock(mutex_);
    for (auto& [id, live] : liveStates_) {
        live.resetStatistics();
    }
    spectrum_.reset();
    spectrumIndex_ = 0;
    // Published at once, so that the display shows the cleared figures even when no worker is
    // running to refresh them.
    rebuildSnapshot();
}

} // namespace tovrin
