#include "engine/trigger_expression.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace tovrin {
namespace {

constexpr const char* kNoConditions = "至少需要一条触发条件。";
constexpr const char* kEmptyExpression = "逻辑表达式不能为空。";
constexpr const char* kInvalidCharacter = "逻辑表达式包含无效字符。";
constexpr const char* kIncomplete = "逻辑表达式语法不完整，缺少条件编号（如 C1）。";
constexpr const char* kMissingRightParen = "逻辑表达式缺少右括号。";
constexpr const char* kLeftover = "逻辑表达式存在多余符号或缺少运算符。";
// The runtime-text patterns of the catalogue: %1 is the identifier as written,
// %2 the number of conditions.
constexpr const char* kOutOfRange = "条件编号超出范围：%1（当前共 %2 条条件）";
constexpr const char* kUnknownIdentifier = "无法识别的标识符：%1（请使用 C1~C%2 及 && / || / !）";

std::string fillIn(const char* pattern, std::string_view identifier, std::uint64_t count) {
    return QString::fromUtf8(pattern)
        .arg(QString::fromLatin1(identifier.data(), static_cast<qsizetype>(identifier.size())),
             QString::number(count))
        .toStdString();
}

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}
char asciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The full-width characters that stand for white space or an operator.
struct WideSymbol {
    const char* utf8; // three bytes
    bool space;
    TokenKind kind;
};
constexpr std::array<WideSymbol, 7> kWideSymbols{{
    {"\u3000", true, TokenKind::End},
    {"（", false, TokenKind::LeftParen},
    {"）", false, TokenKind::RightParen},
    {"且", false, TokenKind::And},
    {"与", false, TokenKind::And},
    {"或", false, TokenKind::Or},
    {"非", false, TokenKind::Not},
}};

bool equalsUpper(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) {
        return false;
    }
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (asciiUpper(word[i]) != keyword[i]) {
            return false;
        }
    }
    return true;
}

