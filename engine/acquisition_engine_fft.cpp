#include "engine/acquisition_engine.h"

#include <vector>

namespace tovrin {

AmplitudeSpectrumPtr AcquisitionEngine::displayableSpectrum() const {
    if (!display_.spectrumOn || !spectrum_) {
        return nullptr;
    }
    const auto live = liveStates_.find(display_.selectedId);
    if (live == liveStates_.end() || !live->second.inCleanRun) {
        return nullptr;
    }
    // Only a spectrum whose samples all lie in the current clean run is shown.
    const std::uint64_t window = spectrum_->windowSize;
    if (spectrumIndex_ < window || spectrumIndex_ - window < live->second.cleanRunStart) {
        return nullptr;
    }
    return spectrum_;
}

void AcquisitionEngine::updateSpectrum(std::unique_lock<std::mutex>& lock) {
    const std::string selectedId = display_.selectedId;
    const auto found = liveStates_.find(selectedId);
    const ChannelDescriptor* channel = channelById(selectedId);
    if (found == liveStates_.end() || !channel) {
        return;
    }
    const ChannelLiveState& live = found->second;
    const SampleRate rate = channel->rate;
    const SpectrumResolution resolution = display_.resolution;
    const std::uint64_t window = spectrumWindowSize(rate, resolution);
    const bool enoughCleanSamples = live.inCleanRun && live.nextIndex >= live.cleanRunStart &&
                                    live.nextIndex - live.cleanRunStart >= window && live.history.size() >= window;
    if (!enoughCleanSamples || (spectrum_ && live.nextIndex == spectrumIndex_)) {
        return;
    }
    const std::uint64_t index = live.nextIndex;
    std::vector<double> values;
    values.reserve(static_cast<std::size_t>(window));
    const StoredSamples& samples = live.samples();
    for (std::uint64_t p = samples.endPosition() - window; p < samples.endPosition(); ++p) {
        values.push_back(samples.value(p));
    }

    // The FFT runs without the mutex so that display polls do not wait for
    // it; a poll that changes what is shown in the meantime wins.
    lock.unlock();
    AmplitudeSpectrum computed = spectrumFunction_(values.data(), window, rate);
    lock.lock();
    if (display_.spectrumOn && display_.selectedId == selectedId && display_.resolution == resolution) {
        spectrum_ = std::make_shared<const AmplitudeSpectrum>(std::move(computed));
        spectrumIndex_ = index;
    }
}

} // namespace tovrin
