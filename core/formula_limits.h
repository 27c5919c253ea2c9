/*
 * Holds the limits as inline constexpr constants, so files that include them share one definition
 * of each value.
 */
#pragma once

#include <cstddef>
#include <cstdint>

namespace tovrin::formula_limits {

inline constexpr std::size_t kMaxTextBytes = 2048;
inline constexpr std::uint64_t kMaxDepth = 32;
inline constexpr std::size_t kMaxInstructions = 512;
inline constexpr double kMaxWindow = 100000.0;
inline constexpr std::uint64_t kMaxWindowTotal = 200000;

} // namespace tovrin::formula_limits
