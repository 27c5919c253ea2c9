#include "engine/acquisition_engine.h"

#include "core/block_sample_reader.h"
#include "core/channel_scale.h"
#include "core/sample_flags.h"
#include "core/voltage_companion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace tovrin {

namespace {

[[noreturn]] void fail(const char* message) {
    throw std::runtime_error(message);
}

// Whether a device voltage block of this channel can be checked against the
// voltage its raw block's codes give through the device's electrical table.
bool verifiableVoltageChannel(const ChannelDescriptor& channel) {
    return channel.deviceCalculated && channel.deviceElectricalByChop && channel.deviceElectrical &&
           channel.deviceElectrical->points.size() > 1;
}

} // namespace

void AcquisitionEngine::processBlock(const SampleBlockPtr& block, IterationState& iteration) {
    if (!block) {
        fail("Invalid sample block");
    }
    const SampleBlock& b = *block;
    const std::uint64_t n = b.sampleCount();
    if (n == 0 || b.firstIndex > std::numeric_limits<std::uint64_t>::max() - n) {
        fail("Invalid sample block");
    }
    BlockRoutes::Route* route = blockRoutes_.find(b.channelId, iteration.blocksSeen++, channels_, liveStates_);
    if (!route || !sameSampleRate(channels_[route->position].rate, b.rate)) {
        fail("Source channel/rate differs from configuration snapshot");
    }
    const ChannelDescriptor& channel = channels_[route->position];
    if (!route->live) {
        route->live = &liveStates_[b.channelId];
    }
    ChannelLiveState& live = *route->live;

    const BlockClock clock(b, 0, n - 1);
    bool indexJump = false;
    if (live.hasIndex) {
        if (b.firstIndex < live.nextIndex) {
            fail("Source sample index went backwards");
        }
        if (!(clock.at(0) > live.lastTime)) {
            fail("Source sample time went backwards or repeated");
        }
        if (b.firstIndex > live.nextIndex) {
            live.lostSamples += b.firstIndex - live.nextIndex;
            indexJump = true;
        }
    }

    std::uint32_t flags = b.flags;
    const bool watched = anyTaskWatches(b);
    const bool capturing = capture_.active && capture_.channelId == b.channelId;
    const ChannelScale& scale = channel.scale;
    const bool countsNonFinite = channel.calculated || scale.voltageInput;
    constexpr std::uint32_t unusableFlags =
        SampleFlags::deviceInvalid | SampleFlags::overRange | SampleFlags::invalidValue;
    const bool blockUsable = (b.flags & unusableFlags) == 0;
    const BlockSampleReader reader(b, channel);
    const std::uint64_t readable = reader.readableCount();
    bool lastAlarm = false;
    live.useClock(clock);

    // The block is read, scaled and checked a stretch at a time, with the
    // scale's kind chosen once per stretch; what follows per sample only
    // hands the samples on. The loop is written once and built twice: with
    // the checks for watching tasks and a capture, which see each sample as
    // it comes with the flags so far, and without them for every other block,
    // which takes a stretch's range alarms into the flags at once and hands a
    // stretch of finite samples to the live state in one call.
    const auto readStretches = [&](auto hooked) {
        constexpr bool kHooked = decltype(hooked)::value;
        // Kept in locals over the loop: the live state's stores could
        // otherwise be taken to change them, and they would be read again
        // for every sample.
        ChannelLiveState& state = live;
        const std::uint64_t firstIndex = b.firstIndex;
        const std::uint32_t blockFlags = b.flags;
        std::uint32_t blockOut = flags;
        bool alarmOfLast = false;
        // Whether the next finite sample starts a new line: the live state's
        // own mark, kept here as well (recording a finite sample clears it, a
        // non-finite one sets it).
        bool gap = state.pendingGap || indexJump || (blockFlags & SampleFlags::gap) != 0;
        SampleColumns columns;
        double times[SampleColumns::kLength];
        for (std::uint64_t from = 0; from < readable; from += SampleColumns::kLength) {
            const std::uint64_t count = std::min(SampleColumns::kLength, readable - from);
            reader.readColumns(from, count, columns);
            clock.timesOf(from, count, times);
            if constexpr (!kHooked) {
                std::uint8_t anyMarks = 0;
                std::uint8_t everyMarks = SampleMarks::finite;
                for (std::uint64_t k = 0; k < count; ++k) {
                    anyMarks |= columns.marks[k];
                    everyMarks &= columns.marks[k];
                }
                // Only a finite sample is marked with the alarm.
                if ((anyMarks & SampleMarks::alarm) != 0) {
                    blockOut |= SampleFlags::overRange;
                }
                if ((everyMarks & SampleMarks::finite) != 0) {
                    // Every sample is finite: the live state takes them at once.
                    state.recordClockedStretch(ChannelLiveState::ClockedStretch{
                        from, count, times, columns.value, columns.raw, columns.marks, gap, firstIndex, blockFlags});
                    gap = false;
                    alarmOfLast = (columns.marks[count - 1] & SampleMarks::alarm) != 0;
                    continue;
                }
            }
            for (std::uint64_t k = 0; k < count; ++k) {
                const std::uint64_t i = from + k;
                const double raw = columns.raw[k];
                const double value = columns.value[k];
                const std::uint8_t marks = columns.marks[k];
                const bool finite = (marks & SampleMarks::finite) != 0;
                const bool alarm = (marks & SampleMarks::alarm) != 0;
                const bool afterGap = gap;
                const double time = times[k];
                if constexpr (kHooked) {
                    if (watched) {
                        gatherTriggerSample(i, finite && !alarm && blockUsable, afterGap, value, time);
                    }
                    if (capturing) {
                        captureSample(channel, raw, value, (marks & SampleMarks::inputOverRange) != 0, alarm,
                                      blockOut, indexJump);
                    }
                }
                if (finite) {
                    if constexpr (kHooked) {
                        if (alarm) {
                            blockOut |= SampleFlags::overRange;
                        }
                    }
                    state.recordClockedSample(i, time, value, raw, afterGap, alarm, firstIndex + i, blockFlags);
                    gap = false;
                } else {
                    state.inCleanRun = false;
                    if (!countsNonFinite) {
                        if constexpr (kHooked) {
                            if (watched) {
                                evaluateTriggers(b, i + 1); // the samples up to this one were seen
                            }
                        }
                        state.finishSamples(); // the samples recorded before it stay, settled
                        fail("Non-finite sample");
                    }
                    if (scale.voltageInput) {
                        blockOut |= SampleFlags::invalidValue;
                    }
                    ++state.invalidCount;
                    state.pendingGap = true;
                    gap = true;
                }
                alarmOfLast = alarm;
            }
        }
        flags = blockOut;
        lastAlarm = alarmOfLast;
    };
    if (watched || capturing) {
        readStretches(std::true_type{});
    } else {
        readStretches(std::false_type{});
    }
    if (readable < n) {
        // Past a short voltage companion the sample's scale input cannot be
        // read: reading it fails the block as it always has.
        static_cast<void>(reader.scaleInput(readable));
    }
    if (watched) {
        evaluateTriggers(b, n);
    }
    live.finishSamples();

    // A copy only when the flags changed; otherwise the block itself goes on.
    SampleBlockPtr flagged;
    if (flags != b.flags) {
        flagged = withFlags(b, flags);
    }
    const SampleBlockPtr& out = flagged ? flagged : block;

    bool verified = false;
    if (verifiableVoltageChannel(channel) && iteration.previousBlock &&
        iteration.previousBlock->companion.get() == &b && iteration.previousChannel) {
        verified = verifyVoltageBlock(*iteration.previousBlock, b, *iteration.previousChannel, channel);
    }

    if (!routeToActiveTasks(out, verified) && (!verified || !manualRecordingHasDeviceElectrical_)) {
        recordingWriter_.push(out);
    }

    if (channel.deviceCalculated) {
        iteration.previousBlock = nullptr;
        iteration.previousChannel = nullptr;
    } else {
        iteration.previousBlock = &b;
        iteration.previousChannel = &channel;
    }

    live.totalSamples += n;
    live.nextIndex = b.firstIndex + n;
    live.lastTime = clock.at(n - 1);
    live.hasIndex = true;
    live.flags = (flags & ~SampleFlags::overRange) | (lastAlarm ? SampleFlags::overRange : 0U);
}

} // namespace tovrin
