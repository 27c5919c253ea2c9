#pragma once

#include "core/formula.h"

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

    // evaluateRun's working storage, laid out on its first call: one column
    // per stack slot, and per sample whether it failed (NaN) or not (0).
    bool columnsPlanned = false;
    bool columnsUsable = false;  // the program is well formed for a column run
    bool columnsStateful = false; // some instruction keeps a state from sample to sample
    std::uint64_t inputsRead = 0; // inputs the program reads (highest index + 1)
    std::vector<double> columns;
    std::vector<double> failed;
    std::vector<const double*> stack;
};

} // namespace tovrin
