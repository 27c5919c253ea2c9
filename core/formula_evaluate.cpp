// Running a compiled formula one sample at a time.
#include "core/formula.h"
#include "core/formula_impl.h"
#include "core/formula_limits.h"

#include <cmath>
#include <limits>

namespace tovrin {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoPi = 2.0 * 3.141592653589793;

// Adds x to the window sum kept as an unevaluated pair (sum + compensation).
// The rounding error of every step is kept exactly (Neumaier) and folded back
// at once, so that the pair stays the sum of exactly the values in the window
// even after hours of adding the newest and subtracting the oldest value, a
// large offset leaving the window included. Still O(1) per sample.
inline void addToWindowSum(WindowState& state, double x) {
    const double sum = state.sum;
    const double total = sum + x;
    const double error = std::fabs(sum) >= std::fabs(x) ? (sum - total) + x : (x - total) + sum;
    const double compensation = state.compensation + error;
    const double renormalized = total + compensation;
    state.compensation = compensation - (renormalized - total);
    state.sum = renormalized;
}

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

} // namespace

void Formula::reset() {
    for (WindowState& state : impl_->states) {
        state.writeIndex = 0;
        state.filled = 0;
        state.sum = 0.0;
        state.compensation = 0.0;
        state.previous = 0.0;
        state.accumulator = 0.0;
        state.lastTime = 0.0;
        state.primed = false;
    }
}

double Formula::evaluate(double x, double y, double time) {
    const bool readsY = impl_->usesY;
    if (!std::isfinite(x) || !std::isfinite(time) || (readsY && !std::isfinite(y))) {
        reset();
        return kNaN;
    }
    const double inputs[2] = {x, readsY ? y : 0.0};
    return evaluate(inputs, 2, time);
}

double Formula::evaluate(const double* inputs, std::uint64_t count, double time) {
    Impl& impl = *impl_;
    bool ok = std::isfinite(time);
    for (std::uint64_t i = 0; ok && i < count; ++i) {
        ok = std::isfinite(inputs[i]);
    }
    if (!ok) {
        reset();
        return kNaN;
    }

    // Every instruction pushes at most one value and a program holds at most
    // kMaxInstructions of them, so this stack cannot overflow.
    double stack[formula_limits::kMaxInstructions];
    std::size_t top = 0; // values on the stack
    WindowState* states = impl.states.data();

    for (const FormulaInstruction& instruction : impl.program) {
        double result = 0.0;
        switch (instruction.opcode) {
        case FormulaOp::Constant:
            stack[top++] = instruction.value;
            continue;
        case FormulaOp::Time:
            stack[top++] = time;
            continue;
        case FormulaOp::InputX:
            if (count < 1) {
                ok = false;
                break;
            }
            stack[top++] = inputs[0];
            continue;
        case FormulaOp::InputY:
            if (count < 2) {
                ok = false;
                break;
            }
            stack[top++] = inputs[1];
            continue;
        case FormulaOp::Channel:
            if (instruction.index >= count) {
                ok = false;
                break;
            }
            stack[top++] = inputs[instruction.index];
            continue;
        case FormulaOp::Add:
            --top;
            result = stack[top - 1] + stack[top];
            break;
        case FormulaOp::Subtract:
            --top;
            result = stack[top - 1] - stack[top];
            break;
        case FormulaOp::Multiply:
            --top;
            result = stack[top - 1] * stack[top];
            break;
        case FormulaOp::Divide:
            --top;
            if (stack[top] == 0.0) {
                ok = false;
                break;
            }
            result = stack[top - 1] / stack[top];
            break;
        case FormulaOp::Power:
            --top;
            result = std::pow(stack[top - 1], stack[top]);
            break;
        case FormulaOp::Min:
            --top;
            result = stack[top] < stack[top - 1] ? stack[top] : stack[top - 1];
            break;
        case FormulaOp::Max:
            --top;
            result = stack[top - 1] < stack[top] ? stack[top] : stack[top - 1];
            break;
        case FormulaOp::Negate:
            result = -stack[top - 1];
            break;
        case FormulaOp::Abs:
            result = std::fabs(stack[top - 1]);
            break;
        case FormulaOp::Sqrt:
            result = std::sqrt(stack[top - 1]);
            break;
        case FormulaOp::Sin:
            result = std::sin(stack[top - 1]);
            break;
        case FormulaOp::Cos:
            result = std::cos(stack[top - 1]);
            break;
        case FormulaOp::Tan:
            result = std::tan(stack[top - 1]);
            break;
        case FormulaOp::Asin:
            result = std::asin(stack[top - 1]);
            break;
        case FormulaOp::Acos:
            result = std::acos(stack[top - 1]);
            break;
        case FormulaOp::Atan:
            result = std::atan(stack[top - 1]);
            break;
        case FormulaOp::Exp:
            result = std::exp(stack[top - 1]);
            break;
        case FormulaOp::Ln:
            result = std::log(stack[top - 1]);
            break;
        case FormulaOp::Log10:
            result = std::log10(stack[top - 1]);
            break;
        case FormulaOp::Log2:
            result = std::log2(stack[top - 1]);
            break;
        case FormulaOp::Floor:
            result = std::floor(stack[top - 1]);
            break;
        case FormulaOp::Ceil:
            result = std::ceil(stack[top - 1]);
            break;
        case FormulaOp::Round:
            result = std::round(stack[top - 1]); // halves away from zero
            break;
        case FormulaOp::Square:
            result = stack[top - 1] * stack[top - 1];
            break;
        case FormulaOp::MovingAverage:
            --top; // the window length is the buffer's
            result = slideWindow(states[instruction.index], stack[top - 1]);
            break;
        case FormulaOp::MovingRms: {
            --top;
            const double value = stack[top - 1];
            const double mean = slideWindow(states[instruction.index], value * value);
            result = std::sqrt(mean > 0.0 ? mean : 0.0);
            break;
        }
        case FormulaOp::LowPass: {
            --top;
            WindowState& state = states[instruction.index];
            const double value = stack[top - 1];
            if (state.primed) {
                const double step = time - state.lastTime;
                if (!(step > 0.0)) {
                    ok = false;
                    break;
                }
                // accumulator + (1 − e^(−2π·fc·Δt)) · (value − accumulator)
                const double decay = std::expm1(-kTwoPi * stack[top] * step);
                result = std::fma(-decay, value - state.accumulator, state.accumulator);
            } else {
                result = value;
            }
            state.accumulator = result;
            state.lastTime = time;
            state.primed = true;
            break;
        }
        case FormulaOp::Derivative:
        case FormulaOp::Integral: {
            WindowState& state = states[instruction.index];
            const double value = stack[top - 1];
            double step = 0.0;
            if (state.primed) {
                step = time - state.lastTime;
                if (!(step > 0.0)) {
                    ok = false;
                    break;
                }
            }
            if (instruction.opcode == FormulaOp::Derivative) {
                result = state.primed ? (value - state.previous) / step : 0.0;
            } else {
                if (state.primed) {
                    state.accumulator += step * (value + state.previous) * 0.5;
                }
                result = state.accumulator;
            }
            state.previous = value;
            state.lastTime = time;
            state.primed = true;
            break;
        }
        }
        if (!ok || !std::isfinite(result)) {
            reset();
            return kNaN;
        }
        stack[top - 1] = result;
    }
    const double value = top == 1 ? stack[0] : kNaN;
    if (!std::isfinite(value)) {
        reset();
        return kNaN;
    }
    return value;
}

} // namespace tovrin