// The token an identifier stands for, or the failure message.
bool identifierToken(std::string_view word, std::uint64_t conditionCount, ExpressionToken& token,
                     std::string& message) {
    if (equalsUpper(word, "AND")) {
        token = {TokenKind::And, 0};
        return true;
    }
    if (equalsUpper(word, "OR")) {
        token = {TokenKind::Or, 0};
        return true;
    }
    if (equalsUpper(word, "NOT")) {
        token = {TokenKind::Not, 0};
        return true;
    }
    const bool conditionShape = word.size() >= 2 && asciiUpper(word[0]) == 'C' &&
                                std::all_of(word.begin() + 1, word.end(), isAsciiDigit);
    if (!conditionShape) {
        message = fillIn(kUnknownIdentifier, word, conditionCount);
        return false;
    }
    std::uint64_t number = 0;
    bool overflow = false;
    for (const char digit : word.substr(1)) {
        const auto d = static_cast<std::uint64_t>(digit - '0');
        if (number > (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
            overflow = true;
            break;
        }
        number = number * 10 + d;
    }
    if (overflow || number == 0 || number > conditionCount) {
        message = fillIn(kOutOfRange, word, conditionCount);
        return false;
    }
    token = {TokenKind::Condition, number - 1};
    return true;
}

// Operators waiting in the parser: the three operators and an open parenthesis.
enum class Pending : std::uint8_t { Not, And, Or, Paren };

ExpressionOp operatorOp(Pending pending) {
    switch (pending) {
    case Pending::Not:
        return {ExpressionOpcode::Not, 0};
    case Pending::And:
        return {ExpressionOpcode::And, 0};
    default:
        return {ExpressionOpcode::Or, 0};
    }
}

// Operator precedence parsing with explicit stacks. It accepts exactly the
// language of the descent "expression := and-term {Or and-term}; and-term :=
// unary {And unary}; unary := Not unary | primary; primary := '(' expression
// ')' | Condition", emits the same postfix program and fails at the same
// token with the same message, but its depth is bounded by memory rather than
// by the call stack.
class ExpressionParser {
public:
    explicit ExpressionParser(const std::vector<ExpressionToken>& tokens) : tokens_(tokens) {}

    // Empty on success, else the failure message.
    const char* parse(CompiledTriggerExpression& out) {
        std::size_t openParens = 0;
        bool expectOperand = true;
        for (const ExpressionToken& token : tokens_) {
            if (expectOperand) {
                switch (token.kind) {
                case TokenKind::Not:
                    pending_.push_back(Pending::Not);
                    continue;
                case TokenKind::LeftParen:
                    pending_.push_back(Pending::Paren);
                    ++openParens;
                    continue;
                case TokenKind::Condition:
                    out.program.push_back({ExpressionOpcode::PushCondition, token.conditionIndex});
                    out.referencedConditions.push_back(token.conditionIndex);
                    operandDone(out);
                    expectOperand = false;
                    continue;
                default:
                    return kIncomplete;
                }
            }
            switch (token.kind) {
            case TokenKind::And:
                popWhile(out, [](Pending p) { return p == Pending::And; });
                pending_.push_back(Pending::And);
                expectOperand = true;
                continue;
            case TokenKind::Or:
                popWhile(out, [](Pending p) { return p == Pending::And || p == Pending::Or; });
                pending_.push_back(Pending::Or);
                expectOperand = true;
                continue;
            case TokenKind::RightParen:
                if (openParens == 0) {
                    return kLeftover; // the whole expression ended before it
                }
                popWhile(out, [](Pending p) { return p != Pending::Paren; });
                pending_.pop_back();
                --openParens;
                operandDone(out);
                continue;
            case TokenKind::End:
                if (openParens != 0) {
                    return kMissingRightParen;
                }
                popWhile(out, [](Pending) { return true; });
                return nullptr;
            default:
                // An operand where an operator belongs ends the innermost
                // expression: inside parentheses its ")" is missing,
                // at the top the rest is left over.
                return openParens != 0 ? kMissingRightParen : kLeftover;
            }
        }
        return kIncomplete; // the tokenizer always ends with End
    }

private:
    // A primary is complete: the prefix Nots that wait for it apply now.
    void operandDone(CompiledTriggerExpression& out) {
        while (!pending_.empty() && pending_.back() == Pending::Not) {
            out.program.push_back(operatorOp(Pending::Not));
            pending_.pop_back();
        }
    }

    template <typename Predicate> void popWhile(CompiledTriggerExpression& out, Predicate shouldPop) {
        while (!pending_.empty() && pending_.back() != Pending::Paren && shouldPop(pending_.back())) {
            out.program.push_back(operatorOp(pending_.back()));
            pending_.pop_back();
        }
    }

    const std::vector<ExpressionToken>& tokens_;
    std::vector<Pending> pending_;
};

// A stack of booleans kept as bits, on the call stack up to a depth that
// hand-written expressions never reach.
class BitStack {
public:
    explicit BitStack(std::size_t capacity) {
        if (capacity > kInlineBits) {
            spill_.resize((capacity + 63) / 64);
            words_ = spill_.data();
        }
    }
    BitStack(const BitStack&) = delete;
    BitStack& operator=(const BitStack&) = delete;
    std::size_t size() const { return size_; }
    void push(bool value) {
        const std::size_t word = size_ / 64;
        const std::uint64_t bit = std::uint64_t{1} << (size_ % 64);
        words_[word] = value ? (words_[word] | bit) : (words_[word] & ~bit);
        ++size_;
    }
    bool top() const { return (words_[(size_ - 1) / 64] >> ((size_ - 1) % 64)) & 1U; }
    bool pop() {
        const bool value = top();
        --size_;
        return value;
    }

private:
    static constexpr std::size_t kInlineBits = 4096;
    std::array<std::uint64_t, kInlineBits / 64> inline_{};
    std::vector<std::uint64_t> spill_;
    std::uint64_t* words_ = inline_.data();
    std::size_t size_ = 0;
};

// The deepest the program's stack can get (its pushes bound it).
std::size_t pushCount(const std::vector<ExpressionOp>& program) {
    return static_cast<std::size_t>(std::count_if(program.begin(), program.end(), [](const ExpressionOp& op) {
        return op.opcode == ExpressionOpcode::PushCondition;
    }));
}

} // namespace

