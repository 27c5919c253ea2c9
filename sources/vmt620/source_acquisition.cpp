// Acquisition of the instrument source: the start and stop sequences, and
// sample frames turned into blocks with exact counts and host timestamps.
#include "sources/vmt620/source.h"

#include "core/sample_flags.h"
#include "sources/vmt620/frame_samples.h"
#include "sources/vmt620/frame_voltages.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>

namespace tovrin::vmt620 {

namespace {

using namespace std::chrono_literals;

// The excitation needs this long before the converter gives settled samples.
constexpr auto kExcitationSettle = 20ms;
// An instrument that sends no sample frame for longer has stopped streaming.
constexpr auto kSilenceLimit = 5s;
// Reads that empty the line after a stop, at most.
constexpr int kDrainReads = 8;

std::runtime_error framesLost(std::uint32_t lost, const SampleFrame& frame) {
    return std::runtime_error("VMT620 采样帧丢失 " + std::to_string(lost) + " 帧（收到序号 " +
                              std::to_string(frame.sequence) + "，设备计时 " + std::to_string(frame.deviceMs) +
                              " ms），无法恢复准确样本数");
}

double secondsBetween(SteadyClock::TimePoint from, SteadyClock::TimePoint to) {
    return std::chrono::duration<double>(to - from).count();
}

// The slewed and the unslewed host clock read at one instant, as a frame's
// times need them. Read one after the other, a thread preempted between the
// two readings (a loaded machine, a sanitizer build) pairs instants that lie
// milliseconds apart, and the slew measured from two such pairs a few
// milliseconds apart is wild, enough to give a block a negative sample
// period. So the slewed clock is read between two readings of the unslewed
// one, and read again while those lie apart: two readings within 20 us are
// one instant for a slew, which moves the clocks apart by well under a
// microsecond in that time. The clock that runs through a suspend is read
// with the slewed one: their distance is how long the host has slept.
struct ClockReadings {
    SteadyClock::TimePoint slewed;
    SteadyClock::TimePoint unslewed;
    SteadyClock::TimePoint::duration asleep{};
};

ClockReadings readClocksTogether(SteadyClock& clock) {
    constexpr auto kTogetherWithin = std::chrono::microseconds(20);
    constexpr int kTries = 8;
    ClockReadings closest{};
    auto closestSpan = SteadyClock::TimePoint::duration::max();
    for (int tried = 0; tried < kTries && closestSpan > kTogetherWithin; ++tried) {
        const SteadyClock::TimePoint before = clock.unslewedNow();
        const SteadyClock::TimePoint slewed = clock.now();
        const SteadyClock::TimePoint boot = clock.throughSuspendNow();
        const SteadyClock::TimePoint after = clock.unslewedNow();
        if (after - before < closestSpan) {
            closestSpan = after - before;
            closest = {slewed, before + closestSpan / 2, boot - slewed};
        }
    }
    return closest;
}

} // namespace

void Source::start() {
    const std::lock_guard guard(lock_);
    if (streaming_) {
        throw std::logic_error("VMT620 已在采集");
    }
    clearReceiveState();
    readConfiguration();
    if (features_.electricalTables) {
        transact(command::selectElectricalFrames, 1);
    }
    if (!configuration_.adcReady || configuration_.acquiring) {
        throw std::runtime_error("ADC 未就绪或设备已被其他会话启动");
    }
    frameQueue_.clear();
    frameSequence_ = FrameSequenceTracker{};
    nextSampleIndex_ = 0;
    timing_.reset();
    timingNotes_ = TimingNotes{};
    notes_.clear();
    streaming_ = true;
    try {
        if (!configuration_.excitationOn) {
            transact(command::switchExcitation, 1);
            if (features_.excitationSettleWait) {
                clock_->sleepFor(kExcitationSettle);
            }
        }
        transact(command::startAcquisition);
    } catch (...) {
        stopLocked();
        throw;
    }
    const ClockReadings start = readClocksTogether(*clock_);
    startInstant_ = start.slewed;
    startUnslewed_ = start.unslewed;
    startAsleep_ = start.asleep;
    lastFrameInstant_ = startInstant_;
}

void Source::stop() {
    const std::lock_guard guard(lock_);
    stopLocked();
}

void Source::stopLocked() {
    if (!streaming_) {
        return;
    }
    streaming_ = false;
    if (keepExcitation_ && features_.electricalTables) {
        // The preheat stop, retried once on a clean line before giving up on it.
        for (int attempt = 0; attempt < 2; ++attempt) {
            frameQueue_.clear();
            if (attempt > 0) {
                splitterBuffer_.clear();
            }
            try {
                transact(command::stopKeepingExcitation);
                configuration_.acquiring = false;
                configuration_.excitationOn = true;
                drainAfterStop();
                return;
            } catch (...) {
            }
        }
        keepExcitation_ = false;
    }
    // The ordinary stop always ends idle, whatever the instrument answers.
    clearReceiveState();
    try {
        transact(command::stopAcquisition);
    } catch (...) {
    }
    try {
        transact(command::switchExcitation, 0);
    } catch (...) {
    }
    configuration_.acquiring = false;
    configuration_.excitationOn = false;
    drainAfterStop();
}

void Source::drainAfterStop() {
    for (int reads = 0; reads < kDrainReads; ++reads) {
        try {
            if (transport_->read().empty()) {
                break;
            }
        } catch (...) {
            break;
        }
    }
    clearReceiveState();
}

void Source::clearReceiveState() {
    frameQueue_.clear();
    splitterBuffer_.clear();
}

std::vector<SampleBlockPtr> Source::read() {
    if (!streaming_) {
        return {};
    }
    pumpReceive();
    std::vector<SampleBlockPtr> blocks;
    blocks.reserve(frameQueue_.size() * (features_.electricalTables ? 2 : 1));
    while (!frameQueue_.empty()) {
        ResponseFrame frame = std::move(frameQueue_.front());
        frameQueue_.pop_front();
        if (isSampleFrameType(frame[0])) {
            appendFrameBlocks(frame, blocks);
        }
        recycleFrame(std::move(frame));
    }
    if (clock_->now() - lastFrameInstant_ > kSilenceLimit) {
        throw std::runtime_error("VMT620 连续 5 秒未收到有效采样");
    }
    return blocks;
}

void Source::appendFrameBlocks(const ResponseFrame& bytes, std::vector<SampleBlockPtr>& blocks) {
    const SampleFrame frame = parseSampleFrame(bytes);
    if (frame.electrical != features_.electricalTables) {
        throw std::runtime_error("VMT620采样格式与协商不一致");
    }
    const double rateHz = sampleRateHz(bridgeChannel_.rate);
    if (frame.electrical) {
        const std::uint8_t expectedBank = rateHz >= kSlowRateHz ? 1 : 0;
        if (frame.bank != expectedBank || frame.tableSequence != banks_[0].sequence) {
            throw std::runtime_error("VMT620电气数据的组号/表版本与配置快照不一致");
        }
    }
    const std::size_t count = features_.countedFrames ? frame.count : kRawSampleSlots;
    const std::uint32_t lost = checkFrameSequence(frameSequence_, frame.sequence);
    if (lost > 0) {
        if (features_.countedFrames) {
            throw framesLost(lost, frame);
        }
        // Older firmware always sends full frames, so the loss is countable.
        nextSampleIndex_ += static_cast<std::uint64_t>(lost) * kRawSampleSlots;
    }

    auto raw = std::make_shared<SampleBlock>();
    raw->channelId = bridgeChannel_.id;
    raw->firstIndex = nextSampleIndex_;
    raw->rate = bridgeChannel_.rate;
    raw->deviceTimeMs = frame.deviceMs;
    raw->flags = (samplesMarkedInvalid(frame) ? SampleFlags::deviceInvalid : 0U) | (lost > 0 ? SampleFlags::gap : 0U);
    raw->values = RawSamples(frame.codes.begin(), frame.codes.begin() + static_cast<std::ptrdiff_t>(count));
    const ClockReadings readings = readClocksTogether(*clock_);
    const SteadyClock::TimePoint now = readings.slewed;
    if (features_.countedFrames) {
        const FrameTime time =
            timing_.stamp(frame.deviceMs, count, nextSampleIndex_, rateHz, secondsBetween(startInstant_, now),
                          secondsBetween(startUnslewed_, readings.unslewed),
                          std::chrono::duration<double>(readings.asleep - startAsleep_).count());
        raw->timeAnchor = time.anchor;
        raw->samplePeriod = time.samplePeriod;
        timingNotes_.collect(timing_, rateHz, bridgeChannel_.deviceId, notes_);
    }
    if (features_.electricalTables) {
        appendVoltageRuns(frame, std::move(raw), blocks);
    } else {
        blocks.push_back(std::move(raw));
    }
    nextSampleIndex_ += count;
    lastFrameInstant_ = now;
}

std::vector<SourceNote> Source::takeNotes() {
    return std::exchange(notes_, {});
}

const DeviceElectricalTable* Source::tableForVoltages(const SampleFrame& frame) const {
    const std::optional<DeviceElectricalTable>& table = voltageChannel_.deviceElectrical;
    const bool usable = table && table->points.size() > 1 && table->gain == bridgeChannel_.gain &&
                        (voltageChannel_.deviceElectricalByChop || table->rateMsps == configuration_.rateMsps) &&
                        !samplesMarkedInvalid(frame);
    return usable ? &*table : nullptr;
}

// Each run of samples with the same voltage quality becomes a raw block
// followed by its voltage companion; a frame of one quality stays whole.
void Source::appendVoltageRuns(const SampleFrame& frame, std::shared_ptr<SampleBlock> raw,
                               std::vector<SampleBlockPtr>& blocks) {
    const RawSamples& codes = std::get<RawSamples>(raw->values);
    const std::size_t count = codes.size();
    const FrameVoltages voltages = frameVoltages(frame, count, tableForVoltages(frame));
    for (std::size_t begin = 0; begin < count;) {
        std::size_t end = begin + 1;
        while (end < count && voltages.flags[end] == voltages.flags[begin]) {
            ++end;
        }
        std::shared_ptr<SampleBlock> run;
        if (begin == 0 && end == count) {
            run = raw;
        } else {
            run = std::make_shared<SampleBlock>();
            run->channelId = raw->channelId;
            run->firstIndex = raw->firstIndex + begin;
            run->rate = raw->rate;
            run->flags = raw->flags;
            run->values = RawSamples(codes.begin() + static_cast<std::ptrdiff_t>(begin),
                                     codes.begin() + static_cast<std::ptrdiff_t>(end));
            if (raw->timeAnchor) {
                run->timeAnchor = sampleTimestamp(*raw, begin);
            }
            run->deviceTimeMs = raw->deviceTimeMs;
            run->samplePeriod = raw->samplePeriod;
        }
        auto voltage = std::make_shared<SampleBlock>();
        voltage->channelId = voltageChannel_.id;
        voltage->firstIndex = run->firstIndex;
        voltage->rate = run->rate;
        voltage->flags = run->flags | voltages.flags[begin];
        voltage->values = RealSamples(voltages.nanovolts.begin() + static_cast<std::ptrdiff_t>(begin),
                                      voltages.nanovolts.begin() + static_cast<std::ptrdiff_t>(end));
        voltage->timeAnchor = run->timeAnchor;
        voltage->deviceTimeMs = run->deviceTimeMs;
        voltage->samplePeriod = run->samplePeriod;
        run->companion = voltage;
        blocks.push_back(std::move(run));
        blocks.push_back(std::move(voltage));
        begin = end;
    }
}

} // namespace tovrin::vmt620
