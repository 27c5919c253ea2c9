// Evaluation time of a calculated channel's formula against the same
// arithmetic written by hand, its window state held in locals. Times the
// run evaluation the engine calls (in runs of a large block and of one
// instrument frame) and the one-sample evaluation, each paired with the
// hand-written loop over the same samples, and prints the median ratio of
// the pairs against the goal of 1.5x for the run evaluation.
#include "core/formula.h"
#include "core/formula_window.h"
#include "paired_timing.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace {

// Feeds one fixed set of inputs to a compiled formula and to an equivalent loop, timing the two
// back to back and keeping the ratio of each pair. The formula is driven in three ways, and each
// output must equal the loop's exactly, or a warning is printed. The formula object carries its
// windows from call to call, so it is reset before each timed run, while the loop starts its own
// counters at zero.
constexpr std::size_t kSamples = 1 << 16;
constexpr double kRate = 4800.0;
constexpr const char* kExpression = "avg([力 1], 480) * 2 + rms([力 2], 48)";
constexpr double kRunGoal = 1.5;
constexpr int kPairs = 15;
// These two lengths repeat the 480 and 48 inside kExpression; changing one place alone makes the
// outputs differ and the ratio meaningless.
constexpr std::size_t kAverageWindow = 480;
constexpr std::size_t kRmsWindow = 48;

// All values are finite, so the loop's NaN branch is tested on every sample but not taken. The
// exact comparison of outputs relies on this, since NaN never equals NaN.
struct Inputs {
    std::vector<double> force1;
    std::vector<double> force2;
    std::vector<double> times;
    Inputs() : force1(kSamples), force2(kSamples), times(kSamples) {
        for (std::size_t i = 0; i < kSamples; ++i) {
            force1[i] = 100.0 + std::sin(static_cast<double>(i) * 0.01);
            force2[i] = 0.5 * std::cos(static_cast<double>(i) * 0.003);
            times[i] = static_cast<double>(i) / kRate;
        }
    }
};

// One step of a sliding window whose state the caller keeps in locals: the
// same compensated sum the formula keeps.
inline double slide(double* buffer, std::size_t length, std::size_t& writeIndex, std::size_t& filled, double& sum,
                    double& compensation, double value) {
    // Once the window is full, writeIndex points at its oldest value, which must leave the sum
    // before it is overwritten. With length 3 and inputs 1, 2, 3, 4 the means are 1, 1.5, 2 and
    // then (6 - 1 + 4) / 3 = 3.
    if (filled == length) {
        tovrin::formula_window::addToWindowSum(sum, compensation, -buffer[writeIndex]);
    } else {
        ++filled;
    }
    buffer[writeIndex] = value;
    if (++writeIndex == length) {
        writeIndex = 0;
    }
    tovrin::formula_window::addToWindowSum(sum, compensation, value);
    // Dividing by filled rather than length gives a true mean while the window is still growing;
    // filled is at least 1 here because the first call has already raised it.
    return (sum + compensation) / static_cast<double>(filled);
}

// The formula written out by hand, from empty windows.
void handWritten(const Inputs& data, std::vector<double>& averageBuffer, std::vector<double>& rmsBuffer,
                 double* out) {
    double* average = averageBuffer.data();
    // The buffers are reused between calls without clearing. With the filled counts at zero, no
    // old element is read before it has been overwritten.
    std::size_t averageWrite = 0;
    std::size_t averageFilled = 0;
    double averageSum = 0.0;
    double averageCompensation = 0.0;
    double* squares = rmsBuffer.data();
    std::size_t squaresWrite = 0;
    std::size_t squaresFilled = 0;
    double squaresSum = 0.0;
    double squaresCompensation = 0.0;
    const double* force1 = data.force1.data();
    const double* force2 = data.force2.data();
    const double* times = data.times.data();
    for (std::size_t i = 0; i < kSamples; ++i) {
        const double a = force1[i];
        const double b = force2[i];
        double result = std::numeric_limits<double>::quiet_NaN();
        // A sample with a non-finite input or time yields NaN and leaves both windows as they
        // were, so it cannot poison later sums.
        if (std::isfinite(a) && std::isfinite(b) && std::isfinite(times[i])) {
            const double mean = slide(average, kAverageWindow, averageWrite, averageFilled, averageSum,
                                      averageCompensation, a);
            const double meanSquare =
                slide(squares, kRmsWindow, squaresWrite, squaresFilled, squaresSum, squaresCompensation, b * b);
            // Adding and removing squares can leave a tiny negative sum through rounding; clamping
            // it to zero keeps the square root from returning NaN.
            result = mean * 2.0 + std::sqrt(meanSquare > 0.0 ? meanSquare : 0.0);
        }
        out[i] = result;
    }
}

