// Calculated and filtered channels on the acquisition worker: one batch of
// four bridge channels at 4800 S/s through 16 calculated and 16 filter
// channels. Reports how many seconds of acquisition one CPU second processes
// (the multiple of real time); the goal is at least 1000.
#include "core/math_channels.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace tovrin;

namespace {

constexpr double kRateHz = 4800.0;
constexpr double kTargetRealTime = 1000.0;

ChannelDescriptor bridge(int k) {
    ChannelDescriptor channel;
    channel.id = "dev1/ai" + std::to_string(k);
    channel.name = "AI" + std::to_string(k);
    channel.deviceId = "dev1";
    channel.deviceName = "VMT620 · COM3";
    channel.groupId = "dev1";
    channel.clockId = "dev1";
    channel.rate = SampleRate{4800, 1};
    channel.gain = 32;
    channel.bridgeLimitMvPerV = 3.0;
    channel.sensor.unit = "kN";
    channel.scale.revision = kScaleNameplateRatiometric;
    channel.scale.valid = true;
    channel.scale.factor = 1.0e-5 * (k + 1);
    channel.scale.offset = 0.01 * k;
    return channel;
}

std::vector<MathChannelDefinition> definitions() {
    const char* formulas[16] = {
        "x * 2",          "x + y",          "[AI1] - [AI2]",    "avg(x, 100)",
        "rms(x, 480)",    "abs(x) + 1",     "sqrt(abs(x))",     "lowpass(x, 50)",
        "diff(x)",        "integral(x)",    "mean(AI1, AI2, AI3, AI4)", "max(AI1, AI3)",
        "x * x + y",      "sin(x) * cos(y)", "(x - y) / 2",     "AI1 + AI2 + AI3 + AI4",
    };
    std::vector<MathChannelDefinition> defs;
    for (int i = 0; i < 16; ++i) {
        MathChannelDefinition d;
        d.id = "math/c" + std::to_string(i);
        d.name = "calc " + std::to_string(i);
        d.expression = formulas[i];
        d.inputX = "dev1/ai" + std::to_string(1 + i % 4);
        d.inputY = "dev1/ai" + std::to_string(1 + (i + 1) % 4);
        d.unit = "kN";
        defs.push_back(d);
    }
    const std::uint32_t divisors[3] = {1, 2, 4};
    for (int i = 0; i < 16; ++i) {
        MathChannelDefinition d;
        d.id = "math/f" + std::to_string(i);
        d.name = "filter " + std::to_string(i);
        d.expression = std::string(1, 'x'); // a literal here trips a false -Wrestrict of GCC 12
        d.inputX = "dev1/ai" + std::to_string(1 + i % 4);
        d.lowPass = LowPassSettings{divisors[i % 3], 0.0};
        defs.push_back(d);
    }
    return defs;
}

SampleBlockPtr rawBlock(int channel, std::uint64_t first, std::uint64_t count) {
    auto block = std::make_shared<SampleBlock>();
    block->channelId = "dev1/ai" + std::to_string(channel);
    block->firstIndex = first;
    block->rate = SampleRate{4800, 1};
    RawSamples codes(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(first + i) / kRateHz;
        codes[i] = static_cast<std::int32_t>(200000.0 * std::sin(2.0 * M_PI * (5.0 + channel) * t) + 1000.0 * channel);
    }
    block->values = std::move(codes);
    return block;
}

// Batches of blockSamples per channel, consecutive in index.
void BM_MathChannels(benchmark::State& state) {
    const auto blockSamples = static_cast<std::uint64_t>(state.range(0));
    std::vector<ChannelDescriptor> inputs;
    for (int k = 1; k <= 4; ++k) {
        inputs.push_back(bridge(k));
    }
    MathChannels math(inputs, definitions());
    // Precomputed batches cycled through in index order, so the sample data
    // is not part of the measurement.
    const std::uint64_t batchesInCycle = std::max<std::uint64_t>(1, 48000 / blockSamples);
    std::vector<std::vector<SampleBlockPtr>> batches;
    for (std::uint64_t b = 0; b < batchesInCycle; ++b) {
        std::vector<SampleBlockPtr> batch;
        for (int k = 1; k <= 4; ++k) {
            batch.push_back(rawBlock(k, b * blockSamples, blockSamples));
        }
        batches.push_back(std::move(batch));
    }
    std::uint64_t next = 0;
    std::uint64_t produced = 0;
    // The engine hands the derived blocks on to the recorder and the displays,
    // which keep them a while; here each batch's blocks live until the next.
    std::vector<SampleBlockPtr> previous;
    for (auto _ : state) {
        if (next == batchesInCycle) {
            // A new lap starts at index 0 again: start as a new acquisition.
            state.PauseTiming();
            math.reset();
            next = 0;
            state.ResumeTiming();
        }
        const auto& batch = batches[next++];
        auto out = math.process(batch.data(), batch.size(), math.descriptors);
        produced += out.size();
        benchmark::DoNotOptimize(out.data());
        previous = std::move(out);
    }
    const double seconds = static_cast<double>(state.iterations() * blockSamples) / kRateHz;
    state.counters["realtime_x"] = benchmark::Counter(seconds, benchmark::Counter::kIsRate);
    state.counters["blocks_out"] = benchmark::Counter(static_cast<double>(produced), benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_MathChannels)->Arg(4800)->Arg(480)->Arg(32)->Unit(benchmark::kMicrosecond);

// Prints the multiple of real time of each run against the goal.
class RealTimeReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("realtime_x");
            if (it == run.counters.end()) {
                continue;
            }
            const double multiple = it->second.value;
            std::printf("%s: %.0f x real time on one core (goal %.0f x: %.2f of the goal)\n",
                        run.benchmark_name().c_str(), multiple, kTargetRealTime, multiple / kTargetRealTime);
        }
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RealTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
