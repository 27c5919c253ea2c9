// The per-record statistics of the tail index. Mean and M2 come from
// Welford's recurrence, whose every step waits for a division by the count:
// records of codes are therefore taken several at a time, so that their
// independent recurrences overlap, each computing exactly what it would alone.
#include "core/processor_features.h"
#include "recording/recording_format.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tovrin {
namespace {

constexpr std::int32_t kOverRangeHigh = 8388607;
constexpr std::int32_t kOverRangeLow = -8388608;
constexpr std::size_t kInterleavedRecords = 4;

// Welford's running mean and sum of squared deviations; the update of M2 is
// one fused multiply-add so that every build computes the same bits.
struct Welford {
    double mean = 0.0;
    double m2 = 0.0;
    std::uint64_t n = 0;

    void add(double x) {
        ++n;
        if (n == 1) {
            mean = x;
            m2 = 0.0;
            return;
        }
        const double delta = x - mean;
        const double nextMean = mean + delta / static_cast<double>(n);
        m2 = std::fma(delta, x - nextMean, m2);
        mean = nextMean;
    }
};

// The running statistics of one record of codes from its first sample on.
struct CodeStatistics {
    double mean = 0.0;
    double m2 = 0.0;
    double n = 1.0; // samples taken; exact as a double far beyond a record's bound
    std::int32_t low = 0;
    std::int32_t high = 0;
    std::uint32_t minIndex = 0;
    std::uint32_t maxIndex = 0;
    bool overRange = false;

    explicit CodeStatistics(std::int32_t first)
        : mean(first), low(first), high(first), overRange(first >= kOverRangeHigh || first <= kOverRangeLow) {}

    // Sample i (from 1 on), as Welford::add takes every sample after the first.
    void add(std::int32_t code, std::size_t i) {
        if (code < low) {
            low = code;
            minIndex = static_cast<std::uint32_t>(i);
        }
        if (code > high) {
            high = code;
            maxIndex = static_cast<std::uint32_t>(i);
        }
        overRange = overRange || code >= kOverRangeHigh || code <= kOverRangeLow;
        const double x = code;
        n += 1.0;
        const double delta = x - mean;
        const double nextMean = mean + delta / n;
        m2 = std::fma(delta, x - nextMean, m2);
        mean = nextMean;
    }

    void store(RecordedBlockInfo& entry, std::span<const std::int32_t> samples) const {
        entry.first = static_cast<double>(samples.front());
        entry.last = static_cast<double>(samples.back());
        entry.min = low;
        entry.max = high;
        entry.minIndex = minIndex;
        entry.maxIndex = maxIndex;
        entry.mean = mean;
        entry.m2 = m2;
        entry.finiteCount = static_cast<std::uint32_t>(samples.size());
        entry.nonFinite = false;
        entry.overRange = overRange;
    }
};

// Statistics of an empty block: every field zero.
void clearStatistics(RecordedBlockInfo& entry) {
    entry.min = entry.max = entry.mean = entry.m2 = 0.0;
    entry.first = entry.last = 0.0;
    entry.minIndex = entry.maxIndex = 0;
    entry.finiteCount = 0;
    entry.nonFinite = false;
    entry.overRange = false;
}

// Up to kInterleavedRecords non-empty records: their common length together,
// sample by sample, then each one's rest alone.
[[gnu::always_inline]] inline void codeStatisticsGroupBody(RecordedBlockInfo* const* entries, const std::span<const std::int32_t>* samples,
                         std::size_t records) {
    std::size_t common = samples[0].size();
    for (std::size_t r = 1; r < records; ++r) {
        common = std::min(common, samples[r].size());
    }
    if (records == kInterleavedRecords) {
        std::array<CodeStatistics, kInterleavedRecords> lanes{
            CodeStatistics(samples[0][0]), CodeStatistics(samples[1][0]), CodeStatistics(samples[2][0]),
            CodeStatistics(samples[3][0])};
        const std::int32_t* a = samples[0].data();
        const std::int32_t* b = samples[1].data();
        const std::int32_t* c = samples[2].data();
        const std::int32_t* d = samples[3].data();
        for (std::size_t i = 1; i < common; ++i) {
            lanes[0].add(a[i], i);
            lanes[1].add(b[i], i);
            lanes[2].add(c[i], i);
            lanes[3].add(d[i], i);
        }
        for (std::size_t r = 0; r < records; ++r) {
            for (std::size_t i = common; i < samples[r].size(); ++i) {
                lanes[r].add(samples[r][i], i);
            }
            lanes[r].store(*entries[r], samples[r]);
        }
        return;
    }
    for (std::size_t r = 0; r < records; ++r) {
        CodeStatistics one(samples[r][0]);
        for (std::size_t i = 1; i < samples[r].size(); ++i) {
            one.add(samples[r][i], i);
        }
        one.store(*entries[r], samples[r]);
    }
}

[[gnu::always_inline]] inline void realStatisticsBody(RecordedBlockInfo& entry, std::span<const double> samples) {
    entry.first = samples.front();
    entry.last = samples.back();
    Welford welford;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double x = samples[i];
        if (!std::isfinite(x)) {
            entry.nonFinite = true;
            continue;
        }
        if (welford.n == 0) {
            entry.min = entry.max = x;
            entry.minIndex = entry.maxIndex = static_cast<std::uint32_t>(i);
        } else if (x < entry.min) {
            entry.min = x;
            entry.minIndex = static_cast<std::uint32_t>(i);
        } else if (x > entry.max) {
            entry.max = x;
            entry.maxIndex = static_cast<std::uint32_t>(i);
        }
        welford.add(x);
    }
    entry.mean = welford.mean;
    entry.m2 = welford.m2;
    entry.finiteCount = static_cast<std::uint32_t>(welford.n);
}