// The numbers returned by the name lookup are column positions, so they must agree with the order
// of the arrays built in evaluateInRuns and evaluateOneByOne. Any other name gets no position.
tovrin::Formula compiled() {
    return tovrin::Formula(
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
}

void evaluateInRuns(tovrin::Formula& formula, const Inputs& data, std::size_t run, double* out) {
    for (std::size_t first = 0; first < kSamples; first += run) {
        // The last run may be short: 65,536 samples make 13 runs of 4800 and one of 3136, whereas
        // runs of 32 divide evenly.
        const std::size_t n = std::min(run, kSamples - first);
        // Inputs, times and output all advance by the same offset. The formula is not reset
        // between runs, so its windows continue across the boundaries as the loop's do.
        const double* columns[2] = {data.force1.data() + first, data.force2.data() + first};
        formula.evaluateRun(columns, 2, data.times.data() + first, nullptr, n, out + first);
    }
}

void evaluateOneByOne(tovrin::Formula& formula, const Inputs& data, double* out) {
    for (std::size_t i = 0; i < kSamples; ++i) {
        const double values[2] = {data.force1[i], data.force2[i]};
        out[i] = formula.evaluate(values, 2, data.times[i]);
    }
}

void BM_FormulaAgainstHandWritten(benchmark::State& state) {
    const Inputs data;
    tovrin::Formula formula = compiled();
    std::vector<double> averageBuffer(kAverageWindow);
    std::vector<double> rmsBuffer(kRmsWindow);
    std::vector<double> out(kSamples);
    std::vector<double> expected(kSamples);
    // Each call rewrites expected in full, so the comparison after a pair holds whichever side
    // went first.
    const auto hand = [&] {
        return benchtiming::threadSeconds([&] { handWritten(data, averageBuffer, rmsBuffer, expected.data()); });
    };
    struct Work {
        const char* label;
        std::function<void()> run;
        std::vector<double> ratios;
    };
    // The order matters: the report judges the first two entries against the goal and only prints
    // the third, and the counter names use the same positions.
    std::vector<Work> works;
    works.push_back({"evaluateRun, runs of 4800 / hand-written", [&] { evaluateInRuns(formula, data, 4800, out.data()); },
                     {}});
    works.push_back({"evaluateRun, runs of 32 / hand-written", [&] { evaluateInRuns(formula, data, 32, out.data()); },
                     {}});
    works.push_back({"evaluate, one sample at a time / hand-written", [&] { evaluateOneByOne(formula, data, out.data()); },
                     {}});
    bool same = true;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            for (Work& work : works) {
                // Every timed run starts from empty windows, like the hand-written loop.
                formula.reset();
                const auto timed = [&] { return benchtiming::threadSeconds(work.run); };
                // Alternate which side goes first, so that neither always runs on a warmer cache.
                double workSeconds = 0.0;
                double handSeconds = 0.0;
                if (pair % 2 == 0) {
                    workSeconds = timed();
                    handSeconds = hand();
                } else {
                    handSeconds = hand();
                    workSeconds = timed();
                }
                // Both times come from neighbouring runs, so slow drift in machine speed largely
                // cancels: 3 ms against 2 ms gives 1.5, and so does 6 ms against 4 ms.
                work.ratios.push_back(workSeconds / handSeconds);
                // This is exact equality of every element, not a tolerance, so the loop must keep
                // the formula's order of operations and its way of summing. One mismatch keeps the
                // flag false for the rest of the benchmark.
                same = same && out == expected;
                benchmark::DoNotOptimize(out.data());
                benchmark::DoNotOptimize(expected.data());
            }
        }
    }
    std::printf("%s over %zu samples at %.0f S/s\n", kExpression, kSamples, kRate);
    if (!same) {
        std::printf("WARNING: the formula's results differ from the hand-written loop's\n");
    }
    for (std::size_t w = 0; w < works.size(); ++w) {
        const benchtiming::Spread spread = benchtiming::spreadOf(works[w].ratios);
        state.counters["ratio_" + std::to_string(w)] = spread.median;
        if (w < 2) {
            benchtiming::printAgainstGoal(works[w].label, spread, works[w].ratios.size(), "<=", kRunGoal,
                                          spread.median <= kRunGoal);
        } else {
            std::printf("%s: %.2fx (median of %zu pairs; min %.2fx, max %.2fx)\n", works[w].label, spread.median,
                        works[w].ratios.size(), spread.minimum, spread.maximum);
        }
    }
}
// One iteration is enough because the body repeats the work itself: 15 rounds of three pairs. The
// library's own time therefore covers everything, resets and comparisons included; the ratios are
// the figures to read.
BENCHMARK(BM_FormulaAgainstHandWritten)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
