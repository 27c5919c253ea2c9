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
//
// Two stateful instructions that do not depend on each other may run in one
// loop (see formula_column_plan.h); each still does exactly its own
// operations on each sample.
#include "core/formula.h"
#include "core/formula_impl.h"
#include "core/processor_features.h"
#include "core/formula_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace tovrin {

namespace {

using formula_kernels::kNaN;
constexpr std::size_t kColumn = 256;       // samples per column
constexpr std::size_t kRestartColumn = 16; // after a failure, start small again

// Where evaluateRun works: one column per stack slot, per sample whether it
// failed (NaN) or not (0), and the stacks of column pointers. Nothing is
// carried from one run to the next, so every formula of a thread works in the
// same columns: a batch of short blocks through many calculated channels then
// keeps one set in the processor's first-level cache, where columns of their
// own would push each other out between blocks.
struct RunWorkspace {
    std::vector<double> columns;
    std::vector<double> failed;
    std::vector<const double*> stack;
    std::vector<const double*> sideStack;

    // Grows (never shrinks) to what a plan needs.
    void fit(const FormulaColumnPlan& plan) {
        if (columns.size() < plan.slots * kColumn) {
            columns.resize(plan.slots * kColumn);
        }
        if (failed.size() < kColumn) {
            failed.resize(kColumn);
        }
        if (stack.size() < plan.slots) {
            stack.resize(plan.slots);
        }
        if (sideStack.size() < plan.sideDepth) {
            sideStack.resize(plan.sideDepth);
        }
    }
};

RunWorkspace& threadRunWorkspace() {
    thread_local RunWorkspace workspace;
    return workspace;
}

// x − x is +0 for a finite x and NaN otherwise, so adding it to a sample's
// failure mark keeps the mark 0 exactly while every value was finite.
template <typename Op>
[[gnu::always_inline]] inline void unaryLoop(double* out, const double* a, double* failed, std::size_t m, Op op) {
    for (std::size_t k = 0; k < m; ++k) {
        const double result = op(a[k]);
        out[k] = result;
        failed[k] += result - result;
    }
}

template <typename Op>
[[gnu::always_inline]] inline void binaryLoop(double* out, const double* l, const double* r, double* failed,
                                              std::size_t m, Op op) {
    for (std::size_t k = 0; k < m; ++k) {
        const double result = op(l[k], r[k]);
        out[k] = result;
        failed[k] += result - result;
    }
}

// The checks ahead of the program: the time and every input handed over,
// read or not, must be finite. The usual one or two inputs are checked in
// the pass over the time. The marks never overlap the columns they check,
// which restrict tells the compiler so that it need not test it each call.
[[gnu::always_inline]] inline void markInputsLoop(double* __restrict failed, const double* time,
                                                  const double* const* inputs, std::uint64_t count, std::size_t a,
                                                  std::size_t m) {
    std::uint64_t checked = std::min<std::uint64_t>(count, 2);
    if (checked == 2) {
        const double* x = inputs[0] + a;
        const double* y = inputs[1] + a;
        for (std::size_t k = 0; k < m; ++k) {
            failed[k] = time[k] - time[k] + (x[k] - x[k]) + (y[k] - y[k]);
        }
    } else if (checked == 1) {
        const double* x = inputs[0] + a;
        for (std::size_t k = 0; k < m; ++k) {
            failed[k] = time[k] - time[k] + (x[k] - x[k]);
        }
    } else {
        for (std::size_t k = 0; k < m; ++k) {
            failed[k] = time[k] - time[k];
        }
    }
    for (; checked < count; ++checked) {
        const double* column = inputs[checked] + a;
        for (std::size_t k = 0; k < m; ++k) {
            failed[k] += column[k] - column[k];
        }
    }
}

// The loops above twice: for any x86-64 processor, and compiled for AVX,
// whose registers take four samples at a time instead of two. Each sample
// still sees exactly the same operations (AVX has no fused multiply-add for
// a compiler to contract them into), so the bits are the same; which one
// runs is decided once, by what the processor supports.
template <typename Op>
void unary(double* out, const double* a, double* failed, std::size_t m, Op op) {
    unaryLoop(out, a, failed, m, op);
}
template <typename Op>
__attribute__((target("avx"))) void unaryWide(double* out, const double* a, double* failed, std::size_t m, Op op) {
    unaryLoop(out, a, failed, m, op);
}
template <typename Op>
void binary(double* out, const double* l, const double* r, double* failed, std::size_t m, Op op) {
    binaryLoop(out, l, r, failed, m, op);
}
template <typename Op>
__attribute__((target("avx"))) void binaryWide(double* out, const double* l, const double* r, double* failed,
                                               std::size_t m, Op op) {
    binaryLoop(out, l, r, failed, m, op);
}
void markInputs(double* failed, const double* time, const double* const* inputs, std::uint64_t count, std::size_t a,
                std::size_t m) {
    markInputsLoop(failed, time, inputs, count, a, m);
}
__attribute__((target("avx"))) void markInputsWide(double* failed, const double* time, const double* const* inputs,
                                                   std::uint64_t count, std::size_t a, std::size_t m) {
    markInputsLoop(failed, time, inputs, count, a, m);
}

// A stateful instruction down a column, its state held in locals meanwhile
// so that storing the results cannot make the compiler reload it on every
// sample. argument is null for an operation with one operand.
template <typename Operation>
void statefulColumn(WindowState& stored, const double* value, const double* argument, const double* time,
                    double* out, double* failed, std::size_t m) {
    typename Operation::State state(stored);
    for (std::size_t k = 0; k < m; ++k) {
        double result = 0.0;
        if constexpr (Operation::operands == 1) {
            result = Operation::kernel(state, value[k], 0.0, time[k]);
        } else {
            result = Operation::kernel(state, value[k], argument[k], time[k]);
        }
        out[k] = result;
        failed[k] += result - result;
    }
}

// Two independent stateful instructions down a column in one loop, so that
// their chains of dependent steps overlap. Each does exactly what it does
// alone.
template <typename First, typename Second>
void pairedColumns(WindowState& firstStored, const double* const* firstOperands, double* firstOut,
                   WindowState& secondStored, const double* const* secondOperands, double* secondOut,
                   const double* time, double* failed, std::size_t m) {
    typename First::State first(firstStored);
    typename Second::State second(secondStored);
    const auto argument = [](auto operation, const double* const* operands, std::size_t k) {
        return decltype(operation)::operands == 2 ? operands[1][k] : 0.0;
    };
    for (std::size_t k = 0; k < m; ++k) {
        const double x = First::kernel(first, firstOperands[0][k], argument(First{}, firstOperands, k), time[k]);
        const double y =
            Second::kernel(second, secondOperands[0][k], argument(Second{}, secondOperands, k), time[k]);
        firstOut[k] = x;
        secondOut[k] = y;
        failed[k] += x - x;
        failed[k] += y - y;
    }
}

// The results of a column without states: a sample passes only when its
// mark, with the result's own check added, stayed 0 (its result is then
// finite); any other gives NaN. Returns how many gave NaN. kLanes samples at
// a time in one vector register, since counting keeps the plain loop scalar.
using TwoLanes = double __attribute__((vector_size(16)));
using TwoLaneMask = std::int64_t __attribute__((vector_size(16)));
using FourLanes = double __attribute__((vector_size(32)));
using FourLaneMask = std::int64_t __attribute__((vector_size(32)));

template <typename Lanes, typename LaneMask>
[[gnu::always_inline]] inline std::size_t passedOrNaNLoop(const double* failed, const double* result, std::size_t m,
                                                          double* out) {
    constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(double);
    const Lanes zero = {};
    const Lanes nan = zero + kNaN;
    LaneMask failedCounts = {};
    std::size_t k = 0;
    for (; k + kLanes <= m; k += kLanes) {
        Lanes mark;
        Lanes value;
        std::memcpy(&mark, failed + k, sizeof mark);
        std::memcpy(&value, result + k, sizeof value);
        mark += value - value;
        const LaneMask passed = mark == zero; // all ones where passed; NaN compares false
        const Lanes written = passed ? value : nan;
        std::memcpy(out + k, &written, sizeof written);
        failedCounts -= ~passed; // minus minus one where failed
    }
    std::size_t count = 0;
    for (std::size_t lane = 0; lane < kLanes; ++lane) {
        count += static_cast<std::size_t>(failedCounts[lane]);
    }
    for (; k < m; ++k) {
        const double mark = failed[k] + (result[k] - result[k]);
        out[k] = mark == 0.0 ? result[k] : kNaN;
        count += mark == 0.0 ? 0u : 1u;
    }
    return count;
}

std::size_t passedOrNaN(const double* failed, const double* result, std::size_t m, double* out) {
    return passedOrNaNLoop<TwoLanes, TwoLaneMask>(failed, result, m, out);
}
__attribute__((target("avx"))) std::size_t passedOrNaNWide(const double* failed, const double* result, std::size_t m,
                                                            double* out) {
    return passedOrNaNLoop<FourLanes, FourLaneMask>(failed, result, m, out);
}

} // namespace