// The M2 update is one fused multiply-add. Built for the baseline x86-64
// instruction set, that is a library call per sample; a second copy of the
// code for processors with FMA, chosen at run time, does it in one
// instruction. Both give the same bits: a fused multiply-add rounds once.
#if defined(__x86_64__)
[[gnu::target("fma")]] void codeStatisticsGroupFma(RecordedBlockInfo* const* entries,
                                                   const std::span<const std::int32_t>* samples,
                                                   std::size_t records) {
    codeStatisticsGroupBody(entries, samples, records);
}

[[gnu::target("fma")]] void realStatisticsFma(RecordedBlockInfo& entry, std::span<const double> samples) {
    realStatisticsBody(entry, samples);
}
#endif

void codeStatisticsGroup(RecordedBlockInfo* const* entries, const std::span<const std::int32_t>* samples,
                         std::size_t records) {
#if defined(__x86_64__)
    if (processorHasFusedMultiplyAdd()) {
        codeStatisticsGroupFma(entries, samples, records);
        return;
    }
#endif
    codeStatisticsGroupBody(entries, samples, records);
}

void realStatistics(RecordedBlockInfo& entry, std::span<const double> samples) {
#if defined(__x86_64__)
    if (processorHasFusedMultiplyAdd()) {
        realStatisticsFma(entry, samples);
        return;
    }
#endif
    realStatisticsBody(entry, samples);
}

} // namespace

void blockStatistics32(RecordedBlockInfo& entry, std::span<const std::int32_t> samples) {
    RecordedBlockInfo* const entries[] = {&entry};
    const std::span<const std::int32_t> spans[] = {samples};
    blockStatistics32(entries, spans);
}

void blockStatistics32(std::span<RecordedBlockInfo* const> entries,
                       std::span<const std::span<const std::int32_t>> samples) {
    std::array<RecordedBlockInfo*, kInterleavedRecords> groupEntries{};
    std::array<std::span<const std::int32_t>, kInterleavedRecords> groupSamples{};
    std::size_t grouped = 0;
    for (std::size_t r = 0; r < entries.size(); ++r) {
        clearStatistics(*entries[r]);
        if (samples[r].empty()) {
            continue;
        }
        groupEntries[grouped] = entries[r];
        groupSamples[grouped] = samples[r];
        if (++grouped == kInterleavedRecords) {
            codeStatisticsGroup(groupEntries.data(), groupSamples.data(), grouped);
            grouped = 0;
        }
    }
    if (grouped != 0) {
        codeStatisticsGroup(groupEntries.data(), groupSamples.data(), grouped);
    }
}

void blockStatistics64(RecordedBlockInfo& entry, std::span<const double> samples) {
    clearStatistics(entry);
    if (!samples.empty()) {
        realStatistics(entry, samples);
    }
}

} // namespace tovrin
