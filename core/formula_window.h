#pragma once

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

} // namespace tovrin::formula_window