std::uint64_t Formula::evaluateRun(const double* const* inputs, std::uint64_t count, const double* times,
                                   const std::uint8_t* invalid, std::size_t n, double* out) {
    Impl& impl = *impl_;
    if (!impl.columnsPlanned) {
        impl.plan = planColumns(impl.program, impl.states.size());
        if (impl.plan.usable) {
            impl.constantColumns.resize(impl.plan.constants.size() * kColumn);
            for (std::size_t c = 0; c < impl.plan.constants.size(); ++c) {
                std::fill_n(impl.constantColumns.begin() + static_cast<std::ptrdiff_t>(c * kColumn), kColumn,
                            impl.plan.constants[c]);
            }
        }
        impl.columnsPlanned = true;
    }
    const FormulaColumnPlan& plan = impl.plan;
    if (!plan.usable || count < plan.inputsRead) {
        // Every sample of such a program fails or it cannot run in columns:
        // take the samples one at a time.
        std::vector<double> row(static_cast<std::size_t>(count));
        std::uint64_t failures = 0;
        for (std::size_t k = 0; k < n; ++k) {
            if (invalid && invalid[k] != 0) {
                reset();
                out[k] = kNaN;
                ++failures;
                continue;
            }
            for (std::uint64_t j = 0; j < count; ++j) {
                row[j] = inputs[j][k];
            }
            out[k] = evaluate(row.data(), count, times[k]);
            failures += std::isnan(out[k]) ? 1u : 0u;
        }
        return failures;
    }

    const bool stateful = plan.stateful;
    const bool wide = processorHasAvx();
    WindowState* states = impl.states.data();
    RunWorkspace& workspace = threadRunWorkspace();
    workspace.fit(plan);
    double* const columns = workspace.columns.data();
    double* failed = workspace.failed.data();
    const double** stack = workspace.stack.data();
    std::size_t chunk = kColumn;
    std::size_t a = 0;
    std::uint64_t failures = 0;
    while (a < n) {
        const std::size_t m = std::min(chunk, n - a);
        // The checks ahead of the program; an unreadable sample fails.
        const double* time = times + a;
        if (wide) {
            markInputsWide(failed, time, inputs, count, a, m);
        } else {
            markInputs(failed, time, inputs, count, a, m);
        }
        if (invalid) {
            for (std::size_t k = 0; k < m; ++k) {
                if (invalid[a + k] != 0) {
                    failed[k] = kNaN;
                }
            }
        }

        // One instruction on a stack of columns whose slot i is the column
        // region + i.
        const auto step = [&](std::size_t i, double* region, const double** stack, std::size_t& depth) {
            const FormulaInstruction& instruction = impl.program[i];
            const FormulaColumnStep& planned = plan.steps[i];
            if (planned.operands == 0) {
                switch (planned.operand.source) {
                case formula_kernels::Operand::Source::Constant:
                    if (planned.constant != FormulaColumnStep::kNone) {
                        stack[depth] = impl.constantColumns.data() + planned.constant * kColumn;
                    } else {
                        double* column = region + depth * kColumn;
                        std::fill(column, column + m, instruction.value);
                        stack[depth] = column;
                    }
                    break;
                case formula_kernels::Operand::Source::Time:
                    stack[depth] = time;
                    break;
                case formula_kernels::Operand::Source::Input:
                    stack[depth] = inputs[planned.operand.index] + a;
                    break;
                }
                ++depth;
                return;
            }
            formula_kernels::visit(instruction.opcode, [&](auto operation) {
                using Operation = decltype(operation);
                if constexpr (Operation::operands != 0) {
                    // The result replaces the deepest operand, in that operand's column.
                    constexpr std::size_t operands = Operation::operands;
                    double* result = region + (depth - operands) * kColumn;
                    const double* first = stack[depth - operands];
                    const double* second = operands == 2 ? stack[depth - 1] : nullptr;
                    if constexpr (Operation::stateful) {
                        statefulColumn<Operation>(states[instruction.index], first, second, time, result, failed,
                                                  m);
                    } else if constexpr (operands == 1) {
                        if (wide) {
                            unaryWide(result, first, failed, m, Operation::kernel);
                        } else {
                            unary(result, first, failed, m, Operation::kernel);
                        }
                    } else {
                        if (wide) {
                            binaryWide(result, first, second, failed, m, Operation::kernel);
                        } else {
                            binary(result, first, second, failed, m, Operation::kernel);
                        }
                    }
                    depth -= operands - 1;
                    stack[depth - 1] = result;
                }
            });
        };

        std::size_t depth = 0;
        for (std::size_t i = 0; i < impl.program.size(); ++i) {
            const FormulaInstruction& instruction = impl.program[i];
            const FormulaColumnStep& planned = plan.steps[i];
            if (planned.early) {
                // Done ahead: the partner itself leaves its result here.
                if (formula_kernels::factsOf(instruction.opcode).stateful) {
                    stack[depth++] = columns + planned.sideSlot * kColumn;
                }
                continue;
            }
            if (planned.partner == FormulaColumnStep::kNone) {
                step(i, columns, stack, depth);
                continue;
            }
            // The partner's operands in the side columns, then both in one loop.
            const FormulaInstruction& partner = impl.program[planned.partner];
            double* side = columns + planned.sideSlot * kColumn;
            const double** sideStack = workspace.sideStack.data();
            std::size_t sideDepth = 0;
            for (std::size_t j = planned.partnerFirst; j < planned.partner; ++j) {
                step(j, side, sideStack, sideDepth);
            }
            formula_kernels::visitStateful(instruction.opcode, [&](auto first) {
                formula_kernels::visitStateful(partner.opcode, [&](auto second) {
                    using First = decltype(first);
                    using Second = decltype(second);
                    constexpr std::size_t operands = First::operands;
                    const double* firstOperands[2] = {stack[depth - operands],
                                                      operands == 2 ? stack[depth - 1] : nullptr};
                    const double* secondOperands[2] = {sideStack[0], Second::operands == 2 ? sideStack[1] : nullptr};
                    double* result = columns + (depth - operands) * kColumn;
                    pairedColumns<First, Second>(states[instruction.index], firstOperands, result,
                                                 states[partner.index], secondOperands, side, time, failed, m);
                    depth -= operands - 1;
                    stack[depth - 1] = result;
                });
            });
        }

        // The one value left, checked as a one-sample evaluation checks it.
        const double* result = stack[0];
        if (!stateful) {
            failures += wide ? passedOrNaNWide(failed, result, m, out + a) : passedOrNaN(failed, result, m, out + a);
            a += m;
            continue;
        }
        // A mark is zero (of either sign) or NaN: most columns have no NaN,
        // which the same pass over the bits tells; only then is the first
        // one sought.
        std::uint64_t marked = 0;
        for (std::size_t k = 0; k < m; ++k) {
            failed[k] += result[k] - result[k];
            std::uint64_t bits = 0;
            std::memcpy(&bits, failed + k, sizeof bits);
            marked |= bits << 1; // the sign bit shifted out
        }
        std::size_t firstFailed = marked == 0 ? m : 0;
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
        ++failures;
        reset();
        a += firstFailed + 1;
        chunk = kRestartColumn;
    }
    return failures;
}

} // namespace tovrin
