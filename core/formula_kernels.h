#pragma once

// The operation table expanded into what both evaluation paths run: per
// operation its operands, its state and its kernel, a switch that hands an
// instruction's operation to generic code, and the same facts at run time.

#include "core/formula_program.h"
#include "core/formula_window.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace tovrin::formula_kernels {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kTwoPi = 2.0 * 3.141592653589793;

// Where the value an operation without operands pushes comes from.
struct Operand {
    enum class Source { Constant, Time, Input };
    Source source = Source::Constant;
    std::uint64_t index = 0; // the input's index, for Source::Input

    static constexpr Operand constant() { return {Source::Constant, 0}; }
    static constexpr Operand time() { return {Source::Time, 0}; }
    static constexpr Operand input(std::uint64_t index) { return {Source::Input, index}; }
};

struct Stateless {};

// The state classes copy an instruction's WindowState into locals when made
// and write it back when destroyed, so that a run of samples keeps it in
// registers however its results are stored.

// The window of avg and rms.
class SlidingWindow {
public:
    explicit SlidingWindow(WindowState& state)
        : state_(state), buffer_(state.buffer.data()), length_(state.buffer.size()), writeIndex_(state.writeIndex),
          filled_(state.filled), sum_(state.sum), compensation_(state.compensation) {}
    ~SlidingWindow() {
        state_.writeIndex = writeIndex_;
        state_.filled = filled_;
        state_.sum = sum_;
        state_.compensation = compensation_;
    }
    SlidingWindow(const SlidingWindow&) = delete;
    SlidingWindow& operator=(const SlidingWindow&) = delete;

    // Slides value into the window; returns the window's mean. Always
    // inlined, so that a column's loop keeps the window's state in registers
    // (the reason for copying it into members) rather than in memory.
    [[gnu::always_inline]] double slide(double value) {
        if (filled_ == length_) {
            formula_window::addToWindowSum(sum_, compensation_, -buffer_[writeIndex_]);
        } else {
            ++filled_;
        }
        buffer_[writeIndex_] = value;
        if (++writeIndex_ == length_) {
            writeIndex_ = 0;
        }
        formula_window::addToWindowSum(sum_, compensation_, value);
        return (sum_ + compensation_) / static_cast<double>(filled_);
    }

private:
    WindowState& state_;
    double* buffer_;
    std::uint64_t length_;
    std::uint64_t writeIndex_;
    std::uint64_t filled_;
    double sum_;
    double compensation_;
};

// The first-order low-pass of lowpass().
class Smoothing {
public:
    explicit Smoothing(WindowState& state)
        : state_(state), primed_(state.primed), accumulator_(state.accumulator), lastTime_(state.lastTime) {}
    ~Smoothing() {
        state_.primed = primed_;
        state_.accumulator = accumulator_;
        state_.lastTime = lastTime_;
    }
    Smoothing(const Smoothing&) = delete;
    Smoothing& operator=(const Smoothing&) = delete;

    // accumulator + (1 − e^(−2π·fc·Δt)) · (value − accumulator); the first
    // sample passes as it is, and time that does not advance fails.
    double lowPass(double value, double cutoff, double time) {
        double result = value;
        if (primed_) {
            const double step = time - lastTime_;
            if (step > 0.0) {
                // A steady clock gives the same step sample after sample:
                // the decay of the last one still holds.
                if (!(cutoff == decayCutoff_ && step == decayStep_)) {
                    decay_ = std::expm1(-kTwoPi * cutoff * step);
                    decayCutoff_ = cutoff;
                    decayStep_ = step;
                }
                result = std::fma(-decay_, value - accumulator_, accumulator_);
            } else {
                result = kNaN;
            }
        }
        accumulator_ = result;
        lastTime_ = time;
        primed_ = true;
        return result;
    }

private:
    WindowState& state_;
    bool primed_;
    double accumulator_;
    double lastTime_;
    double decayCutoff_ = kNaN; // the cut-off and step decay_ was worked out for
    double decayStep_ = kNaN;
    double decay_ = 0.0;
};

// The previous sample of diff() and integral().
class LastSample {
public:
    explicit LastSample(WindowState& state)
        : state_(state), primed_(state.primed), previous_(state.previous), accumulator_(state.accumulator),
          lastTime_(state.lastTime) {}
    ~LastSample() {
        state_.primed = primed_;
        state_.previous = previous_;
        state_.accumulator = accumulator_;
        state_.lastTime = lastTime_;
    }
    LastSample(const LastSample&) = delete;
    LastSample& operator=(const LastSample&) = delete;

