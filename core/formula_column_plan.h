#pragma once

#include "core/formula_kernels.h"
#include "core/formula_program.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace tovrin {

// What one instruction does when the program runs down columns of samples.
// A stateful instruction runs sample after sample along a chain of
// dependent steps, so two of them in one loop run about twice as fast as
// one after the other. A stateful instruction whose operands need no other
// state can run early: its operands are worked out in side columns just
// before an earlier stateful instruction, and the two run in one loop.
struct FormulaColumnStep {
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
    std::uint32_t partner = kNone; // the instruction run early in this one's loop
    std::uint32_t partnerFirst = 0; // the first instruction of the partner's operands
    std::uint32_t sideSlot = 0;    // the first column of the partner's operands, later its result
    bool early = false;            // part of a partner (its operands or itself): done ahead, skipped in place
    std::uint32_t constant = kNone; // a Constant's column among the constant columns, when it has one
    int operands = 0;               // values taken off the stack; 0: pushes `operand`
    formula_kernels::Operand operand;
};

struct FormulaColumnPlan {
    bool usable = false;          // the program is well formed for a column run
    bool stateful = false;        // some instruction keeps a state from sample to sample
    std::uint64_t inputsRead = 0; // inputs the program reads (highest index + 1)
    std::size_t slots = 0;        // stack columns, the side columns included
    std::size_t sideDepth = 0;    // the deepest side stack of a partner's operands
    std::vector<FormulaColumnStep> steps; // one per instruction
    // The distinct values of the program's constants, each a column filled
    // once rather than on every run (as many as fit).
    std::vector<double> constants;
};

// Checks a compiled program's shape and plans its column run.
FormulaColumnPlan planColumns(const std::vector<FormulaInstruction>& program, std::size_t stateCount);

} // namespace tovrin
