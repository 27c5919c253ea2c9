// The amplitude spectrum at the replay cursor: the newest run of consecutive
// valid samples up to the cursor, read backwards block by block.
#include "recording/replay_archive.h"
#include "recording/replay_query_support.h"
#include "recording/replay_sample_walk.h"

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {
namespace {

// Over-range, flagged or non-finite samples break the run: the spectrum of a
// window across them would show the fault, not the signal.
constexpr std::uint32_t kUnusableBlockFlags = SampleFlags::deviceInvalid | SampleFlags::invalidValue;
constexpr std::uint64_t kSpareSamples =
    1024; // read a little beyond the window: some samples may not be usable

struct CollectedSample {
    double time = 0.0;
    double value = 0.0;
    // Counted over the stream, not the block, so that neighbours can be checked across a block
    // border.
    std::uint64_t streamIndex = 0;
};

// Gives 2048 for 3000 and 0 for 0. The test for p != 0 ends the loop when the shift runs out of
// bits.
std::uint64_t largestPowerOfTwoUpTo(std::uint64_t n) {
    std::uint64_t power = 0;
    for (std::uint64_t p = 1; p != 0 && p <= n; p <<= 1) {
        power = p;
    }
    return power;
}

} // namespace

// The index mutex is held only while the entries are chosen and copied; the blocks are loaded and
// the spectrum computed after it is released. Samples are gathered from the cursor backwards up to
// the first break, so the spectrum may cover fewer samples than the resolution asks for.
ReplaySpectrum ReplayArchive::spectrum(const std::string& id, SpectrumResolution resolution,
                                       double time) const {
    if (!std::isfinite(time)) {
        return {};
    }
    return emptyOnReadFailure(ReplaySpectrum{}, [&] {
        EntrySelection selection;
        std::uint64_t window = 0;
        double x = time;
        {
            const std::lock_guard indexLock(indexMutex_);
            const ReplayChannelIndex* channel = usableChannel(id);
            if (channel == nullptr || channel->entries.empty()) {
                return ReplaySpectrum{};
            }
            const std::vector<ReplayBlockEntry>& entries = channel->entries;
            if (!(x >= entries.front().first.time && x <= entries.back().last.time)) {
                return ReplaySpectrum{};
            }
            selection.descriptor = &index_.descriptorOf(*channel);
            selection.firstSampleIndex = *channel->firstSampleIndex;
            const SampleRate& rate = selection.descriptor->rate;
            // A window of n samples spans n - 1 intervals: 1024 samples at 1000 Hz need x to be at
            // least 1.023 s after the first sample.
            window = spectrumWindowSize(rate, resolution);
            // At the recording's start, move on until a whole window fits.
            x = std::max(x, entries.front().first.time + samplesToSeconds(rate, window - 1));
            // In a recording shorter than the window the step above would carry x past the end,
            // where no entry e exists to be read below.
            x = std::min(x, entries.back().last.time);
            const std::size_t e = firstEntryEndingAtOrAfter(entries, x);
            if (x < entries[e].first.time && entries[e].first.gap != 0) {
                return ReplaySpectrum{}; // the cursor lies in a gap
            }
            // Entries go in newest first. With a window of 4096 and 1000 samples in each entry,
            // the sum must reach 5120, so six entries are copied if there are that many.
            std::uint64_t copied = 0;
            for (std::size_t k = e + 1; k-- > 0;) {
                selection.entries.push_back(entries[k]);
                copied += entries[k].count;
                if (copied >= window + kSpareSamples) {
                    break;
                }
            }
        }

        const ChannelDescriptor& descriptor = *selection.descriptor;
        std::vector<CollectedSample> collected; // newest first
        collected.reserve(window);
        for (const ReplayBlockEntry& entry : selection.entries) {
            const SampleBlockPtr pointer = loadBlock(entry);
            const SampleBlock& block = *pointer;
            // An anchored block has times of its own; in others the time follows from the distance
            // to the channel's first sample at its nominal rate.
            const auto timeOf = [&](std::uint64_t i) {
                return block.timeAnchor ? sampleTimestamp(block, i)
                                        : samplesToSeconds(descriptor.rate,
                                                           block.firstIndex + i - selection.firstSampleIndex);
            };
            std::uint64_t k = block.sampleCount();
            // Until a sample is collected, the block may reach past x. For times 0.1, 0.2, 0.3,
            // 0.4 and x = 0.25 the search ends with low = 2, so reading starts at sample 1. Later
            // blocks are older and are read from their end.
            if (collected.empty()) {
                std::uint64_t low = 0; // samples timed at or before x
                std::uint64_t high = k;
                while (low < high) {
                    const std::uint64_t middle = low + (high - low) / 2;
                    if (timeOf(middle) <= x) {
                        low = middle + 1;
                    } else {
                        high = middle;
                    }
                }
                k = low;
            }
            // Tested inside the loop below, so that a flagged block with no sample up to x does
            // not end the run.
            const bool unusableBlock =
                (block.flags & kUnusableBlockFlags) != 0 ||
                (block.companion && (block.companion->flags & SampleFlags::deviceInvalid) != 0);
            bool broken = false;
            for (std::uint64_t i = k; i-- > 0 && collected.size() < window;) {
                const double stored = block.value(i);
                const auto [input, value] = replaySampleValue(block, descriptor.scale, i, stored);
                // Going backwards, the sample before stream index 500 must be 499, also when it
                // lies in the next block read.
                const bool consecutive =
                    collected.empty() || block.firstIndex + i + 1 == collected.back().streamIndex;
                if (!consecutive || !std::isfinite(value) ||
                    replaySampleOverRange(block, descriptor, stored, input) || unusableBlock) {
                    broken = true;
                    break;
                }
                collected.push_back({timeOf(i), value, block.firstIndex + i});
            }
            // A gap lies before the block's first sample: the samples just read still count, but
            // nothing older may join them.
            if (broken || collected.size() >= window || (block.flags & SampleFlags::gap) != 0) {
                break;
            }
        }

        // The oldest samples are dropped, as they stand last: of 3000 collected, 2048 are used and
        // values[0] comes from collected[2047].
        const std::uint64_t used = largestPowerOfTwoUpTo(collected.size());
        if (used < kMinSpectrumWindow) {
            return ReplaySpectrum{};
        }
        std::vector<double> values(used);
        for (std::uint64_t j = 0; j < used; ++j) {
            values[j] = collected[used - 1 - j].value; // oldest first
        }
        auto amplitudes = std::make_shared<const AmplitudeSpectrum>(
            computeAmplitudeSpectrum(values.data(), used, descriptor.rate));
        // The times reported are those of the oldest and newest samples used, not of all
        // collected.
        return ReplaySpectrum{std::move(amplitudes), collected[used - 1].time, collected.front().time, true};
    });
}

} // namespace tovrin::desktop
