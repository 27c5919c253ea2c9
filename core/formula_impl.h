#pragma once

#include "core/formula.h"
#include "core/formula_column_plan.h"

#include <string>
#include <vector>

namespace tovrin {

struct Formula::Impl {
    std::string text;
    double sampleRate = 0.0;
    FormulaResolver resolver;
    std::uint64_t position = 0; // byte offset of the parser in text
    std::uint64_t depth = 0;
    std::uint64_t windowTotal = 0;
    bool usesY = false;
    std::vector<FormulaInstruction> program;
    std::vector<WindowState> states;

    // evaluateRun's plan and its constant columns, laid out on its first
    // call; the columns it works in belong to the thread (formula_evaluate_run.cpp).
    bool columnsPlanned = false;
    FormulaColumnPlan plan;
    std::vector<double> constantColumns; // filled once, never written again
};

} // namespace tovrin
