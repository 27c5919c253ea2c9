// Running a compiled formula one sample at a time.
#include "core/formula.h"
#include "core/formula_impl.h"
#include "core/formula_limits.h"
#include "core/formula_window.h"

#include <cmath>
#include <limits>

namespace tovrin {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoPi = 2.0 * 3.141592653589793;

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
    // kMaxInstructions of them, so this stack cannot overflow. The top value
    // lives in `top` and only the values below it in `below`.
    double below[formula_limits::kMaxInstructions];
    std::size_t depth = 0; // values in `below`
    double top = 0.0;
    WindowState* states = impl.states.data();
    const auto push = [&](double value) {
        below[depth++] = top;
        top = value;
    };
    const auto pop = [&]() { return below[--depth]; };

    for (const FormulaInstruction& instruction : impl.program) {
        double result = 0.0;
        switch (instruction.opcode) {
        case FormulaOp::Constant:
            push(instruction.value);
            continue;
        case FormulaOp::Time:
            push(time);
            continue;
        case FormulaOp::InputX:
            if (count < 1) {
                ok = false;
                break;
            }
            push(inputs[0]);
            continue;
        case FormulaOp::InputY:
            if (count < 2) {
                ok = false;
                break;
            }
            push(inputs[1]);
            continue;
        case FormulaOp::Channel:
            if (instruction.index >= count) {
                ok = false;
                break;
            }
            push(inputs[instruction.index]);
            continue;
        case FormulaOp::Add:
            result = pop() + top;
            break;
        case FormulaOp::Subtract:
            result = pop() - top;
            break;
        case FormulaOp::Multiply:
            result = pop() * top;
            break;
        case FormulaOp::Divide:
            if (top == 0.0) {
                ok = false;
                break;
            }
            result = pop() / top;
            break;
        case FormulaOp::Power:
            result = std::pow(pop(), top);
            break;
        case FormulaOp::Min: {
            const double left = pop();
            result = top < left ? top : left;
            break;
        }
        case FormulaOp::Max: {
            const double left = pop();
            result = left < top ? top : left;
            break;
        }
        case FormulaOp::Negate:
            result = -top;
            break;
        case FormulaOp::Abs:
            result = std::fabs(top);
            break;
        case FormulaOp::Sqrt:
            result = std::sqrt(top);
            break;
        case FormulaOp::Sin:
            result = std::sin(top);
            break;
        case FormulaOp::Cos:
            result = std::cos(top);
            break;
        case FormulaOp::Tan:
            result = std::tan(top);
            break;
        case FormulaOp::Asin:
            result = std::asin(top);
            break;
        case FormulaOp::Acos:
            result = std::acos(top);
            break;
        case FormulaOp::Atan:
            result = std::atan(top);
            break;
        case FormulaOp::Exp:
            result = std::exp(top);
            break;
        case FormulaOp::Ln:
            result = std::log(top);
            break;
        case FormulaOp::Log10:
            result = std::log10(top);
            break;
        case FormulaOp::Log2:
            result = std::log2(top);
            break;
        case FormulaOp::Floor:
            result = std::floor(top);
            break;
        case FormulaOp::Ceil:
            result = std::ceil(top);
            break;
        case FormulaOp::Round:
            result = std::round(top); // halves away from zero
            break;
        case FormulaOp::Square:
            result = top * top;
            break;
        case FormulaOp::MovingAverage:
            // The constant window length on top is the buffer's length.
            result = formula_window::slideWindow(states[instruction.index], pop());
            break;
        case FormulaOp::MovingRms: {
            const double value = pop();
            const double mean = formula_window::slideWindow(states[instruction.index], value * value);
            result = std::sqrt(mean > 0.0 ? mean : 0.0);
            break;
        }
        case FormulaOp::LowPass: {
            WindowState& state = states[instruction.index];
            const double cutoff = top;
            const double value = pop();
            if (state.primed) {
                const double step = time - state.lastTime;
                if (!(step > 0.0)) {
                    ok = false;
                    break;
                }
                // accumulator + (1 − e^(−2π·fc·Δt)) · (value − accumulator)
                const double decay = std::expm1(-kTwoPi * cutoff * step);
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
            const double value = top;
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
        top = result;
    }
    // A compiled program leaves exactly one value: `top` above the initial filler.
    if (depth != 1 || !std::isfinite(top)) {
        reset();
        return kNaN;
    }
    return top;
}

} // namespace tovrin
