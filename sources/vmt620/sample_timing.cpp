#include "sources/vmt620/sample_timing.h"

#include <algorithm>
#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

// Below this rate every frame carries one sample and its own device time.
constexpr double kSlowRateHz = 60.0;
// The drift ratio follows host against device time only inside this window,
// and only after a device second. Each frame moves it by its own share of the
// time constant: four seconds of device time at every rate, so that the host's
// scheduling over a fraction of a second leaves the recorded times alone.
constexpr double kMinDrift = 0.95;
constexpr double kMaxDrift = 1.05;
constexpr double kDriftTimeConstantMs = 4000.0;
constexpr double kDriftSettleSeconds = 1.0;
// A frame handled late, after the reading thread stalled, shows the host's
// lateness, not a clock drift. The correction reads host time no further
// ahead than the device clock runs at the current ratio and a thousandth
// more: ten times any crystal's drift, far below a stall's backlog.
constexpr double kArrivalPace = 1.001;
// A measured period needs this much device time behind it.
constexpr std::uint64_t kMinMeasuredMs = 10;

} // namespace

void SampleTiming::reset() {
    *this = SampleTiming{};
}

FrameTime SampleTiming::stamp(std::uint32_t deviceMs, std::size_t sampleCount, std::uint64_t firstIndex,
                              double rateHz, double hostSeconds) {
    const bool slow = rateHz < kSlowRateHz;
    if (slow && sampleCount != 1) {
        throw std::runtime_error("VMT620 低速采样包的有效点数异常，无法确定样点时间");
    }
    std::uint32_t step = 0;
    if (previousSeen_) {
        // The device clock wraps every 2^32 ms; the unsigned difference spans the wrap.
        step = deviceMs - previousMs_;
        if ((step == 0 && slow) || static_cast<std::int32_t>(step) < 0) {
            throw std::runtime_error("VMT620 设备时间戳重复或倒退，采集已中断");
        }
        totalMs_ += step;
        previousMs_ = deviceMs;
        // No later than a reader keeping pace with the device clock would have seen it.
        const double paced = arrivalBound_ + static_cast<double>(step) / 1000.0 * drift_ * kArrivalPace;
        arrivalBound_ = std::min(hostSeconds, paced);
    } else {
        hostOffset_ = hostSeconds;
        arrivalBound_ = hostSeconds;
        previousMs_ = deviceMs;
        previousSeen_ = true;
    }

    const double deviceSeconds = static_cast<double>(totalMs_) / 1000.0;
    if (deviceSeconds >= kDriftSettleSeconds) {
        const double ratio = (hostSeconds - hostOffset_) / deviceSeconds;
        if (ratio > kMinDrift && ratio < kMaxDrift) {
            const double followed = (arrivalBound_ - hostOffset_) / deviceSeconds;
            const double gain = std::min(1.0, static_cast<double>(step) / kDriftTimeConstantMs);
            drift_ += (followed - drift_) * gain;
        }
    }
    const double scaled = deviceSeconds * drift_;
    const double estimate = scaled + hostOffset_;
    const double period = !slow && totalMs_ >= kMinMeasuredMs && firstIndex != 0
                              ? scaled / static_cast<double>(firstIndex)
                              : 1.0 / rateHz;
    const double n = static_cast<double>(sampleCount);

    FrameTime time;
    if (slow) {
        time.anchor = estimate;
        predicted_ = estimate + period * n;
        return time;
    }
    // Never before the end of the previous block: a late estimate shortens
    // this block's period by an eighth of the lag, down to a quarter period.
    time.anchor = std::max(estimate, predicted_);
    time.samplePeriod = std::max(period * 0.25, period - (time.anchor - estimate) / (8.0 * n));
    predicted_ = time.anchor + *time.samplePeriod * n;
    return time;
}

} // namespace tovrin::vmt620
