// Running a compiled formula one sample at a time.
#include "core/formula.h"
#include "core/formula_impl.h"
#include "core/formula_limits.h"
#include "core/formula_kernels.h"

#include <cmath>
#include <limits>

namespace tovrin {

namespace {

using formula_kernels::kNaN;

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

    for (const FormulaInstruction& instruction : impl.program) {
        // One instruction: false when the sample cannot be computed.
        const bool ok = formula_kernels::visit(instruction.opcode, [&](auto operation) {
            using Operation = decltype(operation);
            double result = 0.0;
            if constexpr (Operation::operands == 0) {
                const formula_kernels::Operand operand = Operation::kernel(instruction);
                switch (operand.source) {
                case formula_kernels::Operand::Source::Constant:
                    result = instruction.value;
                    break;
                case formula_kernels::Operand::Source::Time:
                    result = time;
                    break;
                case formula_kernels::Operand::Source::Input:
                    if (operand.index >= count) {
                        return false;
                    }
                    result = inputs[operand.index];
                    break;
                }
                below[depth++] = top;
                top = result;
                return true;
            } else if constexpr (!Operation::stateful) {
                if constexpr (Operation::operands == 1) {
                    result = Operation::kernel(top);
                } else {
                    const double left = below[--depth];
                    result = Operation::kernel(left, top);
                }
            } else {
                typename Operation::State state(states[instruction.index]);
                if constexpr (Operation::operands == 1) {
                    result = Operation::kernel(state, top, 0.0, time);
                } else {
                    const double value = below[--depth];
                    result = Operation::kernel(state, value, top, time);
                }
            }
            if (!std::isfinite(result)) {
                return false;
            }
            top = result;
            return true;
        });
        if (!ok) {
            reset();
            return kNaN;
        }
    }
    // A compiled program leaves exactly one value: `top` above the initial filler.
    if (depth != 1 || !std::isfinite(top)) {
        reset();
        return kNaN;
    }
    return top;
}

} // namespace tovrin
