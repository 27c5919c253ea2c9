// What the engine tests read and hold inside the engine: its mutex, a
// channel's live state, the manual recording writer, the cached spectrum and
// the FFT it is computed with.
#pragma once

#include "engine/acquisition_engine.h"

namespace tovrin {

struct AcquisitionEngineProbe {
    static std::mutex& mutex(AcquisitionEngine& engine) { return engine.mutex_; }
    static bool running(const AcquisitionEngine& engine) { return engine.running_; }
    // A copy of the channel's live state, taken under the engine mutex; an
    // empty state when the channel has none.
    static ChannelLiveState liveState(AcquisitionEngine& engine, const std::string& id) {
        const std::lock_guard lock(engine.mutex_);
        const auto found = engine.liveStates_.find(id);
        return found == engine.liveStates_.end() ? ChannelLiveState{} : found->second;
    }
    static bool hasLiveState(AcquisitionEngine& engine, const std::string& id) {
        const std::lock_guard lock(engine.mutex_);
        return engine.liveStates_.count(id) != 0;
    }
    static RecordingWriter& manualWriter(AcquisitionEngine& engine) { return engine.recordingWriter_; }
    static void setManualRecordingHasDeviceElectrical(AcquisitionEngine& engine, bool value) {
        const std::lock_guard lock(engine.mutex_);
        engine.manualRecordingHasDeviceElectrical_ = value;
    }
    static AmplitudeSpectrumPtr cachedSpectrum(AcquisitionEngine& engine) {
        const std::lock_guard lock(engine.mutex_);
        return engine.spectrum_;
    }
    // Replaces the live spectrum's FFT (set before the run starts).
    static void setSpectrumFunction(AcquisitionEngine& engine, AcquisitionEngine::SpectrumFunction function) {
        const std::lock_guard lock(engine.mutex_);
        engine.spectrumFunction_ = std::move(function);
    }
};

} // namespace tovrin
