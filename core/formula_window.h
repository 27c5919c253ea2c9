#pragma once

#include "core/formula_program.h"

#include <cmath>
#include <cstdint>

namespace tovrin::formula_window {

// Adds x to the window sum kept as an unevaluated pair (sum + compensation).
// The rounding error of every step is kept exactly (Neumaier) and folded back
// at once, so that the pair stays the sum of exactly the values in the window
// even after hours of adding the newest and subtracting the oldest value, a
// large offset leaving the window included. Still O(1) per sample.
inline void addToWindowSum(double& sum, double& compensation, double x) {
    const double before = sum;
    const double total = before + x;
    const double error = std::fabs(before) >= std::fabs(x) ? (before - total) + x : (x - total) + before;
    const double carried = compensation + error;
    const double renormalized = total + carried;
    compensation = carried - (renormalized - total);
    sum = renormalized;
}

inline void addToWindowSum(WindowState& state, double x) {
    addToWindowSum(state.sum, state.compensation, x);
}

// Slides value into the window of avg and rms; returns the window's mean.
inline double slideWindow(WindowState& state, double value) {
    const std::uint64_t length = state.buffer.size();
    double* buffer = state.buffer.data();
    if (state.filled == length) {
        addToWindowSum(state, -buffer[state.writeIndex]);
    } else {
        ++state.filled;
    }
    buffer[state.writeIndex] = value;
    if (++state.writeIndex == length) {
        state.writeIndex = 0;
    }
    addToWindowSum(state, value);
    return (state.sum + state.compensation) / static_cast<double>(state.filled);
}

} // namespace tovrin::formula_window
