#pragma once

// The instrument's sample rate measured against its millisecond clock. The
// samples count device time at the nominal rate, exactly as long as the
// converter's divider lands on it; a divider that does not, or a worn
// crystal, makes the stream run fast or slow by more than the host's and the
// instrument's clocks differ. The millisecond clock does not share that
// error, so over the run it shows the rate the samples really come at.
//
// The rate counts as departing from the nominal one only once it does so by
// more than the bound beyond what the clock's millisecond steps leave
// uncertain; from then on the measurement is refined whenever the run has
// doubled in length.

#include <cmath>
#include <cstdint>

namespace tovrin::vmt620 {

class DeviceClockRate {
public:
    // A rate within this of the nominal one keeps the host's and the
    // instrument's clocks together within the drift ratio's bound.
    static constexpr double kRateBound = 200e-6;

    // The frame whose first sample has stream index firstIndex carries a
    // clock reading clockMs milliseconds after the first frame's.
    void add(std::uint64_t clockMs, std::uint64_t firstIndex, double nominalRateHz) {
        if (!started_) {
            started_ = true;
            firstIndex_ = firstIndex;
            return;
        }
        const double clockSeconds = static_cast<double>(clockMs) / 1000.0;
        if (clockSeconds < kShortestRunSeconds || (departs_ && clockSeconds < nextRefineSeconds_)) {
            return;
        }
        const double nominalSeconds = static_cast<double>(firstIndex - firstIndex_) / nominalRateHz;
        const double scale = clockSeconds / nominalSeconds;
        if (!departs_ && std::abs(scale - 1.0) - kClockUncertaintySeconds / clockSeconds <= kRateBound) {
            return;
        }
        departs_ = true;
        scale_ = scale;
        nextRefineSeconds_ = 2.0 * clockSeconds;
    }

    // Device-clock seconds per nominal second: 1 unless the rate departs.
    double scale() const { return departs_ ? scale_ : 1.0; }
    bool departs() const { return departs_; }

private:
    // Shorter runs measure the millisecond steps more than the rate.
    static constexpr double kShortestRunSeconds = 10.0;
    // Each of the two clock readings may lie a millisecond or two off the
    // sample it stamps.
    static constexpr double kClockUncertaintySeconds = 0.004;

    bool started_ = false;
    std::uint64_t firstIndex_ = 0;
    bool departs_ = false;
    double scale_ = 1.0;
    double nextRefineSeconds_ = 0.0;
};

} // namespace tovrin::vmt620
