#pragma once
// Helpers shared by the formula tests: a readable listing of a compiled
// program and a resolver over a fixed list of channel names.
#include "core/formula.h"

#include <QString>
#include <QStringList>

#include <memory>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace formula_fixture {

// "2 2 Power Negate", channels as "ch<index>", stateful calls as "Op#<state>".
QString listing(const tovrin::Formula& formula);

// Answers the position of a name in `names`, comparing ASCII letters without
// case; records every question it was asked as "name" or "[name]".
struct NameResolver {
    std::vector<std::string> names;
    std::shared_ptr<QStringList> asked = std::make_shared<QStringList>();
    tovrin::FormulaResolver resolver() const;
};

// The message of the std::invalid_argument the compile throws, or "" when it compiles.
QString compileError(std::string_view text, tovrin::FormulaResolver resolver = {}, double rate = 1000.0);

} // namespace formula_fixture