TokenizeResult tokenizeTriggerExpression(std::string_view text, std::uint64_t conditionCount) {
    TokenizeResult result;
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (isAsciiSpace(c)) {
            ++i;
            continue;
        }
        if (text.size() - i >= 3) {
            const auto wide =
                std::find_if(kWideSymbols.begin(), kWideSymbols.end(), [&](const WideSymbol& symbol) {
                    return std::memcmp(text.data() + i, symbol.utf8, 3) == 0;
                });
            if (wide != kWideSymbols.end()) {
                if (!wide->space) {
                    result.tokens.push_back({wide->kind, 0});
                }
                i += 3;
                continue;
            }
        }
        if (c == '!' || c == '~') {
            result.tokens.push_back({TokenKind::Not, 0});
            ++i;
        } else if (c == '&' || c == '|') {
            result.tokens.push_back({c == '&' ? TokenKind::And : TokenKind::Or, 0});
            i += (i + 1 < text.size() && text[i + 1] == c) ? 2 : 1;
        } else if (c == '(' || c == ')') {
            result.tokens.push_back({c == '(' ? TokenKind::LeftParen : TokenKind::RightParen, 0});
            ++i;
        } else if (isAsciiLetter(c)) {
            const std::size_t start = i;
            while (i < text.size() && (isAsciiLetter(text[i]) || isAsciiDigit(text[i]))) {
                ++i;
            }
            ExpressionToken token;
            if (!identifierToken(text.substr(start, i - start), conditionCount, token, result.message)) {
                result.tokens.clear();
                return result;
            }
            result.tokens.push_back(token);
        } else {
            result.tokens.clear();
            result.message = kInvalidCharacter;
            return result;
        }
    }
    result.tokens.push_back({TokenKind::End, 0});
    result.ok = true;
    return result;
}

TriggerExpressionValidation compileTriggerExpression(std::string_view expression,
                                                     std::uint64_t conditionCount,
                                                     CompiledTriggerExpression& compiled) {
    if (conditionCount == 0) {
        return {false, kNoConditions};
    }
    TokenizeResult tokens = tokenizeTriggerExpression(expression, conditionCount);
    if (!tokens.ok) {
        return {false, std::move(tokens.message)};
    }
    if (tokens.tokens.size() == 1) {
        return {false, kEmptyExpression};
    }
    CompiledTriggerExpression result;
    if (const char* failure = ExpressionParser(tokens.tokens).parse(result)) {
        return {false, failure};
    }
    std::sort(result.referencedConditions.begin(), result.referencedConditions.end());
    result.referencedConditions.erase(
        std::unique(result.referencedConditions.begin(), result.referencedConditions.end()),
        result.referencedConditions.end());
    compiled = std::move(result);
    return {true, {}};
}

TriggerExpressionValidation validateTriggerExpression(std::string_view expression,
                                                      std::uint64_t conditionCount) {
    DummyCompiled compiled;
    return compileExpression(expression, conditionCount, compiled);
}

bool evaluateCompiledExpression(const CompiledTriggerExpression& compiled,
                                std::span<const ConditionState> states) {
    BitStack stack(compiled.program.size() > 4096 ? pushCount(compiled.program) : 0);
    for (const ExpressionOp& op : compiled.program) {
        switch (op.opcode) {
        case ExpressionOpcode::PushCondition:
            stack.push(op.conditionIndex < states.size() && states[op.conditionIndex].satisfied);
            break;
        case ExpressionOpcode::Not:
            if (stack.size() == 0) {
                return false;
            }
            stack.push(!stack.pop());
            break;
        case ExpressionOpcode::And:
        case ExpressionOpcode::Or: {
            if (stack.size() < 2) {
                return false;
            }
            const bool right = stack.pop();
            const bool left = stack.pop();
            stack.push(op.opcode == ExpressionOpcode::And ? (left && right) : (left || right));
            break;
        }
        default:
            return false;
        }
    }
    return stack.size() == 1 && stack.top();
}

} // namespace tovrin
