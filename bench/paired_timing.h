#pragma once

// Timing for benchmarks that print a ratio against a baseline or a goal. A
// single run on a shared machine says little: the work and its baseline run
// alternately, several pairs in one process, and the figures are the median
// of the per-pair ratios with their minimum and maximum.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace benchtiming {

inline constexpr int kMinimumPairs = 9;

// CPU seconds the calling thread spends in work(). Time the thread waited
// for the core (another process's turn) is not counted, so a benchmark
// pinned to one core measures what one core does.
template <typename Work>
double threadSeconds(Work&& work) {
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

// CPU seconds of all the process's threads during work(): for work that hands
// part of itself to a thread of its own (the recording writer), measured the
// same way as threadSeconds for single-threaded work.
template <typename Work>
double processSeconds(Work&& work) {
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
    work();
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
    return static_cast<double>(end.tv_sec - start.tv_sec) + static_cast<double>(end.tv_nsec - start.tv_nsec) * 1e-9;
}

struct Spread {
    double median = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
};

inline Spread spreadOf(std::vector<double> values) {
    if (values.empty()) {
        return {};
    }
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
    return {median, values.front(), values.back()};
}

// "<label>: 1.23x (median of 9 pairs; min 1.10x, max 1.40x); goal <= 1.5x: met"
inline void printAgainstGoal(const char* label, const Spread& spread, std::size_t pairs, const char* relation,
                             double goal, bool met) {
    std::printf("%s: %.2fx (median of %zu pairs; min %.2fx, max %.2fx); goal %s %.1fx: %s\n", label, spread.median,
                pairs, spread.minimum, spread.maximum, relation, goal, met ? "met" : "MISSED");
}

} // namespace benchtiming
