// The data path's hot spots at minute 60 of a run against minute 1: whether
// the hour makes any work per sample grow.
//
// - The acquisition worker (four bridge inputs at 4800 S/s, sixteen
//   calculated and sixteen filter channels, every channel's live state and
//   history, the status every 33 ms of signal): worker CPU time per processed
//   sample over a window of 4 s, one engine an hour into its run and one a
//   minute in, alternately.
// - The recording's page assembly (the writer thread's work on each block:
//   records, pages, their compression and the tail index; the file itself
//   is discarded): CPU time per sample over 10 s of four bridge channels at
//   38,400 S/s in time-anchored 32-sample blocks, from the state an hour in
//   and a minute in, alternately.
//
// Each prints the median (min, max) over several pairs of the ratio minute
// 60 / minute 1, against the goal that the hour adds nothing (at most 1.1x).
#include "engine_worker_rig.h"
#include "paired_timing.h"
#include "recording/page_assembly.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace {

constexpr double kGoal = 1.1;
constexpr double kMinuteOne = 62.0;
constexpr double kMinuteSixty = 3600.0;

void BM_EngineWorkerAtMinute60(benchmark::State& state) {
    const auto rateHz = static_cast<std::uint64_t>(state.range(0));
    enginerig::WorkerRig early(rateHz, kMinuteOne);
    enginerig::WorkerRig late(rateHz, kMinuteSixty);
    std::vector<double> ratios;
    double lateNanoseconds = 0.0;
    for (auto _ : state) {
        for (int pair = 0; pair < benchtiming::kMinimumPairs; ++pair) {
            const enginerig::WorkerRig::Window atOne = early.runWindow();
            const enginerig::WorkerRig::Window atSixty = late.runWindow();
            const double one = atOne.cpuSeconds / static_cast<double>(atOne.processedSamples);
            const double sixty = atSixty.cpuSeconds / static_cast<double>(atSixty.processedSamples);
            ratios.push_back(sixty / one);
            lateNanoseconds = sixty * 1e9;
        }
    }
    const benchtiming::Spread spread = benchtiming::spreadOf(ratios);
    std::printf("acquisition worker at %llu S/s, per processed sample: %.1f ns at minute 60 (last pair)\n",
                static_cast<unsigned long long>(rateHz), lateNanoseconds);
    benchtiming::printAgainstGoal("acquisition worker, minute 60 against minute 1", spread, ratios.size(),
                                  "<=", kGoal, spread.median <= kGoal);
    state.counters["ratio"] = spread.median;
}

BENCHMARK(BM_EngineWorkerAtMinute60)->Arg(4800)->Iterations(1)->Unit(benchmark::kSecond);

constexpr std::uint64_t kRecordedRate = 38400;
constexpr std::size_t kRecordedChannels = 4;
constexpr std::uint64_t kRecordedBlockSamples = 32;
constexpr double kPageWindowSeconds = 10.0;

// Discards what the pages write, counting it for the offsets they ask for.
class NullBuffer final : public std::streambuf {
protected:
    int_type overflow(int_type c) override {
        ++written_;
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char*, std::streamsize count) override {
        written_ += count;
        return count;
    }
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
        if (offset != 0 || direction != std::ios_base::cur) {
            return pos_type(off_type(-1));
        }
        return pos_type(written_);
    }

private:
    off_type written_ = 0;
};

// Page assembly fed with the frames of four instruments, as the writer
// thread takes them: each block at the time its frame arrived.
class RecordedStream {
public:
    RecordedStream() : output_(&buffer_), pages_(output_, [](std::uint64_t) {}) {}

    // The blocks of the next `seconds`, made in advance.
    std::vector<tovrin::SampleBlockPtr> next(double seconds) {
        std::vector<tovrin::SampleBlockPtr> blocks;
        const auto frames =
            static_cast<std::uint64_t>(seconds * static_cast<double>(kRecordedRate)) / kRecordedBlockSamples;
        blocks.reserve(frames * kRecordedChannels);
        const double period = 1.0 / static_cast<double>(kRecordedRate);
        for (std::uint64_t f = 0; f < frames; ++f, first_ += kRecordedBlockSamples) {
            for (std::size_t k = 0; k < kRecordedChannels; ++k) {
                auto block = std::make_shared<tovrin::SampleBlock>();
                block->channelId = "VMT620-000" + std::to_string(k + 1) + "/bridge1";
                block->firstIndex = first_;
                block->rate = {kRecordedRate, 1};
                block->timeAnchor = static_cast<double>(first_) * period + 0.001 * static_cast<double>(k);
                block->samplePeriod = period * (1.0 + 1e-5);
                tovrin::RawSamples codes(kRecordedBlockSamples);
                for (std::uint64_t i = 0; i < kRecordedBlockSamples; ++i) {
                    random_ = random_ * 1103515245u + 12345u;
                    const auto ramp = static_cast<std::int32_t>((first_ + i) % 200000);
                    codes[i] = 1'000'000 + ramp * static_cast<std::int32_t>(k + 1) +
                               static_cast<std::int32_t>((random_ >> 16) % 301) - 150;
                }
                block->values = std::move(codes);
                blocks.push_back(std::move(block));
            }
        }
        return blocks;
    }

    void take(const std::vector<tovrin::SampleBlockPtr>& blocks) {
        const auto perBlock = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(kRecordedBlockSamples) /
                                          static_cast<double>(kRecordedRate * kRecordedChannels)));
        for (const tovrin::SampleBlockPtr& block : blocks) {
            now_ += perBlock;
            pages_.take(block, now_);
        }
    }

    bool tailIndexKept() const { return !pages_.tailAbandoned(); }

private:
    NullBuffer buffer_;
    std::ostream output_;
    tovrin::PageAssembly pages_;
    std::chrono::steady_clock::time_point now_{};
    std::uint64_t first_ = 0;
    std::uint32_t random_ = 1;
};

void BM_PageAssemblyAtMinute60(benchmark::State& state) {
    RecordedStream early;
    RecordedStream late;
    early.take(early.next(kMinuteOne));
    for (double done = 0.0; done < kMinuteSixty; done += kPageWindowSeconds) {
        late.take(late.next(kPageWindowSeconds));
    }
    std::vector<double> ratios;
    double lateNanoseconds = 0.0;
    const double samples = kPageWindowSeconds * static_cast<double>(kRecordedRate * kRecordedChannels);
    for (auto _ : state) {
        for (int pair = 0; pair < benchtiming::kMinimumPairs; ++pair) {
            const auto earlyBlocks = early.next(kPageWindowSeconds);
            const auto lateBlocks = late.next(kPageWindowSeconds);
            const double one = benchtiming::threadSeconds([&] { early.take(earlyBlocks); });
            const double sixty = benchtiming::threadSeconds([&] { late.take(lateBlocks); });
            ratios.push_back(sixty / one);
            lateNanoseconds = sixty * 1e9 / samples;
        }
    }
    const benchtiming::Spread spread = benchtiming::spreadOf(ratios);
    std::printf(
        "page assembly, 4 channels at %llu S/s, per sample: %.2f ns at minute 60 (last pair); tail index "
        "kept at minute 60: %s\n",
        static_cast<unsigned long long>(kRecordedRate), lateNanoseconds, late.tailIndexKept() ? "yes" : "no");
    benchtiming::printAgainstGoal("page assembly, minute 60 against minute 1", spread, ratios.size(),
                                  "<=", kGoal, spread.median <= kGoal);
    state.counters["ratio"] = spread.median;
}

BENCHMARK(BM_PageAssemblyAtMinute60)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
