#include "sources/vmt620/sample_timing.h"

#include <algorithm>
#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

// Below this rate every frame carries one sample and its own device time.
constexpr double kSlowRateHz = 60.0;
// The drift ratio follows host against device time only inside this window,
// by a hundredth of the difference per frame, and only after a device second.
constexpr double kMinDrift = 0.95;
constexpr double kMaxDrift = 1.05;
constexpr double kDriftGain = 0.01;
constexpr double kDriftSettleSeconds = 1.0;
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
    if (previousSeen_) {
        // The device clock wraps every 2^32 ms; the unsigned difference spans the wrap.
        const std::uint32_t step = deviceMs - previousMs_;
        if ((step == 0 && slow) || static_cast<std::int32_t>(step) < 0) {
            throw std::runtime_error("VMT620 设备时间戳重复或倒退，采集已中断");
        }
        totalMs_ += step;
        previousMs_ = deviceMs;
    } else {
        hostOffset_ = hostSeconds;
        previousMs_ = deviceMs;
        previousSeen_ = true;
    }

    const double deviceSeconds = static_cast<double>(totalMs_) / 1000.0;
    if (deviceSeconds >= kDriftSettleSeconds) {
        const double ratio = (hostSeconds - hostOffset_) / deviceSeconds;
        if (ratio > kMinDrift && ratio < kMaxDrift) {
            drift_ += (ratio - drift_) * kDriftGain;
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
