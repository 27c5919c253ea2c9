#pragma once

#include "core/formula_operations.h"

#include <cstdint>
#include <vector>

namespace tovrin {

// The instructions of a compiled formula, run in postfix order: one per row
// of the operation table.
enum class FormulaOp : std::uint32_t {
#define TOVRIN_FORMULA_ENUMERATOR(name, ...) name,
    TOVRIN_FORMULA_OPERATIONS(TOVRIN_FORMULA_ENUMERATOR)
#undef TOVRIN_FORMULA_ENUMERATOR
};

struct FormulaInstruction {
    FormulaOp opcode = FormulaOp::Constant;
    double value = 0.0;      // the number of a Constant
    std::uint64_t index = 0; // input index of a Channel, state index of a stateful instruction
};

// The state one stateful instruction keeps from sample to sample.
struct WindowState {
    std::vector<double> buffer; // the window of avg and rms; empty for the others
    std::uint64_t writeIndex = 0;
    std::uint64_t filled = 0;
    double sum = 0.0;
    double previous = 0.0;
    double accumulator = 0.0;
    double lastTime = 0.0;
    bool primed = false;
    // Rounding error of `sum`, carried separately (Neumaier) so that a window
    // slid for hours by adding the newest and subtracting the oldest value
    // keeps the sum of exactly the values it holds.
    double compensation = 0.0;
};

} // namespace tovrin
