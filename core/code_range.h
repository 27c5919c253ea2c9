#pragma once

// The smallest and largest of a stretch of raw codes, found eight at a time
// where the processor has AVX2: the scans decide from it whether a stretch
// of codes stays within one segment, a rail or a limit.

#include <cstddef>
#include <cstdint>

namespace tovrin {

struct CodeRange {
    std::int32_t low;
    std::int32_t high;
};

// Of count codes, count above 0.
CodeRange codeRangeOf(const std::int32_t* codes, std::size_t count);

} // namespace tovrin
