#pragma once

// Logic expressions over numbered conditions ("C1 && (C2 || !C3)"), typed by
// users for acquisition tasks: tokens, compilation into a postfix program and
// evaluation per sample. Nothing here throws for a bad expression; every
// refusal is a validation with its message. Parsing keeps its own stacks, so
// deeply nested text cannot exhaust the call stack.

#include "engine/trigger_condition.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrin {

struct TriggerExpressionValidation {
    bool valid = false;
    std::string message; // empty when valid
};

enum class TokenKind : std::int32_t {
    Condition = 0,
    Not = 1,
    And = 2,
    Or = 3,
    LeftParen = 4,
    RightParen = 5,
    End = 6,
};

struct ExpressionToken {
    TokenKind kind = TokenKind::End;
    std::uint64_t conditionIndex = 0; // zero-based; Condition only
};

struct TokenizeResult {
    bool ok = false;
    std::string message;
    std::vector<ExpressionToken> tokens; // ends with End when ok
};

enum class ExpressionOpcode : std::int32_t {
    PushCondition = 0,
    Not = 1,
    And = 2,
    Or = 3,
};

struct ExpressionOp {
    ExpressionOpcode opcode = ExpressionOpcode::PushCondition;
    std::uint64_t conditionIndex = 0; // zero-based; 0 for the operators

    friend bool operator==(const ExpressionOp&, const ExpressionOp&) = default;
};

// A compiled expression: the postfix program and the distinct condition
// indices it mentions, ascending.
struct CompiledTriggerExpression {
    std::vector<ExpressionOp> program;
    std::vector<std::uint64_t> referencedConditions;
};

// The same content, compiled only to be judged and then thrown away.
struct DummyCompiled {
    std::vector<ExpressionOp> program;
    std::vector<std::uint64_t> referencedConditions;
};

// Splits the UTF-8 text into tokens; `conditionCount` bounds the condition numbers.
TokenizeResult tokenizeTriggerExpression(std::string_view expression, std::uint64_t conditionCount);

// Compiles into a fresh program; the validation says whether it succeeded.
TriggerExpressionValidation compileTriggerExpression(std::string_view expression,
                                                     std::uint64_t conditionCount,
                                                     CompiledTriggerExpression& compiled);

// Compiles into any target with `program` and `referencedConditions`; on
// failure the target keeps what it held.
template <typename Target>
TriggerExpressionValidation compileExpression(std::string_view expression, std::uint64_t conditionCount,
                                              Target& target) {
    CompiledTriggerExpression compiled;
    TriggerExpressionValidation validation = compileTriggerExpression(expression, conditionCount, compiled);
    if (validation.valid) {
        target.program = std::move(compiled.program);
        target.referencedConditions = std::move(compiled.referencedConditions);
    }
    return validation;
}

// The verdict on an expression over a list of `conditionCount` conditions.
TriggerExpressionValidation validateTriggerExpression(std::string_view expression,
                                                      std::uint64_t conditionCount);

// Runs the program over the `satisfied` flags of the states. A condition
// index past the states reads false; a program that does not leave exactly
// one value reads false. Allocates nothing unless the program nests more than
// a few thousand levels deep.
bool evaluateCompiledExpression(const CompiledTriggerExpression& compiled,
                                std::span<const ConditionState> states);

} // namespace tovrin
