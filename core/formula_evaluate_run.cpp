// Running a compiled formula over a run of samples, one instruction at a time
// down the whole run, so that each arithmetic step becomes a tight loop.
//
// Every sample still sees exactly the operations of a one-sample evaluation,
// in the same order, so the results are the same bit for bit. What differs is
// what happens after a failed sample: evaluating one sample at a time stops
// there and clears every state, while a column has already run on. Before
// the first failure nothing depends on later samples, and a failure clears
// all states whatever they held, so the run keeps the results up to the first
// failed sample, marks it NaN, clears the states and starts again after it.
// A program without states needs no restart: its samples are independent.
#include "core/formula.h"
#include "core/formula_impl.h"
#include "core/formula_window.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tovrin {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kTwoPi = 2.0 * 3.141592653589793;
constexpr std::size_t kColumn = 256;       // samples per column
constexpr std::size_t kRestartColumn = 16; // after a failure, start small again

bool isStateful(FormulaOp op) {
    switch (op) {
    case FormulaOp::MovingAverage:
    case FormulaOp::MovingRms:
    case FormulaOp::LowPass:
    case FormulaOp::Derivative:
    case FormulaOp::Integral:
        return true;
    default:
        return false;
    }
}

bool isPush(FormulaOp op) {
    return op == FormulaOp::Constant || op == FormulaOp::Time || op == FormulaOp::InputX ||
           op == FormulaOp::InputY || op == FormulaOp::Channel;
}

bool isBinary(FormulaOp op) {
    switch (op) {
    case FormulaOp::Add:
    case FormulaOp::Subtract:
    case FormulaOp::Multiply:
    case FormulaOp::Divide:
    case FormulaOp::Power:
    case FormulaOp::Min:
    case FormulaOp::Max:
    case FormulaOp::MovingAverage:
    case FormulaOp::MovingRms:
    case FormulaOp::LowPass:
        return true;
    default:
        return false;
    }
}

// x − x is +0 for a finite x and NaN otherwise, so adding it to a sample's
// failure mark keeps the mark 0 exactly while every value was finite.
template <typename Op>
void unary(double* out, const double* a, double* failed, std::size_t m, Op op) {
    for (std::size_t k = 0; k < m; ++k) {
        const double result = op(a[k]);
        out[k] = result;
        failed[k] += result - result;
    }
}

template <typename Op>
void binary(double* out, const double* l, const double* r, double* failed, std::size_t m, Op op) {
    for (std::size_t k = 0; k < m; ++k) {
        const double result = op(l[k], r[k]);
        out[k] = result;
        failed[k] += result - result;
    }
}

// The window of avg (or of rms) slid down a column: the arithmetic of
// formula_window::slideWindow, with the state held in locals so that storing
// the results cannot make the compiler reload it on every sample.
template <bool kRms>
void slideColumn(WindowState& state, const double* in, double* out, double* failed, std::size_t m) {
    const std::uint64_t length = state.buffer.size();
    double* buffer = state.buffer.data();
    std::uint64_t writeIndex = state.writeIndex;
    std::uint64_t filled = state.filled;
    double sum = state.sum;
    double compensation = state.compensation;
    for (std::size_t k = 0; k < m; ++k) {
        const double value = kRms ? in[k] * in[k] : in[k];
        if (filled == length) {
            formula_window::addToWindowSum(sum, compensation, -buffer[writeIndex]);
        } else {
            ++filled;
        }
        buffer[writeIndex] = value;
        if (++writeIndex == length) {
            writeIndex = 0;
        }
        formula_window::addToWindowSum(sum, compensation, value);
        const double mean = (sum + compensation) / static_cast<double>(filled);
        const double result = kRms ? std::sqrt(mean > 0.0 ? mean : 0.0) : mean;
        out[k] = result;
        failed[k] += result - result;
    }
    state.writeIndex = writeIndex;
    state.filled = filled;
    state.sum = sum;
    state.compensation = compensation;
}

} // namespace

