/*
 * Produces sample blocks for simulated instruments from elapsed time and a per-channel count of
 * samples already delivered. The constructor fills the channel table, the configuration setters
 * change it only while stopped, and `start` resets the counts and the time origin that `read`
 * measures from. Each `read` notes under the table lock which index range of each channel is due,
 * then computes the values after releasing it. Simulated voltages and IEPE tones may change in
 * between, so they reach the signal models through atomics and a second lock.
 */
#include "sources/simulator.h"

#include "core/calibration.h"
#include "core/sample_flags.h"
#include "core/units.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace tovrin {

namespace {

constexpr std::int32_t kMultiDeviceMode = 1;
constexpr int kAnalogueInputs = 6;
constexpr int kDigitalInputs = 2;
// Upper limit for one channel's block in one `read`. A longer backlog is spread over later reads:
// with 10000 samples due and none produced, the first block holds 4096 and 5904 stay due.
constexpr std::uint64_t kMaxBlockSamples = 4096;
constexpr std::chrono::milliseconds kReadPacing{10};

constexpr const char* kStopBeforeConfiguring = "Stop acquisition before configuring";
constexpr const char* kStopAcquisition = "请先停止采集";

// Samples of a rate that have fallen due after `elapsed` seconds, truncated.
// Times before the start or beyond the counter's range stay within bounds
// instead of converting an out-of-range double.
std::uint64_t dueSamples(double elapsedSeconds, const SampleRate& rate) {
    const double due = elapsedSeconds * sampleRateHz(rate);
    // Written as a negated comparison so that a NaN product also ends here, together with negative
    // times and anything short of one whole sample.
    if (!(due >= 1.0)) {
        return 0;
    }
    // 2 to the power 64 is the first value the counter cannot hold; converting it or anything
    // larger would be undefined behaviour.
    if (due >= 0x1p64) {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(due);
}

bool isSupportedRate(const ChannelDescriptor& channel, const SampleRate& rate) {
    return std::any_of(channel.supportedRates.begin(), channel.supportedRates.end(),
                       [&](const SampleRate& supported) { return sameSampleRate(supported, rate); });
}

bool isSupportedGain(const ChannelDescriptor& channel, std::uint16_t gain) {
    return std::find(channel.supportedGains.begin(), channel.supportedGains.end(), gain) !=
           channel.supportedGains.end();
}

bool supportsMeasurementType(const ChannelDescriptor& channel, MeasurementType type) {
    if (!channel.inputModeSwitchable || !channel.measurementType) {
        return false;
    }
    const auto& supported = channel.measurementType->supported;
    return std::find(supported.begin(), supported.end(), type) != supported.end();
}

} // namespace

// Snapshot of one channel, taken by `read` under mutex_, so that `samplesFor` can work without the
// channel table. It covers the stream indices firstIndex to firstIndex + count - 1.
struct Simulator::BlockJob {
    std::size_t position = 0; // place in the channel table
    std::string channelId;
    std::string channelName;
    InputKind input = InputKind::bridge;
    std::optional<MeasurementType> measurementType;
    SampleRate rate;
    double scaleFactor = 1.0;
    std::uint64_t firstIndex = 0;
    std::uint64_t count = 0;
};

// A null clock falls back to the system steady clock. The table order is fixed here: the bridge at
// position 0, then in mode 1 the analogue inputs at 1 to 6 and the digital inputs at 7 and 8.
// Positions later set the phase of the bridge and default IEPE signals.
Simulator::Simulator(std::int32_t mode, std::shared_ptr<SteadyClock> clock)
    : clock_(clock ? std::move(clock) : systemSteadyClock()) {
    ChannelDescriptor bridge = simulatedBridgeChannel();
    bridge.bridgeExcitationVolts = 5.0;
    channels_.push_back(std::move(bridge));
    if (mode != kMultiDeviceMode) {
        return;
    }
    for (int number = 1; number <= kAnalogueInputs; ++number) {
        ChannelDescriptor input = simulatedAnalogueInput(number);
        // The state and voltage entries must exist before `applyInputMode`, which looks them up
        // with `at` and would otherwise throw. Digital inputs get neither, so `setInputMode` and
        // `setSimulatedVoltage` refuse them.
        channelStates_.emplace(input.id, SimulatedChannelState{});
        simulatedVoltages_.try_emplace(input.id, 0.0);
        const MeasurementType initial = input.measurementType->current;
        applyInputMode(input, initial);
        channels_.push_back(std::move(input));
    }
    for (int number = 1; number <= kDigitalInputs; ++number) {
        channels_.push_back(simulatedDigitalInput(number));
    }
}

Simulator::~Simulator() = default;

std::vector<ChannelDescriptor> Simulator::channels() const {
    const std::lock_guard lock(mutex_);
    return channels_;
}

void Simulator::configureInput(const std::string& channelId, const InputConfiguration& configuration) {
    const std::lock_guard lock(mutex_);
    refuseWhileRunning(kStopBeforeConfiguring);
    const ChannelDescriptor* channel = findChannel(channelId);
    if (channel == nullptr) {
        throw std::invalid_argument("Unknown channel");
    }
    // Only the fixed bridge input of the bridge instrument has sense lines.
    const bool sixWireAllowed = channel->input == InputKind::bridge && !channel->inputModeSwitchable;
    // The checks all come before the first write, so a refused configuration leaves the whole
    // sample group as it was.
    if (!isSupportedRate(*channel, configuration.rate) || !isSupportedGain(*channel, configuration.gain) ||
        (configuration.sixWire && !sixWireAllowed)) {
        throw std::invalid_argument("Unsupported input configuration");
    }
    // Channels of one sample group share a converter, so they change together.
    const std::string groupId = channel->groupId;
    for (ChannelDescriptor& member : channels_.allForChange()) {
        if (member.groupId == groupId) {
            member.rate = configuration.rate;
            member.gain = configuration.gain;
            member.sixWire = configuration.sixWire;
        }
    }
}

void Simulator::setInputMode(const std::string& channelId, MeasurementType type,
                             std::optional<double> voltageRangeVolts) {
    const std::lock_guard lock(mutex_);
    refuseWhileRunning(kStopBeforeConfiguring);
    ChannelDescriptor* channel = findChannel(channelId);
    const auto state = channelStates_.find(channelId);
    if (channel == nullptr || state == channelStates_.end() || !supportsMeasurementType(*channel, type)) {
        throw std::invalid_argument("Unsupported input mode");
    }
    // Voltage and IEPE each remember their own range, so choosing 5 V for one leaves the other
    // alone. Without a range argument both stay as they were; a range given with another type is
    // refused.
    if (voltageRangeVolts) {
        const bool rangedType = type == MeasurementType::voltage || type == MeasurementType::iepe;
        const double range = *voltageRangeVolts;
        if (!rangedType || (range != 5.0 && range != 10.0)) {
            throw std::invalid_argument("Unsupported voltage range");
        }
        double& remembered =
            type == MeasurementType::voltage ? state->second.voltageRangeVolts : state->second.iepeRangeVolts;
        remembered = range;
    }
    applyInputMode(*channel, type);
}

void Simulator::setExcitationVoltage(const std::string& channelId, double volts) {
    const std::lock_guard lock(mutex_);
    refuseWhileRunning(kStopBeforeConfiguring);
    ChannelDescriptor* channel = findChannel(channelId);
    const auto state = channelStates_.find(channelId);
    // The fixed bridge instrument is refused here too: it has no state entry, so its excitation
    // stays at the 5 V set in the constructor.
    if (channel == nullptr || state == channelStates_.end() || !channel->inputModeSwitchable ||
        channel->input != InputKind::bridge) {
        throw std::invalid_argument("此通道不支持切换桥路激励电压");
    }
    if (volts != 5.0 && volts != 10.0) {
        throw std::invalid_argument("桥路激励电压仅支持 5 V 或 10 V");
    }
    // Kept in two places: the descriptor holds the present value, while the state is what later
    // input-mode switches are given.
    state->second.excitationVolts = volts;
    channel->bridgeExcitationVolts = volts;
}

void Simulator::setBridgeSensor(const std::string& channelId, const BridgeSettings& settings,
                                std::optional<std::uint32_t> sensorSerial) {
    const std::lock_guard lock(mutex_);
    refuseWhileRunning(kStopAcquisition);
    const BridgeSettings validated = validateBridgeSensor(settings);
    ChannelDescriptor* channel = findChannel(channelId);
    if (channel == nullptr || channel->input != InputKind::bridge) {
        throw std::invalid_argument("请选择桥式通道");
    }
    // The sensor is edited as a copy and the scale computed from that copy first. If either step
    // throws, the channel keeps its old sensor and scale, which belong together.
    SensorInfo sensor = channel->sensor;
    sensor.bridgeSettings = validated;
    // An omitted serial keeps the present one; 0 is stored as the text "unknown", and 1234 as
    // "1234".
    if (sensorSerial) {
        sensor.serial = *sensorSerial == 0 ? std::string("unknown") : std::to_string(*sensorSerial);
    }
    sensor.unit = unitSymbol(validated.unitCode);
    // The simulated force stays the same; its raw codes follow the new factor.
    const InputConfiguration configuration{channel->rate, channel->gain, true};
    ChannelScale scale = ratiometricScale(configuration, sensor);
    channel->sensor = std::move(sensor);
    channel->scale = std::move(scale);
}

void Simulator::writeCalibration(const CalibrationPoints& points, std::uint32_t) {
    const std::lock_guard lock(mutex_);
    refuseWhileRunning(kStopAcquisition);
    ChannelScale scale = loadingCalibration(points, "sim-user-calibration");
    storedCalibrationPoints_ = std::move(scale.points);
}

CalibrationPoints Simulator::readCalibrationPoints() {
    const std::lock_guard lock(mutex_);
    return storedCalibrationPoints_;
}

void Simulator::start() {
    const std::lock_guard lock(mutex_);
    // Empty counts make each channel begin again at index 0, in step with the new time origin. The
    // flag is set last, so a `read` that sees it finds both ready.
    producedCounts_.clear();
    startInstant_ = clock_->now();
    running_.store(true);
}

double Simulator::mostBlocksPerSecond(const SampleRate& rate) {
    // A block holds at least one sample, so a slow channel is limited by its own rate and a fast
    // one by the pacing: 50 Hz gives 50 blocks a second, 1000 Hz gives 100.
    return std::min(sampleRateHz(rate), 1.0 / std::chrono::duration<double>(kReadPacing).count());
}

std::vector<SampleBlockPtr> Simulator::read() {
    if (!running_.load()) {
        return {};
    }
    clock_->sleepFor(kReadPacing);
    const SteadyClock::TimePoint now = clock_->now();

    // Decide under the lock which samples fall due; compute them outside it,
    // so the interface thread is never held up by the signal models.
    std::vector<BlockJob> jobs;
    {
        const std::lock_guard lock(mutex_);
        const auto elapsedNs = std::chrono::duration_cast<std::chrono::nanoseconds>(now - startInstant_).count();
        const double elapsed = static_cast<double>(elapsedNs) / 1e9;
        for (std::size_t position = 0; position < channels_.size(); ++position) {
            const ChannelDescriptor& channel = channels_[position];
            std::uint64_t& produced = producedCounts_[channel.id];
            const std::uint64_t due = dueSamples(elapsed, channel.rate);
            // This test also keeps the unsigned subtraction below from wrapping round.
            if (due <= produced) {
                continue;
            }
            BlockJob job;
            job.position = position;
            job.channelId = channel.id;
            job.channelName = channel.name;
            job.input = channel.input;
            if (channel.measurementType) {
                job.measurementType = channel.measurementType->current;
            }
            job.rate = channel.rate;
            job.scaleFactor = channel.scale.factor;
            job.firstIndex = produced;
            // With 130 samples due and 100 produced, the job covers indices 100 to 129 and the
            // count becomes 130, so the next block continues without gap or overlap.
            job.count = std::min(due - produced, kMaxBlockSamples);
            produced += job.count;
            jobs.push_back(std::move(job));
        }
    }

    std::vector<SampleBlockPtr> blocks;
    blocks.reserve(jobs.size());
    for (const BlockJob& job : jobs) {
        auto block = std::make_shared<SampleBlock>();
        block->channelId = job.channelId;
        block->firstIndex = job.firstIndex;
        block->rate = job.rate;
        block->flags = SampleFlags::simulated;
        block->values = samplesFor(job);
        blocks.push_back(std::move(block));
    }
    return blocks;
}

void Simulator::stop() {
    const std::lock_guard lock(mutex_);
    running_.store(false);
}

void Simulator::setSimulatedVoltage(const std::string& channelId, double volts) {
    const std::lock_guard lock(mutex_);
    const ChannelDescriptor* channel = findChannel(channelId);
    const auto entry = simulatedVoltages_.find(channelId);
    // The voltage map has an entry for each analogue input whatever its present type, so the type
    // is checked separately. The limit applies to both signs, and NaN and infinities are refused.
    if (channel == nullptr || entry == simulatedVoltages_.end() || channel->input != InputKind::voltage ||
        !channel->voltageLimit || !std::isfinite(volts) || std::abs(volts) > *channel->voltageLimit) {
        throw std::invalid_argument("Invalid simulated voltage");
    }
    entry->second.store(volts);
}

std::optional<double> Simulator::simulatedVoltage(const std::string& channelId) const {
    // The lookup needs no lock because the map's entries are fixed after construction and each
    // value is atomic. A value is returned even when the channel is not presently a voltage input.
    const auto entry = simulatedVoltages_.find(channelId);
    if (entry == simulatedVoltages_.end()) {
        return std::nullopt;
    }
    return entry->second.load();
}

void Simulator::setSimulatedIepe(const std::string& channelId, double rmsVolts, double frequencyHz) {
    const std::lock_guard lock(mutex_);
    const ChannelDescriptor* channel = findChannel(channelId);
    const auto refuse = [] { return std::invalid_argument("无效的模拟 IEPE 电压或参考频率"); };
    if (channel == nullptr || channel->input != InputKind::iepe || !channel->voltageLimit) {
        throw refuse();
    }
    // The limit applies to the peak, which is the rms value times the square root of 2. With a 10
    // V limit, 7 V rms peaks at about 9.9 V and passes, while 7.1 V peaks at about 10.04 V and is
    // refused.
    if (!std::isfinite(rmsVolts) || rmsVolts < 0.0 || rmsVolts * std::numbers::sqrt2 > *channel->voltageLimit) {
        throw refuse();
    }
    // A tone at or above half the sample rate could not be represented by the samples: at 1000 Hz,
    // 499 Hz passes and 500 Hz is refused.
    const double nyquist = sampleRateHz(channel->rate) / 2.0;
    if (!std::isfinite(frequencyHz) || frequencyHz < 1.0 || !(frequencyHz < nyquist)) {
        throw refuse();
    }
    // Taken while mutex_ is held, the same order as in `applyInputMode`; taking the two in the
    // opposite order elsewhere could deadlock.
    const std::lock_guard iepeLock(iepeMutex_);
    iepeOverrides_[channelId] = SimulatedIepe{rmsVolts, frequencyHz};
}

std::optional<double> Simulator::simulatedIepeRms(const std::string& channelId) const {
    const std::lock_guard lock(iepeMutex_);
    const auto entry = iepeOverrides_.find(channelId);
    if (entry == iepeOverrides_.end()) {
        return std::nullopt;
    }
    return entry->second.rmsVolts;
}

ChannelDescriptor* Simulator::findChannel(const std::string& channelId) {
    return channels_.findForChange(channelId);
}

const ChannelDescriptor* Simulator::findChannel(const std::string& channelId) const {
    return channels_.find(channelId);
}

// Call with mutex_ held: `start` sets the flag under the same lock and so cannot slip in between
// this check and the caller's change.
void Simulator::refuseWhileRunning(const char* message) const {
    if (running_.load()) {
        throw std::logic_error(message);
    }
}

// The effect of a measurement-type switch once it has been accepted: the
// type's fields, a fresh simulated voltage, and no IEPE override.
void Simulator::applyInputMode(ChannelDescriptor& channel, MeasurementType type) {
    applySimulatedInputMode(channel, type, channelStates_.at(channel.id));
    if (type == MeasurementType::voltage) {
        simulatedVoltages_.at(channel.id).store(0.0);
    }
    // Without this, a channel switched away from IEPE and back would resume its old tone instead
    // of the built-in signal.
    const std::lock_guard iepeLock(iepeMutex_);
    iepeOverrides_.erase(channel.id);
}

// Runs without mutex_: it reads only the job, the atomic voltages and, under their own lock, the
// IEPE tones. Digital and bridge inputs give raw integers, the other kinds real values.
SampleValues Simulator::samplesFor(const BlockJob& job) const {
    switch (job.input) {
    case InputKind::engineering: {
        if (job.measurementType == MeasurementType::ttl) {
            // DI1 toggles at 2 Hz, DI2 at 4 Hz.
            const double frequencyFactor = job.channelName == "DI1" ? 4.0 : 8.0;
            // The state is the lowest bit of the integer part of factor times t, so factor 4 flips
            // it every 0.25 s and completes a cycle in 0.5 s.
            return digitalSamples(frequencyFactor, job.rate, job.firstIndex, job.count);
        }
        const SimulatedSignal* signal =
            job.measurementType ? simulatedSignalFor(*job.measurementType) : nullptr;
        if (signal == nullptr) {
            // No signal model for this type: a flat zero line.
            return constantSamples(0.0, job.count);
        }
        return engineeringSamples(*signal, job.rate, job.firstIndex, job.count);
    }
    case InputKind::voltage: {
        const auto entry = simulatedVoltages_.find(job.channelId);
        const double volts = entry == simulatedVoltages_.end() ? 0.0 : entry->second.load();
        return constantSamples(volts, job.count);
    }
    case InputKind::iepe: {
        std::optional<SimulatedIepe> tone;
        {
            // Only the copy is made under the lock, so computing a long block does not hold up
            // `setSimulatedIepe`.
            const std::lock_guard lock(iepeMutex_);
            const auto entry = iepeOverrides_.find(job.channelId);
            if (entry != iepeOverrides_.end()) {
                tone = entry->second;
            }
        }
        if (tone) {
            return iepeToneSamples(*tone, job.rate, job.firstIndex, job.count);
        }
        return iepeDefaultSamples(job.position, job.rate, job.firstIndex, job.count);
    }
    case InputKind::bridge:
        break;
    }
    // The factor comes from the job, so the codes fit the scale in force when the block was
    // scheduled. A force of 35 with factor 0.01 becomes code 3500.
    return bridgeSamples(job.position, job.scaleFactor, job.rate, job.firstIndex, job.count);
}

} // namespace tovrin
