/*
 * Collects one calibration point at a time by averaging the samples of one channel until a target
 * count is reached. A capture is armed under the engine lock, fed sample by sample from
 * processBlock, and ends either complete or with a message saying why the point was refused. The
 * three methods share capture_, whose active flag decides whether a sample or the deadline check
 * has any effect.
 */
#include "engine/acquisition_engine.h"

#include "core/sample_flags.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

namespace tovrin {

namespace {

constexpr double kMinCaptureSeconds = 0.1;
constexpr double kMaxCaptureSeconds = 10.0;
constexpr std::uint64_t kMinCaptureSamples = 2;
// However short the capture, a channel that stops delivering fails it after this.
constexpr auto kCaptureTimeout = std::chrono::seconds(15);

constexpr const char* kInputOverRange = "输入信号超出量程，本点未接受";
constexpr const char* kOutsideElectricalCalibration = "超出设备电气标定范围，本点未接受";
constexpr const char* kInvalidDeviceVoltage = "固件校准电压无效，本点未接受";
constexpr const char* kCaptureTimedOut = "标定点采集超时";

} // namespace

std::uint64_t AcquisitionEngine::startCalibrationCapture(const std::string& channelId, double seconds) {
    const std::lock_guard lock(mutex_);
    // The finiteness test is needed besides the range: NaN compares false with both bounds and
    // would pass them.
    if (!running_ || capture_.active || anyTaskActive() || !std::isfinite(seconds) || seconds < kMinCaptureSeconds ||
        seconds > kMaxCaptureSeconds) {
        throw std::logic_error("请先开始预览，等待当前采集完成");
    }
    const ChannelDescriptor* channel = channelById(channelId);
    if (!channel) {
        throw std::invalid_argument("Unknown channel");
    }
    if (channel->calculated && !channel->deviceCalculated) {
        throw std::logic_error("标定采点需要物理输入通道");
    }
    capture_.clear();
    capture_.active = true;
    // Rounded up, so a fraction of a sample counts as one more: 0.1 s at 25 samples per second
    // gives 2.5 and a target of 3, while 0.1 s at 10 gives 1, raised to the minimum of 2.
    const double wanted = std::ceil(seconds * sampleRateHz(channel->rate));
    capture_.target = std::max(static_cast<std::uint64_t>(wanted), kMinCaptureSamples);
    capture_.channelId = channelId;
    capture_.m2 = 0.0;
    capture_.deadline = steadyNanoseconds(clock_->now() + kCaptureTimeout);
    capture_.number = ++capturesStarted_;
    return capture_.number;
}

void AcquisitionEngine::captureSample(const ChannelDescriptor& channel, double raw, double value, bool inputOverRange,
                                      bool alarm, std::uint32_t flags, bool indexJump) {
    if (!capture_.active) {
        return;
    }
    // A device voltage channel is calibrated on its engineering value, any
    // other channel on its raw code.
    const double captured = channel.deviceCalculated ? value : raw;
    const bool deviceVoltageUnusable =
        channel.deviceCalculated && ((flags & SampleFlags::deviceInvalid) != 0 || alarm);
    // One unusable sample ends the whole capture without a result instead of being left out of the
    // mean. An input over range is reported ahead of an alarm when both apply.
    if (inputOverRange || !std::isfinite(captured) || deviceVoltageUnusable) {
        capture_.active = false;
        capture_.message = inputOverRange ? kInputOverRange : alarm ? kOutsideElectricalCalibration
                                                                    : kInvalidDeviceVoltage;
        return;
    }
    if (!std::isfinite(value)) {
        return; // an ordinary channel's unusable engineering value only skips the sample
    }
    ++capture_.count;
    capture_.flags |= flags | (indexJump ? SampleFlags::gap : 0U);
    const double oldMean = capture_.mean;
    // Running mean and sum of squared deviations, so no samples are stored. The product needs the
    // mean from before and after the update: 10 then 14 moves the mean from 10 to 12, adds 4 * 2 =
    // 8, and gives sqrt(8 / 2) = 2.
    capture_.mean += (captured - oldMean) / static_cast<double>(capture_.count);
    capture_.m2 += (captured - oldMean) * (captured - capture_.mean);
    capture_.standardDeviation = std::sqrt(std::max(capture_.m2 / static_cast<double>(capture_.count), 0.0));
    if (capture_.count >= capture_.target) {
        capture_.active = false;
        capture_.complete = true;
    }
}

void AcquisitionEngine::checkCaptureDeadline(SteadyClock::TimePoint now) {
    if (capture_.active && steadyNanoseconds(now) > capture_.deadline) {
        capture_.active = false;
        capture_.message = kCaptureTimedOut;
    }
}

} // namespace tovrin
