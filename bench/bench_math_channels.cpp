// Calculated and filtered channels on the acquisition worker: one batch of
// four bridge channels at 4800 S/s through 16 calculated and 16 filter
// channels. Reports how many seconds of acquisition one CPU second processes
// (the multiple of real time) at blocks of 4800, 480 and 32 samples, each the
// median of several runs taken in turn; the goal is at least 1000.
#include "core/math_channels.h"

#include "paired_timing.h"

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
constexpr std::uint64_t kSamplesPerRun = 48000; // per channel: 10 s
constexpr int kRounds = 9;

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

// Ten seconds of acquisition in batches of blockSamples per channel,
// consecutive in index, made ahead so the sample data is not measured.
struct Acquisition {
    std::uint64_t blockSamples;
    std::vector<std::vector<SampleBlockPtr>> batches;
    MathChannels math;

    Acquisition(std::uint64_t samplesPerBlock, const std::vector<ChannelDescriptor>& inputs)
        : blockSamples(samplesPerBlock), math(inputs, definitions()) {
        for (std::uint64_t b = 0; b < kSamplesPerRun / blockSamples; ++b) {
            std::vector<SampleBlockPtr> batch;
            for (int k = 1; k <= 4; ++k) {
                batch.push_back(rawBlock(k, b * blockSamples, blockSamples));
            }
            batches.push_back(std::move(batch));
        }
    }

    // Multiple of real time of one pass over the batches, as a new acquisition.
    double realTimeMultiple() {
        math.reset();
        std::size_t produced = 0;
        const double seconds = benchtiming::threadSeconds([&] {
            // The engine hands the derived blocks on to the recorder and the
            // displays, which keep them a while; here each batch's blocks
            // live until the next.
            std::vector<SampleBlockPtr> previous;
            for (const std::vector<SampleBlockPtr>& batch : batches) {
                auto out = math.process(batch.data(), batch.size(), math.descriptors);
                produced += out.size();
                benchmark::DoNotOptimize(out.data());
                previous = std::move(out);
            }
        });
        benchmark::DoNotOptimize(produced);
        return static_cast<double>(batches.size() * blockSamples) / kRateHz / seconds;
    }
};

// The block sizes take turns, round after round, so that a busy spell of the
// machine falls on all of them alike.
void BM_MathChannels(benchmark::State& state) {
    std::vector<ChannelDescriptor> inputs;
    for (int k = 1; k <= 4; ++k) {
        inputs.push_back(bridge(k));
    }
    std::vector<std::unique_ptr<Acquisition>> sizes;
    for (const std::uint64_t blockSamples : {4800, 480, 32}) {
        sizes.push_back(std::make_unique<Acquisition>(blockSamples, inputs));
    }
    std::vector<std::vector<double>> multiples(sizes.size());
    for (auto _ : state) {
        for (int round = 0; round < kRounds; ++round) {
            for (std::size_t s = 0; s < sizes.size(); ++s) {
                const std::size_t which = round % 2 == 0 ? s : sizes.size() - 1 - s;
                multiples[which].push_back(sizes[which]->realTimeMultiple());
            }
        }
    }
    std::printf("4 bridge channels at %.0f S/s into 16 calculated and 16 filter channels, %.0f s per run, "
                "blocks of 4800, 480 and 32 samples in turn\n",
                kRateHz, static_cast<double>(kSamplesPerRun) / kRateHz);
    for (std::size_t s = 0; s < sizes.size(); ++s) {
        const benchtiming::Spread spread = benchtiming::spreadOf(multiples[s]);
        state.counters["realtime_x_" + std::to_string(sizes[s]->blockSamples)] = spread.median;
        std::printf("blocks of %4llu samples: %.0fx real time on one core (median of %zu runs; min %.0fx, max "
                    "%.0fx); goal >= %.0fx: %s (%.2f of the goal)\n",
                    static_cast<unsigned long long>(sizes[s]->blockSamples), spread.median, multiples[s].size(),
                    spread.minimum, spread.maximum, kTargetRealTime, spread.median >= kTargetRealTime ? "met" : "MISSED",
                    spread.median / kTargetRealTime);
    }
}
BENCHMARK(BM_MathChannels)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
