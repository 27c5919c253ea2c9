// Merged read of a source group: four fake instruments, each replaying 60 s
// of a 38.4 kS/s bridge channel as an instrument on electrical firmware
// delivers it (about 51 frames per read, each frame a raw block of 15 codes
// followed by its voltage companion), drained by SourceGroup::read on the
// calling thread. Prints seconds of data per wall-clock second (the multiple
// of real time) against the target of 100x, and the same for a group of one.
#include "sources/source_group.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 38400.0;
constexpr int kSeconds = 60;
constexpr std::size_t kSamplesPerFrame = 15;
constexpr std::size_t kFramesPerRead = 51;
constexpr std::size_t kFrames = static_cast<std::size_t>(kRate) * kSeconds / kSamplesPerFrame;
constexpr std::size_t kReads = (kFrames + kFramesPerRead - 1) / kFramesPerRead;
constexpr std::size_t kDistinctBatches = 64; // replayed in a cycle to keep memory small
constexpr double kTarget = 100.0;
constexpr int kPairs = 9;

using tovrin::SampleBlock;
using tovrin::SampleBlockPtr;

std::vector<SampleBlockPtr> electricalBatch(const std::string& device, std::uint64_t firstFrame, std::size_t frames) {
    std::vector<SampleBlockPtr> batch;
    const double period = 1.0 / kRate;
    for (std::size_t f = 0; f < frames; ++f) {
        const std::uint64_t first = (firstFrame + f) * kSamplesPerFrame;
        auto volts = std::make_shared<SampleBlock>();
        volts->channelId = device + "/voltage";
        volts->firstIndex = first;
        volts->rate = tovrin::SampleRate{38400, 1};
        tovrin::RealSamples nanovolts(kSamplesPerFrame);
        tovrin::RawSamples codes(kSamplesPerFrame);
        for (std::size_t i = 0; i < kSamplesPerFrame; ++i) {
            codes[i] = static_cast<std::int32_t>((first + i) % 8388607);
            nanovolts[i] = static_cast<double>(codes[i]) * 0.6;
        }
        volts->values = std::move(nanovolts);
        volts->timeAnchor = static_cast<double>(first) * period;
        volts->samplePeriod = period;
        auto raw = std::make_shared<SampleBlock>(*volts);
        raw->channelId = device + "/bridge";
        raw->values = std::move(codes);
        raw->companion = volts;
        batch.push_back(std::move(raw));
        batch.push_back(std::move(volts));
    }
    return batch;
}

// Hands out its 60 s of batches as fast as it is read, then nothing.
class ReplayMember final : public tovrin::DataSource {
public:
    explicit ReplayMember(int index) : device_("vmt620-" + std::to_string(index)) {
        for (std::size_t i = 0; i < kDistinctBatches; ++i) {
            batches_.push_back(electricalBatch(device_, i * kFramesPerRead, kFramesPerRead));
        }
    }
    std::vector<tovrin::ChannelDescriptor> channels() const override {
        std::vector<tovrin::ChannelDescriptor> list(2);
        list[0].id = device_ + "/bridge";
        list[1].id = device_ + "/voltage";
        for (auto& channel : list) {
            channel.deviceId = channel.clockId = channel.groupId = device_;
        }
        return list;
    }
    void configureInput(const std::string&, const tovrin::InputConfiguration&) override {}
    void start() override { served_ = 0; }
    std::vector<SampleBlockPtr> read() override {
        if (served_ < kReads) {
            return batches_[served_++ % kDistinctBatches];
        }
        // Exhausted: return within a bounded time, as an instrument does.
        std::unique_lock lock(mutex_);
        idle_.wait_for(lock, std::chrono::milliseconds(1));
        return {};
    }
    void stop() override {}

private:
    std::string device_;
    std::vector<std::vector<SampleBlockPtr>> batches_;
    std::size_t served_ = 0;
    std::mutex mutex_;
    std::condition_variable idle_;
};

// Wall-clock seconds to start the group, read all its blocks and stop it.
double drainSeconds(tovrin::SourceGroup& group, std::size_t members) {
    const std::size_t expected = members * kReads * 2 * kFramesPerRead;
    const auto begin = std::chrono::steady_clock::now();
    group.start();
    std::size_t received = 0;
    while (received < expected) {
        const auto blocks = group.read();
        received += blocks.size();
        benchmark::DoNotOptimize(blocks.data());
    }
    group.stop();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

std::unique_ptr<tovrin::SourceGroup> groupOf(int members) {
    tovrin::MemberSources sources;
    for (int i = 0; i < members; ++i) {
        sources.push_back(std::make_unique<ReplayMember>(i));
    }
    return std::make_unique<tovrin::SourceGroup>(std::move(sources));
}

struct Figures {
    double median, minimum, maximum;
};

Figures figuresOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

void BM_SourceGroupMergedRead(benchmark::State& state) {
    auto four = groupOf(4);
    auto one = groupOf(1);
    std::vector<double> fourMultiples;
    std::vector<double> oneMultiples;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            fourMultiples.push_back(kSeconds / drainSeconds(*four, 4));
            oneMultiples.push_back(kSeconds / drainSeconds(*one, 1));
        }
    }
    const Figures f4 = figuresOf(fourMultiples);
    const Figures f1 = figuresOf(oneMultiples);
    state.counters["group_of_4_x_real_time"] = f4.median;
    state.counters["group_of_1_x_real_time"] = f1.median;
    std::printf("%u cores; %d s of 38.4 kS/s electrical batches per member (%zu reads of %zu frames), %d runs each\n",
                std::thread::hardware_concurrency(), kSeconds, kReads, kFramesPerRead, kPairs);
    std::printf("group of 4: %.0fx real time (median; min %.0fx, max %.0fx); target >= %.0fx: %s (%.2f of target)\n",
                f4.median, f4.minimum, f4.maximum, kTarget, f4.median >= kTarget ? "met" : "MISSED",
                f4.median / kTarget);
    std::printf("group of 1: %.0fx real time (median; min %.0fx, max %.0fx)\n", f1.median, f1.minimum, f1.maximum);
}
BENCHMARK(BM_SourceGroupMergedRead)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
