// Evaluation throughput of a calculated channel's formula against the same
// expression written by hand in C++, in samples per second. Prints the ratio
// against the limit of 5x.
#include "core/formula.h"
#include "core/formula_window.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kSamples = 1 << 16;
constexpr double kRate = 4800.0;
constexpr const char* kExpression = "avg([力 1], 480) * 2 + rms([力 2], 48)";
constexpr double kLimit = 5.0;

struct Inputs {
    std::vector<double> force1;
    std::vector<double> force2;
    Inputs() : force1(kSamples), force2(kSamples) {
        for (std::size_t i = 0; i < kSamples; ++i) {
            force1[i] = 100.0 + std::sin(static_cast<double>(i) * 0.01);
            force2[i] = 0.5 * std::cos(static_cast<double>(i) * 0.003);
        }
    }
};

const Inputs& inputs() {
    static const Inputs data;
    return data;
}

// The same compensated window sum the formula keeps, with the window written out directly.
struct Window {
    std::vector<double> buffer;
    std::size_t writeIndex = 0;
    std::size_t filled = 0;
    double sum = 0.0;
    double compensation = 0.0;

    explicit Window(std::size_t length) : buffer(length) {}

    void add(double x) { tovrin::formula_window::addToWindowSum(sum, compensation, x); }
    double slide(double value) {
        if (filled == buffer.size()) {
            add(-buffer[writeIndex]);
        } else {
            ++filled;
        }
        buffer[writeIndex] = value;
        if (++writeIndex == buffer.size()) {
            writeIndex = 0;
        }
        add(value);
        return (sum + compensation) / static_cast<double>(filled);
    }
};

void formulaEvaluation(benchmark::State& state) {
    const Inputs& data = inputs();
    tovrin::Formula formula(
        kExpression,
        [](std::string_view name, bool) -> std::optional<std::uint64_t> {
            if (name == "力 1") {
                return 0;
            }
            if (name == "力 2") {
                return 1;
            }
            return std::nullopt;
        },
        kRate);
    double time = 0.0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kSamples; ++i) {
            const double values[2] = {data.force1[i], data.force2[i]};
            benchmark::DoNotOptimize(formula.evaluate(values, 2, time));
            time += 1.0 / kRate;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
}

void handWritten(benchmark::State& state) {
    const Inputs& data = inputs();
    Window average(480);
    Window squares(48);
    double time = 0.0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < kSamples; ++i) {
            const double a = data.force1[i];
            const double b = data.force2[i];
            double result = std::numeric_limits<double>::quiet_NaN();
            if (std::isfinite(a) && std::isfinite(b) && std::isfinite(time)) {
                const double mean = squares.slide(b * b);
                result = average.slide(a) * 2.0 + std::sqrt(mean > 0.0 ? mean : 0.0);
            }
            benchmark::DoNotOptimize(result);
            time += 1.0 / kRate;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSamples));
}

// Medians of several repetitions, so that a busy machine skews the ratio less.
BENCHMARK(formulaEvaluation)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(handWritten)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Keeps the median CPU time per iteration of every benchmark for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                seconds[run.run_name.function_name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto formula = reporter.seconds.find("formulaEvaluation");
    const auto hand = reporter.seconds.find("handWritten");
    if (formula != reporter.seconds.end() && hand != reporter.seconds.end() && hand->second > 0.0) {
        const double ratio = formula->second / hand->second;
        std::printf("formula / hand-written median CPU time per sample: %.2fx (limit %.1fx) %s\n", ratio, kLimit,
                    ratio <= kLimit ? "within limit" : "OVER LIMIT");
    }
    benchmark::Shutdown();
    return 0;
}
