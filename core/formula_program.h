#pragma once

#include <cstdint>
#include <vector>

namespace tovrin {

// The instructions of a compiled formula, run in postfix order.
enum class FormulaOp : std::uint32_t {
    Constant,
    InputX,
    InputY,
    Channel,
    Time,
    Add,
    Subtract,
    Multiply,
    Divide,
    Power,
    Negate,
    Abs,
    Sqrt,
    Sin,
    Cos,
    Tan,
    Asin,
    Acos,
    Atan,
    Exp,
    Ln,
    Log10,
    Log2,
    Floor,
    Ceil,
    Round,
    Min,
    Max,
    Square,
    MovingAverage,
    MovingRms,
    LowPass,
    Derivative,
    Integral,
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
