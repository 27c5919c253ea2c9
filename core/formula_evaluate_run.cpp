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
#include "core/formula_kernels.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace tovrin {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kColumn = 256;       // samples per column
constexpr std::size_t kRestartColumn = 16; // after a failure, start small again

// Where the value of an instruction without operands comes from.
formula_kernels::Operand operandOf(const FormulaInstruction& instruction) {
    return formula_kernels::visit(instruction.opcode, [&](auto operation) {
        using Operation = decltype(operation);
        if constexpr (Operation::operands == 0) {
            return Operation::kernel(instruction);
        } else {
            return formula_kernels::Operand::constant();
        }
    });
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
            const formula_kernels::OperationFacts& facts = formula_kernels::factsOf(instruction.opcode);
            if (facts.operands == 0) {
                const formula_kernels::Operand operand = operandOf(instruction);
                if (operand.source == formula_kernels::Operand::Source::Input) {
                    if (operand.index == std::numeric_limits<std::uint64_t>::max()) {
                        usable = false;
                        break;
                    }
                    impl.inputsRead = std::max<std::uint64_t>(impl.inputsRead, operand.index + 1);
                }
            }
            if (facts.stateful && instruction.index >= impl.states.size()) {
                usable = false;
                break;
            }
            if (depth < static_cast<std::size_t>(facts.operands)) {
                usable = false;
                break;
            }
            depth = depth + 1 - static_cast<std::size_t>(facts.operands);
            deepest = std::max(deepest, depth);
        }
        usable = usable && depth == 1;
        impl.columnsUsable = usable;
        impl.columnsStateful =
            std::any_of(impl.program.begin(), impl.program.end(), [](const FormulaInstruction& instruction) {
                return formula_kernels::factsOf(instruction.opcode).stateful;
            });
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
            formula_kernels::visit(instruction.opcode, [&](auto operation) {
                using Operation = decltype(operation);
                if constexpr (Operation::operands == 0) {
                    const formula_kernels::Operand operand = Operation::kernel(instruction);
                    switch (operand.source) {
                    case formula_kernels::Operand::Source::Constant: {
                        double* column = impl.columns.data() + depth * kColumn;
                        std::fill(column, column + m, instruction.value);
                        stack[depth] = column;
                        break;
                    }
                    case formula_kernels::Operand::Source::Time:
                        stack[depth] = time;
                        break;
                    case formula_kernels::Operand::Source::Input:
                        stack[depth] = inputs[operand.index] + a;
                        break;
                    }
                    ++depth;
                    return;
                } else {
                    // The result replaces the deepest operand, in that operand's column.
                    constexpr std::size_t operands = Operation::operands;
                    double* result = impl.columns.data() + (depth - operands) * kColumn;
                    const double* first = stack[depth - operands];
                    const double* second = operands == 2 ? stack[depth - 1] : nullptr;
                    if constexpr (Operation::stateful) {
                        statefulColumn<Operation>(states[instruction.index], first, second, time, result, failed,
                                                  m);
                    } else if constexpr (operands == 1) {
                        unary(result, first, failed, m, Operation::kernel);
                    } else {
                        binary(result, first, second, failed, m, Operation::kernel);
                    }
                    depth -= operands - 1;
                    stack[depth - 1] = result;
                }
            });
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
