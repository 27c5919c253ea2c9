/*
 * Holds the display choices, such as mode, spectrum, statistics span and plotted channels, and
 * handles frozen snapshots for a fixed view. Each setter checks its value, stores it and refreshes
 * the acquisition so that the change shows. A freeze is either answered by the engine at once or
 * awaited: freezeAwaited_ marks the wait, takeBuiltFreeze collects the result and signals it, and
 * takeFrozenSnapshots hands it over.
 */
#include "desktop/controller/controller.h"

#include "core/translation.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace tovrin::desktop {

namespace {

constexpr double kMinStatisticsSeconds = 0.001;
constexpr double kMaxStatisticsSeconds = 60.0;

} // namespace

// Three outcomes: snapshots ready now, no value when the engine will deliver them later through
// takeBuiltFreeze, or an empty list when the request failed and was reported. The caller must wait
// only in the second case.
std::optional<std::vector<AcquisitionSnapshot>> Controller::freezeSnapshots(std::span<const double> windowSeconds) {
    frozenSnapshots_.clear();
    freezeAwaited_ = false;
    try {
        std::optional<std::vector<AcquisitionSnapshot>> frozen = engine_->requestFrozenSnapshots(
            std::vector<double>(windowSeconds.begin(), windowSeconds.end()), snapshot_.elapsedSeconds);
        freezeAwaited_ = !frozen.has_value();
        return frozen;
    } catch (const std::exception& error) {
        reportOperationError(error);
        return std::vector<AcquisitionSnapshot>{};
    }
}

std::vector<AcquisitionSnapshot> Controller::takeFrozenSnapshots() {
    // Hands the snapshots over and leaves an empty list, so a second call returns nothing.
    return std::exchange(frozenSnapshots_, {});
}

void Controller::cancelFreeze() {
    if (freezeAwaited_) {
        engine_->cancelFrozenSnapshots();
    }
    freezeAwaited_ = false;
    frozenSnapshots_.clear();
}

void Controller::takeBuiltFreeze() {
    if (!freezeAwaited_) {
        return;
    }
    std::optional<std::vector<AcquisitionSnapshot>> frozen = engine_->takeFrozenSnapshots();
    if (!frozen) {
        return;
    }
    // The result is stored and the wait ended before the signal, so a receiver can call
    // takeFrozenSnapshots directly.
    freezeAwaited_ = false;
    frozenSnapshots_ = std::move(*frozen);
    emit frozenSnapshotsReady();
}

void Controller::setLiveSpectrumEnabled(bool on) {
    if (on == liveSpectrumEnabled_) {
        return;
    }
    liveSpectrumEnabled_ = on;
    refreshAcquisition();
}

void Controller::setSpectrumResolution(int resolution) {
    if (resolution != static_cast<int>(SpectrumResolution::Fast) &&
        resolution != static_cast<int>(SpectrumResolution::High)) {
        return;
    }
    const auto value = static_cast<SpectrumResolution>(resolution);
    if (value == spectrumResolution_) {
        return;
    }
    spectrumResolution_ = value;
    // Without a live spectrum the new value is only stored, and the next refresh that needs it
    // picks it up.
    if (liveSpectrumEnabled_) {
        refreshAcquisition();
    }
}

void Controller::setDisplayMode(int mode) {
    // Relies on Envelope being the lowest and Minimum the highest mode; a mode added outside that
    // range would be ignored.
    if (mode < static_cast<int>(DisplayMode::Envelope) || mode > static_cast<int>(DisplayMode::Minimum)) {
        return;
    }
    displayMode_ = static_cast<DisplayMode>(mode);
    refreshAcquisition();
}

void Controller::setStatisticsSeconds(double seconds) {
    // NaN needs the separate test, because both comparisons are false for it. The limits 0.001 and
    // 60 themselves are accepted.
    if (!std::isfinite(seconds) || seconds < kMinStatisticsSeconds || seconds > kMaxStatisticsSeconds) {
        return;
    }
    statisticsSeconds_ = seconds;
    refreshAcquisition();
}

void Controller::setDisplayedChannels(const std::vector<std::string>& ids, const std::vector<PlotWindowRequest>& windows) {
    std::vector<std::string> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    // Repeats are removed before the limit is checked, so they do not count towards it.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    if (sorted.size() > kMaxPlottedChannels) {
        emit message(desktop::tr("最多同时显示16个通道"));
        return;
    }
    // The engine refuses plot windows it cannot serve; asking it before they
    // are stored keeps every later refresh valid.
    try {
        // Only a trial: the result is discarded. If the engine throws, the channels and windows
        // stored earlier remain in use.
        engine_->pollDisplay(selectedChannelId_, false, displayMode_, sorted, windows, liveSpectrumEnabled_,
                             spectrumResolution_, kDisplayWindowSeconds, statisticsSeconds_, SeriesBuild::ByWorker);
    } catch (const std::exception& error) {
        reportOperationError(error);
        return;
    }
    plottedChannels_ = std::move(sorted);
    plotWindows_ = windows;
    refreshAcquisition();
}

} // namespace tovrin::desktop
