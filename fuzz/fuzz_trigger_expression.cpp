// Tokenizes, compiles and evaluates arbitrary bytes as a trigger logic
// expression. The first byte chooses the condition count and the pattern of
// satisfied conditions; the rest is the text. Nothing may throw, a valid
// program must use only known conditions and evaluate the same as its
// recomputation over the tokens, and a refusal must carry a message.
#include "engine/trigger_expression.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

// The program's value computed by a plain recursive reading of the tokens:
// a second opinion on the explicit-stack parser for shallow inputs.
class Reference {
public:
    Reference(const std::vector<tovrin::ExpressionToken>& tokens,
              const std::vector<tovrin::ConditionState>& states)
        : tokens_(tokens), states_(states) {}
    bool ok = true;
    bool expression(int depth) {
        bool value = andTerm(depth);
        while (ok && peek() == tovrin::TokenKind::Or) {
            ++at_;
            value = andTerm(depth) || value;
        }
        return value;
    }
    bool atEnd() const { return peek() == tovrin::TokenKind::End; }

private:
    tovrin::TokenKind peek() const { return tokens_[at_].kind; }
    bool andTerm(int depth) {
        bool value = unary(depth);
        while (ok && peek() == tovrin::TokenKind::And) {
            ++at_;
            value = unary(depth) && value;
        }
        return value;
    }
    bool unary(int depth) {
        if (depth > 200) {
            ok = false;
            return false;
        }
        if (peek() == tovrin::TokenKind::Not) {
            ++at_;
            return !unary(depth + 1);
        }
        if (peek() == tovrin::TokenKind::LeftParen) {
            ++at_;
            const bool value = expression(depth + 1);
            if (peek() != tovrin::TokenKind::RightParen) {
                ok = false;
                return false;
            }
            ++at_;
            return value;
        }
        if (peek() == tovrin::TokenKind::Condition) {
            return states_[tokens_[at_++].conditionIndex].satisfied;
        }
        ok = false;
        return false;
    }

    const std::vector<tovrin::ExpressionToken>& tokens_;
    const std::vector<tovrin::ConditionState>& states_;
    std::size_t at_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint64_t count = data[0] % 6; // 0 to 5 conditions
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    std::vector<tovrin::ConditionState> states(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        states[i].satisfied = ((data[0] >> (3 + i)) & 1) != 0;
    }

    const tovrin::TokenizeResult tokens = tovrin::tokenizeTriggerExpression(text, count);
    if (tokens.ok != tokens.message.empty() ||
        (tokens.ok && tokens.tokens.back().kind != tovrin::TokenKind::End)) {
        __builtin_trap();
    }
    tovrin::CompiledTriggerExpression compiled;
    const tovrin::TriggerExpressionValidation validation = tovrin::compileExpression(text, count, compiled);
    if (validation.valid != validation.message.empty()) {
        __builtin_trap();
    }
    if (!validation.valid) {
        return 0;
    }
    for (const tovrin::ExpressionOp& op : compiled.program) {
        if (op.opcode == tovrin::ExpressionOpcode::PushCondition && op.conditionIndex >= count) {
            __builtin_trap();
        }
    }
    const bool value = tovrin::evaluateCompiledExpression(compiled, states);
    Reference reference(tokens.tokens, states);
    const bool expected = reference.expression(0);
    if (reference.ok && (!reference.atEnd() || expected != value)) {
        __builtin_trap();
    }
    return 0;
}