    // The slope from the previous sample; 0 at the first.
    double derivative(double value, double time) {
        double result = 0.0;
        if (primed_) {
            const double step = time - lastTime_;
            result = step > 0.0 ? (value - previous_) / step : kNaN;
        }
        remember(value, time);
        return result;
    }

    // The trapezoidal integral since the first sample.
    double integral(double value, double time) {
        double result = accumulator_;
        if (primed_) {
            const double step = time - lastTime_;
            if (step > 0.0) {
                accumulator_ += step * (value + previous_) * 0.5;
                result = accumulator_;
            } else {
                result = kNaN;
            }
        }
        remember(value, time);
        return result;
    }

private:
    void remember(double value, double time) {
        previous_ = value;
        lastTime_ = time;
        primed_ = true;
    }

    WindowState& state_;
    bool primed_;
    double previous_;
    double accumulator_;
    double lastTime_;
};

// One operation of the table as a type: Operation<FormulaOp::Add>::kernel.
template <FormulaOp>
struct Operation;

#define TOVRIN_FORMULA_OPERATION(name_, operands_, State_, kernel_)                                                 \
    template <>                                                                                                     \
    struct Operation<FormulaOp::name_> {                                                                            \
        static constexpr FormulaOp op = FormulaOp::name_;                                                           \
        static constexpr std::string_view name = #name_;                                                            \
        static constexpr int operands = operands_;                                                                  \
        using State = State_;                                                                                       \
        static constexpr bool stateful = !std::is_same_v<State_, Stateless>;                                        \
        static constexpr auto kernel = kernel_;                                                                     \
    };
TOVRIN_FORMULA_OPERATIONS(TOVRIN_FORMULA_OPERATION)
#undef TOVRIN_FORMULA_OPERATION

// Calls visitor with the Operation of op (a value of that empty type) and
// returns what it returns.
template <typename Visitor>
decltype(auto) visit(FormulaOp op, Visitor&& visitor) {
    switch (op) {
#define TOVRIN_FORMULA_CASE(name_, ...)                                                                             \
    case FormulaOp::name_:                                                                                          \
        return visitor(Operation<FormulaOp::name_>{});
        TOVRIN_FORMULA_OPERATIONS(TOVRIN_FORMULA_CASE)
#undef TOVRIN_FORMULA_CASE
    }
    // Not an operation of the table; a compiled program holds none.
    return visitor(Operation<FormulaOp::Constant>{});
}

// Calls visitor with the Operation of op when op keeps a state; does
// nothing for any other.
template <typename Visitor>
void visitStateful(FormulaOp op, Visitor&& visitor) {
    switch (op) {
#define TOVRIN_FORMULA_STATEFUL_CASE(name_, ...)                                                                    \
    case FormulaOp::name_:                                                                                          \
        if constexpr (Operation<FormulaOp::name_>::stateful) {                                                      \
            visitor(Operation<FormulaOp::name_>{});                                                                 \
        }                                                                                                           \
        break;
        TOVRIN_FORMULA_OPERATIONS(TOVRIN_FORMULA_STATEFUL_CASE)
#undef TOVRIN_FORMULA_STATEFUL_CASE
    }
}

// The table's facts at run time, for code that only inspects a program.
struct OperationFacts {
    std::string_view name;
    int operands;
    bool stateful;
};

inline constexpr OperationFacts kOperationFacts[] = {
#define TOVRIN_FORMULA_FACTS(name_, ...)                                                                            \
    {Operation<FormulaOp::name_>::name, Operation<FormulaOp::name_>::operands,                                       \
     Operation<FormulaOp::name_>::stateful},
    TOVRIN_FORMULA_OPERATIONS(TOVRIN_FORMULA_FACTS)
#undef TOVRIN_FORMULA_FACTS
};

inline constexpr std::size_t kOperationCount = sizeof kOperationFacts / sizeof kOperationFacts[0];

// The facts of op; an opcode outside the table has none and reads as a
// constant, which a well-formed program never holds.
constexpr const OperationFacts& factsOf(FormulaOp op) {
    const auto index = static_cast<std::size_t>(op);
    return kOperationFacts[index < kOperationCount ? index : 0];
}

} // namespace tovrin::formula_kernels
