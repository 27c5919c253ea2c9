#include "core/formula_column_plan.h"

#include <algorithm>
#include <cstring>

namespace tovrin {
namespace {

// Side columns for partners' operands at most; a formula with more stateful
// instructions than fit runs the rest one after the other.
constexpr std::size_t kMaxSideSlots = 8;
constexpr std::size_t kMaxConstantColumns = 16;

int operandsOf(const FormulaInstruction& instruction) {
    return formula_kernels::factsOf(instruction.opcode).operands;
}

bool isStateful(const FormulaInstruction& instruction) {
    return formula_kernels::factsOf(instruction.opcode).stateful;
}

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

// The deepest stack of running program[first, last) on an empty stack.
std::size_t depthOf(const std::vector<FormulaInstruction>& program, std::size_t first, std::size_t last) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (std::size_t i = first; i < last; ++i) {
        depth = depth + 1 - static_cast<std::size_t>(operandsOf(program[i]));
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

// Pairs each stateful instruction with the next one that can run early.
void planPartners(const std::vector<FormulaInstruction>& program, FormulaColumnPlan& plan, std::size_t mainSlots) {
    const std::size_t n = program.size();
    // Where the value each instruction leaves begins: its operands' first
    // instruction, in postfix order.
    std::vector<std::size_t> starts(n);
    std::vector<std::size_t> open;
    // Stateful instructions before each position.
    std::vector<std::size_t> statefulBefore(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        std::size_t start = i;
        for (int o = 0; o < operandsOf(program[i]); ++o) {
            start = open.back();
            open.pop_back();
        }
        starts[i] = start;
        open.push_back(start);
        statefulBefore[i + 1] = statefulBefore[i] + (isStateful(program[i]) ? 1 : 0);
    }
    std::size_t sideSlots = 0;
    for (std::size_t a = 0; a < n; ++a) {
        if (!isStateful(program[a]) || plan.steps[a].early) {
            continue;
        }
        for (std::size_t b = a + 1; b < n; ++b) {
            // Its operands hold no state of their own and nothing runs early
            // in them: they can be worked out at any time.
            if (!isStateful(program[b]) || plan.steps[b].early ||
                statefulBefore[b + 1] - statefulBefore[starts[b]] != 1) {
                continue;
            }
            const std::size_t depth = depthOf(program, starts[b], b);
            if (sideSlots + depth > kMaxSideSlots) {
                break; // the next stateful instruction may need fewer
            }
            plan.steps[a].partner = static_cast<std::uint32_t>(b);
            plan.steps[a].partnerFirst = static_cast<std::uint32_t>(starts[b]);
            plan.steps[a].sideSlot = static_cast<std::uint32_t>(mainSlots + sideSlots);
            plan.steps[b].sideSlot = plan.steps[a].sideSlot;
            for (std::size_t i = starts[b]; i <= b; ++i) {
                plan.steps[i].early = true;
            }
            plan.sideDepth = std::max(plan.sideDepth, depth);
            sideSlots += depth;
            break;
        }
    }
    plan.slots = mainSlots + sideSlots;
}

} // namespace

FormulaColumnPlan planColumns(const std::vector<FormulaInstruction>& program, std::size_t stateCount) {
    FormulaColumnPlan plan;
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (const FormulaInstruction& instruction : program) {
        const formula_kernels::OperationFacts& facts = formula_kernels::factsOf(instruction.opcode);
        if (facts.operands == 0) {
            const formula_kernels::Operand operand = operandOf(instruction);
            if (operand.source == formula_kernels::Operand::Source::Input) {
                if (operand.index == std::numeric_limits<std::uint64_t>::max()) {
                    return plan;
                }
                plan.inputsRead = std::max<std::uint64_t>(plan.inputsRead, operand.index + 1);
            }
        }
        if ((facts.stateful && instruction.index >= stateCount) ||
            depth < static_cast<std::size_t>(facts.operands)) {
            return plan;
        }
        depth = depth + 1 - static_cast<std::size_t>(facts.operands);
        deepest = std::max(deepest, depth);
    }
    if (depth != 1 || program.size() >= FormulaColumnStep::kNone) {
        return plan;
    }
    plan.usable = true;
    plan.stateful = std::any_of(program.begin(), program.end(), isStateful);
    plan.steps.assign(program.size(), FormulaColumnStep{});
    for (std::size_t i = 0; i < program.size(); ++i) {
        plan.steps[i].operands = operandsOf(program[i]);
        plan.steps[i].operand = operandOf(program[i]);
    }
    planPartners(program, plan, deepest);
    for (std::size_t i = 0; i < program.size(); ++i) {
        if (program[i].opcode != FormulaOp::Constant) {
            continue;
        }
        // Compared by bits: -0.0 and 0.0 are different constants.
        const double value = program[i].value;
        const auto same = std::find_if(plan.constants.begin(), plan.constants.end(), [value](double known) {
            return std::memcmp(&known, &value, sizeof value) == 0;
        });
        if (same != plan.constants.end()) {
            plan.steps[i].constant = static_cast<std::uint32_t>(same - plan.constants.begin());
        } else if (plan.constants.size() < kMaxConstantColumns) {
            plan.steps[i].constant = static_cast<std::uint32_t>(plan.constants.size());
            plan.constants.push_back(value);
        }
    }
    return plan;
}

} // namespace tovrin
