#pragma once

#include "core/formula.h"

#include <string>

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
};

} // namespace tovrin
