// A trigger task waiting for its trigger: 16 channels at 4800 S/s, one
// "greater" condition per channel, every channel recorded (pre 1 s, hold
// 0.1 s, so the pre-trigger buffer fills and is trimmed as it does while
// waiting). The recorder is driven as the engine's worker drives it: per
// block watchesChannel, the samples' condition inputs gathered and handed to
// evaluateTriggerRun, then ingestBlock;
// poll once per batch. A block holds the 32 raw codes of one instrument
// sample frame; a batch holds 2 blocks per channel (13.3 ms of data). The
// blocks and their sample times are made before each batch, outside the
// timed part. No trigger fires: with
// "any" no condition holds, with "all" 15 of the 16 hold.
//
// Prints, per logic, seconds of data per CPU second of the feeding thread
// (the multiple of real time on one core; target >= 500x), median with min and max over runs that
// alternate between the logics, and the allocations evaluateTriggerRun makes
// after a warm-up (target 0), counted by a replaced operator new.
#include "core/steady_clock.h"
#include "engine/task_recorder.h"
#include "paired_timing.h"
#include "recording/recording_writer.h"

#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <tuple>
#include <vector>

namespace {

std::atomic<bool> countingAllocations{false};
std::atomic<std::int64_t> countedAllocations{0};

void* countedAllocation(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    if (countingAllocations.load(std::memory_order_relaxed)) {
        countedAllocations.fetch_add(1, std::memory_order_relaxed);
    }
    return p;
}

} // namespace

