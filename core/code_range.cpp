/*
 * Finds the minimum and maximum in one pass. The same loop is compiled for the baseline processor
 * and for AVX2, and each call picks one by the processor check.
 */
#include "core/code_range.h"

#include "core/processor_features.h"

#include <algorithm>

namespace tovrin {
namespace {

// Inlining is forced so that the loop is compiled with its caller's target. The first code is read
// unconditionally as the starting range.
[[gnu::always_inline]] inline CodeRange codeRangeBody(const std::int32_t* codes, std::size_t count) {
    CodeRange range{codes[0], codes[0]};
    for (std::size_t i = 1; i < count; ++i) {
        range.low = std::min(range.low, codes[i]);
        range.high = std::max(range.high, codes[i]);
    }
    return range;
}

CodeRange codeRangeBaseline(const std::int32_t* codes, std::size_t count) { return codeRangeBody(codes, count); }

__attribute__((target("avx2"))) CodeRange codeRangeAvx2(const std::int32_t* codes, std::size_t count) {
    return codeRangeBody(codes, count);
}

} // namespace

CodeRange codeRangeOf(const std::int32_t* codes, std::size_t count) {
    return processorHasAvx2() ? codeRangeAvx2(codes, count) : codeRangeBaseline(codes, count);
}

} // namespace tovrin
