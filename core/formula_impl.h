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

    // evaluateRun's plan and working storage, laid out on its first call:
    // one column per stack slot, and per sample whether it failed (NaN) or
    // not (0).
    bool columnsPlanned = false;
    FormulaColumnPlan plan;
    std::vector<double> columns;
    std::vector<double> constantColumns; // filled once, never written again
    std::vector<double> failed;
    std::vector<const double*> stack;
    std::vector<const double*> sideStack;
};

} // namespace tovrin