void* operator new(std::size_t size) {
    return countedAllocation(size);
}
void* operator new[](std::size_t size) {
    return countedAllocation(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

constexpr int kChannels = 16;
constexpr std::uint32_t kRate = 4800;
constexpr std::size_t kSamplesPerBlock = 32;
constexpr std::size_t kBlocksPerChannelPerBatch = 2;
constexpr double kSeconds = 10.0;
constexpr std::size_t kBatches =
    static_cast<std::size_t>(kSeconds * kRate) / (kSamplesPerBlock * kBlocksPerChannelPerBatch);
constexpr double kTarget = 500.0;
constexpr int kPairs = 11;

using tovrin::SampleBlock;
using tovrin::SampleBlockPtr;
using tovrin::TriggerLogic;

std::string channelId(int channel) {
    return "vmt620-1/ai" + std::to_string(channel + 1);
}

// A block with the sample times the worker computes for its own use anyway
// (live state, statistics) before it hands each sample to the tasks.
struct TimedBlock {
    SampleBlockPtr block;
    std::vector<double> times;
};

// Batch b in the order a worker's read delivers it: per channel its blocks,
// values a slow sine in [-1, 1]. Made just before it is fed, so that, as in
// the worker, the recorder sees freshly written blocks.
std::vector<TimedBlock> makeBatch(std::size_t b) {
    std::vector<TimedBlock> batch;
    batch.reserve(kChannels * kBlocksPerChannelPerBatch);
    for (int c = 0; c < kChannels; ++c) {
        for (std::size_t k = 0; k < kBlocksPerChannelPerBatch; ++k) {
            auto block = std::make_shared<SampleBlock>();
            block->channelId = channelId(c);
            block->firstIndex = (b * kBlocksPerChannelPerBatch + k) * kSamplesPerBlock;
            block->rate = {kRate, 1};
            tovrin::RealSamples values(kSamplesPerBlock);
            std::vector<double> times(kSamplesPerBlock);
            for (std::size_t i = 0; i < kSamplesPerBlock; ++i) {
                values[i] = std::sin(static_cast<double>(block->firstIndex + i) * 0.001 + c);
                times[i] = tovrin::sampleTimestamp(*block, i);
            }
            block->values = std::move(values);
            batch.push_back({std::move(block), std::move(times)});
        }
    }
    return batch;
}

std::vector<tovrin::ChannelDescriptor> channelTable() {
    std::vector<tovrin::ChannelDescriptor> table(kChannels);
    for (int c = 0; c < kChannels; ++c) {
        table[c].id = channelId(c);
        table[c].rate = {kRate, 1};
    }
    return table;
}

// "any": no condition holds; "all": every condition but the last holds.
tovrin::TriggerSettings triggerSettings(TriggerLogic logic) {
    tovrin::TriggerSettings trigger;
    for (int c = 0; c < kChannels; ++c) {
        const bool holds = logic == TriggerLogic::all && c != kChannels - 1;
        trigger.triggerConditions.push_back(
            {channelId(c), tovrin::TriggerConditionKind::greater, holds ? -2.0 : 2.0, 0.0, 1});
    }
    trigger.triggerLogic = logic;
    trigger.holdSeconds = 0.1;
    trigger.preSeconds = 1.0;
    trigger.postSeconds = 1.0;
    return trigger;
}

struct WaitingTask {
    explicit WaitingTask(TriggerLogic logic, const std::filesystem::path& folder)
        : writer(16 << 20), recorder(writer, tovrin::systemSteadyClock()) {
        tovrin::TaskRecordingSettings settings;
        settings.outputFolder = folder;
        settings.filePrefix = "bench";
        settings.metadataJson = R"({"createdAt":""})";
        for (int c = 0; c < kChannels; ++c) {
            settings.channelIds.push_back(channelId(c));
        }
        recorder.startTriggered(settings, triggerSettings(logic), channelTable());
    }

    // One worker iteration's share of the task: the batch's blocks, then poll.
    // With `CountEvaluation` only the allocations inside evaluateTriggerRun count.
    template <bool CountEvaluation> void feed(const std::vector<TimedBlock>& batch) {
        for (const auto& [block, times] : batch) {
            if (recorder.watchesChannel(block->channelId)) {
                // The worker notes each sample's condition inputs as it goes
                // through the block, then hands them over together.
                const auto& values = std::get<tovrin::RealSamples>(block->values);
                const std::size_t n = values.size();
                usable.resize(n);
                afterGap.resize(n);
                sampleTimes.resize(n);
                sampleValues.resize(n);
                for (std::size_t i = 0; i < n; ++i) {
                    usable[i] = 1;
                    afterGap[i] = 0;
                    sampleTimes[i] = times[i];
                    sampleValues[i] = values[i];
                }
                const tovrin::ConditionSampleRun run{usable.data(), afterGap.data(), sampleTimes.data(),
                                                     sampleValues.data(), n};
                if constexpr (CountEvaluation) {
                    countingAllocations.store(true, std::memory_order_relaxed);
                }
                recorder.evaluateTriggerRun(block->channelId, run);
                if constexpr (CountEvaluation) {
                    countingAllocations.store(false, std::memory_order_relaxed);
                }
            }
            recorder.ingestBlock(block, false);
        }
        recorder.poll();
    }

    std::vector<std::uint8_t> usable;
    std::vector<std::uint8_t> afterGap;
    std::vector<double> sampleTimes;
    std::vector<double> sampleValues;
    tovrin::RecordingWriter writer;
    tovrin::TaskRecorder recorder;
};

// CPU seconds of the feeding thread the recorder takes for kSeconds of data
// (so that the turns other processes of a shared machine take are not
// counted); making the blocks is not counted.
double runSeconds(TriggerLogic logic, const std::filesystem::path& folder) {
    WaitingTask task(logic, folder);
    double spent = 0.0;
    for (std::size_t b = 0; b < kBatches; ++b) {
        const std::vector<TimedBlock> batch = makeBatch(b);
        spent += benchtiming::threadSeconds([&] { task.feed<false>(batch); });
    }
    if (task.recorder.status().state != tovrin::TaskState::WaitingForTrigger) {
        std::fprintf(stderr, "the task left its waiting state\n");
        std::abort();
    }
    return spent;
}

// Allocations inside evaluateTriggerRun over the second half of the data, the
// first half serving as warm-up.
std::int64_t allocationsAfterWarmUp(TriggerLogic logic, const std::filesystem::path& folder) {
    WaitingTask task(logic, folder);
    for (std::size_t b = 0; b < kBatches; ++b) {
        if (b == kBatches / 2) {
            countedAllocations.store(0);
        }
        if (b >= kBatches / 2) {
            task.feed<true>(makeBatch(b));
        } else {
            task.feed<false>(makeBatch(b));
        }
    }
    return countedAllocations.load();
}

struct Figures {
    double median, minimum, maximum;
};

Figures figuresOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

void BM_TriggerTaskWaiting(benchmark::State& state) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::vector<double> anyMultiples;
    std::vector<double> allMultiples;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            anyMultiples.push_back(kSeconds / runSeconds(TriggerLogic::any, folder));
            allMultiples.push_back(kSeconds / runSeconds(TriggerLogic::all, folder));
        }
    }
    const std::int64_t anyAllocations = allocationsAfterWarmUp(TriggerLogic::any, folder);
    const std::int64_t allAllocations = allocationsAfterWarmUp(TriggerLogic::all, folder);

    std::printf(
        "%d channels x %u S/s, %.0f s of data per run, blocks of %zu samples, %zu per channel per poll; "
        "%d runs per logic\n",
        kChannels, kRate, kSeconds, kSamplesPerBlock, kBlocksPerChannelPerBatch, kPairs);
    for (const auto& [name, multiples, allocations] :
         {std::tuple{"any", figuresOf(anyMultiples), anyAllocations},
          std::tuple{"all", figuresOf(allMultiples), allAllocations}}) {
        std::printf("logic %s: %.0fx real time (median; min %.0fx, max %.0fx); target >= %.0fx: %s (%.2f of "
                    "target); evaluateTriggerRun allocations after warm-up: %lld (target 0)\n",
                    name, multiples.median, multiples.minimum, multiples.maximum, kTarget,
                    multiples.median >= kTarget ? "met" : "MISSED", multiples.median / kTarget,
                    static_cast<long long>(allocations));
    }
    state.counters["any_x_real_time"] = figuresOf(anyMultiples).median;
    state.counters["all_x_real_time"] = figuresOf(allMultiples).median;
}
BENCHMARK(BM_TriggerTaskWaiting)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
