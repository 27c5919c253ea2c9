#include "core/low_pass_channel.h"

#include "core/block_sample_reader.h"
#include "core/low_pass_bank.h"
#include "core/math_channel_samples.h"
#include "core/steady_rate.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <vector>

namespace tovrin {

SampleRate decimatedRate(SampleRate rate, std::uint64_t d) {
    // Two parts below 2^32 multiply without overflow: the usual case needs
    // neither check (each a division).
    constexpr std::uint64_t kHalfWidth = std::numeric_limits<std::uint32_t>::max();
    if (rate.denominator <= kHalfWidth && d <= kHalfWidth) {
        return SampleRate{rate.numerator, rate.denominator * d};
    }
    if (rate.denominator > std::numeric_limits<std::uint64_t>::max() / d) {
        const std::uint64_t g = std::gcd(rate.numerator, rate.denominator);
        rate = SampleRate{rate.numerator / g, rate.denominator / g};
    }
    if (rate.denominator > std::numeric_limits<std::uint64_t>::max() / d) {
        return SampleRate{rate.numerator / d, rate.denominator};
    }
    return SampleRate{rate.numerator, rate.denominator * d};
}

namespace {

// Division of input indices by a filter's divisor. Every divisor the filter
// settings allow is a power of two, which a shift divides; a division per
// kept run and block would otherwise cost more than filtering a short block.
class IndexDivisor {
public:
    explicit IndexDivisor(std::uint64_t d) : d_(d), shift_(d != 0 && (d & (d - 1)) == 0 ? std::countr_zero(d) : -1) {}
    std::uint64_t quotient(std::uint64_t x) const { return shift_ >= 0 ? x >> shift_ : x / d_; }
    std::uint64_t remainder(std::uint64_t x) const { return shift_ >= 0 ? x & (d_ - 1) : x % d_; }

private:
    std::uint64_t d_;
    int shift_;
};

// out[q] = in[q * stride] for q below count, four a step: a filter's kept
// samples lie every stride-th in the stepped rows, gathered for every filter
// of every block.
void gatherEvery(const double* in, std::size_t stride, std::size_t count, double* out) {
    std::size_t q = 0;
    for (; q + 4 <= count; q += 4) {
        const double* row = in + q * stride;
        out[q] = row[0];
        out[q + 1] = row[stride];
        out[q + 2] = row[2 * stride];
        out[q + 3] = row[3 * stride];
    }
    for (; q < count; ++q) {
        out[q] = in[q * stride];
    }
}

RealSamples& keptValues(LowPassKeptSamples& kept) {
    return std::get<RealSamples>(kept.block->values);
}

SampleBlockPtr outputBlock(LowPassChannelRun& run, const SampleBlock& block, LowPassKeptSamples& kept) {
    if (!kept.firstOffset) {
        return nullptr;
    }
    const std::uint64_t d = run.spec.divisor;
    const std::uint64_t outputFirst = IndexDivisor(d).quotient(block.firstIndex + *kept.firstOffset);
    run.state.nextOutputIndex = outputFirst + keptValues(kept).size();

    std::shared_ptr<SampleBlock> out = std::move(kept.block);
    out->firstIndex = outputFirst;
    out->rate = decimatedRate(block.rate, d);
    out->flags = kept.flags;
    out->deviceTimeMs = block.deviceTimeMs;
    if (block.timeAnchor) {
        out->timeAnchor = sampleTimestamp(block, *kept.firstOffset);
    }
    if (block.samplePeriod) {
        out->samplePeriod = *block.samplePeriod * static_cast<double>(d);
    }
    if ((kept.flags & SampleFlags::invalidValue) != 0) {
        run.state.notice = "低通输入存在无效样点";
    } else {
        run.state.notice.clear();
    }
    return out;
}

} // namespace

void lowPassChannelBlocks(std::span<LowPassChannelRun> runs, const ScaledBlock& scaled,
                          const ChannelDescriptor& input, std::span<SampleBlockPtr> outputs,
                          std::span<std::exception_ptr> failures, LowPassScratch& scratch) {
    const SampleBlock& block = *scaled.block;
    for (const LowPassChannelRun& run : runs) {
        if (!sameSteadyRate(block.rate, run.spec.rate)) {
            throw std::runtime_error("Filter input rate changed");
        }
    }
    const std::uint64_t first = block.firstIndex;
    const std::uint64_t n = block.sampleCount();
    if (n > std::numeric_limits<std::uint64_t>::max() - first) {
        throw std::runtime_error("Invalid filter source block");
    }
    std::vector<LowPassKeptSamples>& kept = scratch.kept;
    kept.resize(runs.size());
    for (std::size_t m = 0; m < runs.size(); ++m) {
        kept[m].block.reset(); // an unkept block of the last call goes back to its pool
        kept[m].flags = 0;
        kept[m].firstOffset.reset();
        kept[m].pastProduced = false;
        LowPassChannelState& state = runs[m].state;
        if ((state.nextIndex && *state.nextIndex != first) || (block.flags & SampleFlags::gap) != 0) {
            state.lowPass.primed = false;
            state.pendingFlags = SampleFlags::gap;
        }
        state.nextIndex = first + n;
        const std::uint64_t d = runs[m].spec.divisor;
        if (runs[m].pool) {
            kept[m].block = runs[m].pool->take();
        } else {
            kept[m].block = std::make_shared<SampleBlock>();
            kept[m].block->channelId = runs[m].spec.outputId;
            kept[m].block->values = RealSamples();
        }
        const IndexDivisor divisor(d);
        keptValues(kept[m]).reserve(static_cast<std::size_t>(divisor.quotient(n) + 1));
        const std::uint64_t past = divisor.remainder(first);
        kept[m].nextOffset = past == 0 ? 0 : d - past;
    }

    // The filters step together; the bank holds their states for the block.
    std::vector<ButterworthLowPass*>& filters = scratch.filters;
    filters.clear();
    for (LowPassChannelRun& run : runs) {
        filters.push_back(&run.state.lowPass);
    }
    LowPassBank& bank = scratch.bank;
    bank.load(filters);
    struct StoreOnExit {
        const LowPassBank& bank;
        ~StoreOnExit() { bank.store(); }
    } storeOnExit{bank};

    // Only a block that may be over range, or that a companion cuts short,
    // is read sample by sample here.
    std::optional<BlockSampleReader> reader;
    if (scaled.mayBeOverRange || scaled.readable < n) {
        reader.emplace(block, input);
    }
    // Most blocks hold nothing over range; only those that do are tested
    // sample by sample, since the flag belongs to the next kept sample.
    const bool mayBeOverRange = scaled.mayBeOverRange;
    const bool deviceInvalid = (block.flags & SampleFlags::deviceInvalid) != 0;
    // Samples past the readable ones end the block with the reader's error,
    // after everything before them was filtered.
    const std::uint64_t readable = std::min<std::uint64_t>(n, scaled.readable);
    const std::size_t filterCount = runs.size();
    // A chunk at a time: first every filter steps through it, then each
    // channel keeps its samples. Nothing a channel keeps feeds back into the
    // filters, so this is the order of stepping sample by sample.
    constexpr std::uint64_t kChunk = 256;
    std::vector<double>& stepped = scratch.stepped;
    stepped.resize(static_cast<std::size_t>(std::min(readable, kChunk)) * filterCount);
    std::vector<std::uint8_t>& marks = scratch.marks;
    marks.resize(static_cast<std::size_t>(std::min(readable, kChunk)));
    constexpr std::uint8_t kInvalid = 1;
    constexpr std::uint8_t kOverRange = 2;
    for (std::uint64_t from = 0; from < readable; from += kChunk) {
        const std::uint64_t to = std::min(readable, from + kChunk);
        bool anyMarked = false;
        bool anyInvalid = deviceInvalid;
        // A chunk that can only be marked by a value that is not finite is
        // checked at once; only a marked one is visited sample by sample.
        const bool onlyNonFinite = !deviceInvalid && !mayBeOverRange;
        if (!onlyNonFinite ||
            nonFiniteCount(scaled.values.data() + from, static_cast<std::size_t>(to - from)) != 0) {
            for (std::uint64_t i = from; i < to; ++i) {
                const double v = scaled.values[static_cast<std::size_t>(i)];
                const bool invalid = deviceInvalid || !std::isfinite(v);
                const bool overRange = !invalid && mayBeOverRange && reader->overRange(i, reader->scaleInput(i));
                marks[static_cast<std::size_t>(i - from)] = invalid ? kInvalid : (overRange ? kOverRange : 0);
                anyMarked = anyMarked || invalid || overRange;
                anyInvalid = anyInvalid || invalid;
            }
        }
        if (!anyInvalid) {
            // The usual chunk: every filter steps straight through it.
            bank.stepRun(scaled.values.data() + from, static_cast<std::size_t>(to - from), stepped.data());
        } else {
            for (std::uint64_t i = from; i < to; ++i) {
                if (marks[static_cast<std::size_t>(i - from)] == kInvalid) {
                    bank.unprime(); // not stepped; each filter restarts at the next valid sample
                } else {
                    bank.step(scaled.values[static_cast<std::size_t>(i)],
                              stepped.data() + static_cast<std::size_t>(i - from) * filterCount);
                }
            }
        }
        for (std::size_t m = 0; m < filterCount; ++m) {
            LowPassChannelState& state = runs[m].state;
            LowPassKeptSamples& k = kept[m];
            RealSamples& values = keptValues(k);
            const std::uint64_t d = runs[m].spec.divisor;
            const IndexDivisor divisor(d);
            const auto keep = [&](std::uint64_t i, double y) {
                k.nextOffset += d;
                if (!k.pastProduced) {
                    if (state.nextOutputIndex && divisor.quotient(first + i) < *state.nextOutputIndex) {
                        return; // already produced; its flags go to the next kept sample
                    }
                    k.pastProduced = true;
                }
                values.push_back((state.pendingFlags & SampleFlags::invalidValue) != 0
                                       ? std::numeric_limits<double>::quiet_NaN()
                                       : y);
                k.flags |= state.pendingFlags;
                state.pendingFlags = 0;
                if (!k.firstOffset) {
                    k.firstOffset = i;
                }
            };
            if (!anyMarked) {
                // Every sample valid and in range: only the kept ones need a
                // visit, each gathering the block's flags of the samples up
                // to it (gathering the same flags twice changes nothing).
                const bool anyKept = k.nextOffset < to;
                for (std::uint64_t i = k.nextOffset; i < to && !k.pastProduced; i = k.nextOffset) {
                    state.pendingFlags |= block.flags;
                    keep(i, stepped[static_cast<std::size_t>(i - from) * filterCount + m]);
                }
                if (k.nextOffset < to) {
                    // Past what was produced every kept sample is appended:
                    // the first takes the flags pending before it, the others
                    // only the block's.
                    const std::uint64_t i = k.nextOffset;
                    const std::uint64_t count = divisor.quotient(to - 1 - i) + 1;
                    state.pendingFlags |= block.flags;
                    const std::size_t old = values.size();
                    values.resize(old + static_cast<std::size_t>(count));
                    double* out = values.data() + old;
                    const double* in = stepped.data() + static_cast<std::size_t>(i - from) * filterCount + m;
                    const std::size_t stride = static_cast<std::size_t>(d) * filterCount;
                    if ((block.flags & SampleFlags::invalidValue) != 0) {
                        std::fill_n(out, count, std::numeric_limits<double>::quiet_NaN());
                    } else {
                        gatherEvery(in, stride, static_cast<std::size_t>(count), out);
                    }
                    if ((state.pendingFlags & SampleFlags::invalidValue) != 0) {
                        out[0] = std::numeric_limits<double>::quiet_NaN();
                    }
                    k.flags |= state.pendingFlags;
                    state.pendingFlags = 0;
                    if (!k.firstOffset) {
                        k.firstOffset = i;
                    }
                    k.nextOffset = i + count * d;
                }
                if (!anyKept || k.nextOffset - d + 1 < to) {
                    state.pendingFlags |= block.flags; // samples after the last kept one
                }
                continue;
            }
            for (std::uint64_t i = from; i < to; ++i) {
                const std::uint8_t mark = marks[static_cast<std::size_t>(i - from)];
                state.pendingFlags |= block.flags;
                double y = std::numeric_limits<double>::quiet_NaN();
                if (mark == kInvalid) {
                    state.pendingFlags |= SampleFlags::invalidValue;
                } else {
                    y = stepped[static_cast<std::size_t>(i - from) * filterCount + m];
                    if (mark == kOverRange) {
                        state.pendingFlags |= SampleFlags::overRange;
                    }
                }
                if (i == k.nextOffset) {
                    keep(i, y);
                }
            }
        }
    }
    if (readable < n) {
        reader->scaleInput(readable); // throws where the companion ends
    }
    for (std::size_t m = 0; m < runs.size(); ++m) {
        try {
            outputs[m] = outputBlock(runs[m], block, kept[m]);
        } catch (...) {
            failures[m] = std::current_exception();
        }
    }
}

SampleBlockPtr lowPassChannelBlock(const LowPassChannelSpec& spec, LowPassChannelState state,
                                   const SampleBlockPtr& block, const ChannelDescriptor& input) {
    LowPassChannelRun run{spec, state, nullptr};
    ScaledBlock scaled;
    scaled.fill(block, input);
    SampleBlockPtr output;
    std::exception_ptr failure;
    LowPassScratch scratch;
    lowPassChannelBlocks(std::span(&run, 1), scaled, input, std::span(&output, 1), std::span(&failure, 1),
                         scratch);
    if (failure) {
        std::rethrow_exception(failure);
    }
    return output;
}

} // namespace tovrin
