/*
 * Turns a compiled formula, its name lookups and its compile errors into plain text that tests can
 * compare. The resolver from NameResolver goes into a compile and logs each lookup in asked, while
 * listing reads the finished program and compileError keeps only the failure message.
 */
#include "formula_fixture.h"

#include <array>
#include <stdexcept>

namespace formula_fixture {

namespace {
// Indexed by the opcode's number, so the order must be that of tovrin::FormulaOp; at() throws for
// an opcode past the table.
constexpr std::array<const char*, 34> kNames{
    "Constant", "InputX", "InputY", "Channel", "Time", "Add", "Subtract", "Multiply", "Divide",
    "Power", "Negate", "Abs", "Sqrt", "Sin", "Cos", "Tan", "Asin", "Acos", "Atan", "Exp", "Ln",
    "Log10", "Log2", "Floor", "Ceil", "Round", "Min", "Max", "Square", "MovingAverage",
    "MovingRms", "LowPass", "Derivative", "Integral"};

std::string lower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}
} // namespace

QString listing(const tovrin::Formula& formula) {
    QStringList parts;
    for (const tovrin::FormulaInstruction& instruction : formula.program()) {
        const auto op = static_cast<std::size_t>(instruction.opcode);
        switch (instruction.opcode) {
        case tovrin::FormulaOp::Constant:
            // Seventeen significant digits tell any two different finite doubles apart: 0.1 is
            // listed as 0.10000000000000001.
            parts << QString::number(instruction.value, 'g', 17);
            break;
        case tovrin::FormulaOp::Channel:
            parts << QStringLiteral("ch%1").arg(instruction.index);
            break;
        case tovrin::FormulaOp::MovingAverage:
        case tovrin::FormulaOp::MovingRms:
        case tovrin::FormulaOp::LowPass:
        case tovrin::FormulaOp::Derivative:
        case tovrin::FormulaOp::Integral:
            parts << QStringLiteral("%1#%2").arg(kNames.at(op)).arg(instruction.index);
            break;
        default:
            parts << kNames.at(op);
        }
    }
    return parts.join(' ');
}

tovrin::FormulaResolver NameResolver::resolver() const {
    // The names are copied, so later changes to the struct do not reach this resolver, while asked
    // is shared and shows its questions to the caller.
    return [names = names, asked = asked](std::string_view name, bool bracketed) -> std::optional<std::uint64_t> {
        const QString written = QString::fromStdString(std::string(name));
        asked->append(bracketed ? "[" + written + "]" : written);
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (lower(names[i]) == lower(name)) {
                // Among names that differ only in case the first wins: with "Load" and "LOAD"
                // listed, "load" gives 0.
                return i;
            }
        }
        return std::nullopt;
    };
}

QString compileError(std::string_view text, tovrin::FormulaResolver resolver, double rate) {
    try {
        // The formula is dropped at once; exceptions other than std::invalid_argument pass on to
        // the caller.
        tovrin::Formula formula(text, std::move(resolver), rate);
    } catch (const std::invalid_argument& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

} // namespace formula_fixture