void Formula::evaluateRun(const double* const* inputs, std::uint64_t count, const double* times,
                          const std::uint8_t* invalid, std::size_t n, double* out) {
    Impl& impl = *impl_;
    if (!impl.columnsPlanned) {
        // Check the program's shape once: a column run needs the stack
        // depth of every step and which inputs the program reads.
        std::size_t depth = 0;
        std::size_t deepest = 0;
        bool usable = true;
        for (const FormulaInstruction& instruction : impl.program) {
            const FormulaOp op = instruction.opcode;
            if (op == FormulaOp::InputX) {
                impl.inputsRead = std::max<std::uint64_t>(impl.inputsRead, 1);
            } else if (op == FormulaOp::InputY) {
                impl.inputsRead = std::max<std::uint64_t>(impl.inputsRead, 2);
            } else if (op == FormulaOp::Channel) {
                if (instruction.index == std::numeric_limits<std::uint64_t>::max()) {
                    usable = false;
                    break;
                }
                impl.inputsRead = std::max<std::uint64_t>(impl.inputsRead, instruction.index + 1);
            }
            if (isStateful(op) && instruction.index >= impl.states.size()) {
                usable = false;
                break;
            }
            if (isPush(op)) {
                ++depth;
            } else if (isBinary(op)) {
                if (depth < 2) {
                    usable = false;
                    break;
                }
                --depth;
            } else if (depth < 1) {
                usable = false;
                break;
            }
            deepest = std::max(deepest, depth);
        }
        usable = usable && depth == 1;
        impl.columnsUsable = usable;
        impl.columnsStateful = std::any_of(impl.program.begin(), impl.program.end(),
                                           [](const FormulaInstruction& i) { return isStateful(i.opcode); });
        if (usable) {
            impl.columns.assign(deepest * kColumn, 0.0);
            impl.failed.assign(kColumn, 0.0);
            impl.stack.assign(deepest, nullptr);
        }
        impl.columnsPlanned = true;
    }
    if (!impl.columnsUsable || count < impl.inputsRead) {
        // Every sample of such a program fails or it cannot run in columns:
        // take the samples one at a time.
        std::vector<double> row(static_cast<std::size_t>(count));
        for (std::size_t k = 0; k < n; ++k) {
            if (invalid && invalid[k] != 0) {
                reset();
                out[k] = kNaN;
                continue;
            }
            for (std::uint64_t j = 0; j < count; ++j) {
                row[j] = inputs[j][k];
            }
            out[k] = evaluate(row.data(), count, times[k]);
        }
        return;
    }

    const bool stateful = impl.columnsStateful;
    WindowState* states = impl.states.data();
    double* failed = impl.failed.data();
    const double** stack = impl.stack.data();
    std::size_t chunk = kColumn;
    std::size_t a = 0;
    while (a < n) {
        const std::size_t m = std::min(chunk, n - a);
        // The checks ahead of the program: the time and every input handed
        // over, read or not, must be finite; an unreadable sample fails.
        const double* time = times + a;
        for (std::size_t k = 0; k < m; ++k) {
            failed[k] = time[k] - time[k];
        }
        for (std::uint64_t j = 0; j < count; ++j) {
            const double* column = inputs[j] + a;
            for (std::size_t k = 0; k < m; ++k) {
                failed[k] += column[k] - column[k];
            }
        }
        if (invalid) {
            for (std::size_t k = 0; k < m; ++k) {
                if (invalid[a + k] != 0) {
                    failed[k] = kNaN;
                }
            }
        }

        std::size_t depth = 0;
        for (const FormulaInstruction& instruction : impl.program) {
            double* slot = impl.columns.data() + (depth == 0 ? 0 : depth - 1) * kColumn;
            const double* top = depth == 0 ? nullptr : stack[depth - 1];
            switch (instruction.opcode) {
            case FormulaOp::Constant: {
                double* column = impl.columns.data() + depth * kColumn;
                std::fill(column, column + m, instruction.value);
                stack[depth++] = column;
                continue;
            }
            case FormulaOp::Time:
                stack[depth++] = time;
                continue;
            case FormulaOp::InputX:
                stack[depth++] = inputs[0] + a;
                continue;
            case FormulaOp::InputY:
                stack[depth++] = inputs[1] + a;
                continue;
            case FormulaOp::Channel:
                stack[depth++] = inputs[instruction.index] + a;
                continue;
            default:
                break;
            }
            if (isBinary(instruction.opcode)) {
                const double* left = stack[depth - 2];
                double* result = impl.columns.data() + (depth - 2) * kColumn;
                switch (instruction.opcode) {
                case FormulaOp::Add:
                    binary(result, left, top, failed, m, [](double l, double r) { return l + r; });
                    break;
                case FormulaOp::Subtract:
                    binary(result, left, top, failed, m, [](double l, double r) { return l - r; });
                    break;
                case FormulaOp::Multiply:
                    binary(result, left, top, failed, m, [](double l, double r) { return l * r; });
                    break;
                case FormulaOp::Divide:
                    binary(result, left, top, failed, m,
                           [](double l, double r) { return r == 0.0 ? kNaN : l / r; });
                    break;
                case FormulaOp::Power:
                    binary(result, left, top, failed, m, [](double l, double r) { return std::pow(l, r); });
                    break;
                case FormulaOp::Min:
                    binary(result, left, top, failed, m, [](double l, double r) { return r < l ? r : l; });
                    break;
                case FormulaOp::Max:
                    binary(result, left, top, failed, m, [](double l, double r) { return l < r ? r : l; });
                    break;
                case FormulaOp::MovingAverage:
                    slideColumn<false>(states[instruction.index], left, result, failed, m);
                    break;
                case FormulaOp::MovingRms:
                    slideColumn<true>(states[instruction.index], left, result, failed, m);
                    break;
                case FormulaOp::LowPass: {
                    // The state in locals, as for the windows.
                    WindowState& state = states[instruction.index];
                    bool primed = state.primed;
                    double accumulator = state.accumulator;
                    double lastTime = state.lastTime;
                    for (std::size_t k = 0; k < m; ++k) {
                        const double cutoff = top[k];
                        const double value = left[k];
                        double y = value;
                        if (primed) {
                            const double step = time[k] - lastTime;
                            if (!(step > 0.0)) {
                                y = kNaN;
                            } else {
                                const double decay = std::expm1(-kTwoPi * cutoff * step);
                                y = std::fma(-decay, value - accumulator, accumulator);
                            }
                        }
                        accumulator = y;
                        lastTime = time[k];
                        primed = true;
                        result[k] = y;
                        failed[k] += y - y;
                    }
                    state.primed = primed;
                    state.accumulator = accumulator;
                    state.lastTime = lastTime;
                    break;
                }
                default:
                    break;
                }
                stack[depth - 2] = result;
                --depth;
                continue;
            }
            switch (instruction.opcode) {
            case FormulaOp::Negate:
                unary(slot, top, failed, m, [](double v) { return -v; });
                break;
            case FormulaOp::Abs:
                unary(slot, top, failed, m, [](double v) { return std::fabs(v); });
                break;
            case FormulaOp::Sqrt:
                unary(slot, top, failed, m, [](double v) { return std::sqrt(v); });
                break;
            case FormulaOp::Sin:
                unary(slot, top, failed, m, [](double v) { return std::sin(v); });
                break;
            case FormulaOp::Cos:
                unary(slot, top, failed, m, [](double v) { return std::cos(v); });
                break;
            case FormulaOp::Tan:
                unary(slot, top, failed, m, [](double v) { return std::tan(v); });
                break;
            case FormulaOp::Asin:
                unary(slot, top, failed, m, [](double v) { return std::asin(v); });
                break;
            case FormulaOp::Acos:
                unary(slot, top, failed, m, [](double v) { return std::acos(v); });
                break;
            case FormulaOp::Atan:
                unary(slot, top, failed, m, [](double v) { return std::atan(v); });
                break;
            case FormulaOp::Exp:
                unary(slot, top, failed, m, [](double v) { return std::exp(v); });
                break;
            case FormulaOp::Ln:
                unary(slot, top, failed, m, [](double v) { return std::log(v); });
                break;
            case FormulaOp::Log10:
                unary(slot, top, failed, m, [](double v) { return std::log10(v); });
                break;
            case FormulaOp::Log2:
                unary(slot, top, failed, m, [](double v) { return std::log2(v); });
                break;
            case FormulaOp::Floor:
                unary(slot, top, failed, m, [](double v) { return std::floor(v); });
                break;
            case FormulaOp::Ceil:
                unary(slot, top, failed, m, [](double v) { return std::ceil(v); });
                break;
            case FormulaOp::Round:
                unary(slot, top, failed, m, [](double v) { return std::round(v); });
                break;
            case FormulaOp::Square:
                unary(slot, top, failed, m, [](double v) { return v * v; });
                break;
            case FormulaOp::Derivative:
            case FormulaOp::Integral: {
                // The state in locals, as for the windows.
                WindowState& state = states[instruction.index];
                const bool derivative = instruction.opcode == FormulaOp::Derivative;
                bool primed = state.primed;
                double accumulator = state.accumulator;
                double previous = state.previous;
                double lastTime = state.lastTime;
                for (std::size_t k = 0; k < m; ++k) {
                    const double value = top[k];
                    double y = 0.0;
                    double step = 0.0;
                    bool ok = true;
                    if (primed) {
                        step = time[k] - lastTime;
                        ok = step > 0.0;
                    }
                    if (!ok) {
                        y = kNaN;
                    } else if (derivative) {
                        y = primed ? (value - previous) / step : 0.0;
                    } else {
                        if (primed) {
                            accumulator += step * (value + previous) * 0.5;
                        }
                        y = accumulator;
                    }
                    previous = value;
                    lastTime = time[k];
                    primed = true;
                    slot[k] = y;
                    failed[k] += y - y;
                }
                state.primed = primed;
                state.accumulator = accumulator;
                state.previous = previous;
                state.lastTime = lastTime;
                break;
            }
            default:
                break;
            }
            stack[depth - 1] = slot;
        }

        // The one value left, checked as a one-sample evaluation checks it.
        const double* result = stack[0];
        for (std::size_t k = 0; k < m; ++k) {
            failed[k] += result[k] - result[k];
        }
        if (!stateful) {
            for (std::size_t k = 0; k < m; ++k) {
                out[a + k] = failed[k] == 0.0 ? result[k] : kNaN;
            }
            a += m;
            continue;
        }
        std::size_t firstFailed = 0;
        while (firstFailed < m && failed[firstFailed] == 0.0) {
            ++firstFailed;
        }
        std::copy(result, result + firstFailed, out + a);
        if (firstFailed == m) {
            a += m;
            chunk = std::min(kColumn, chunk * 2);
            continue;
        }
        // The failed sample clears every state; the columns ran on past it
        // with states that must not have been, so start again after it.
        out[a + firstFailed] = kNaN;
        reset();
        a += firstFailed + 1;
        chunk = kRestartColumn;
    }
}

} // namespace tovrin
