// Compiling formula text into the postfix program. The text is typed by the
// user: every byte is checked before use, recursion is bounded by the nesting
// limit before descending, and every failure names the byte position.
#include "core/ascii_case.h"
#include "core/formula.h"
#include "core/formula_impl.h"
#include "core/formula_kernels.h"
#include "core/formula_limits.h"

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <system_error>

namespace tovrin {

namespace {

using namespace formula_limits;

// A function name of the formula language and the operation it calls; its
// arguments are the operation's operands, except that a variadic function
// takes two or more and applies the operation between each pair in turn.
struct FormulaFunction {
    // Must be lower case: findFunction compares it with the lower-cased name, so an entry holding
    // a capital would not be found.
    std::string_view name;
    // For a non-variadic function its OperationFacts decide how many arguments parseCall reads and
    // whether the call gets a state.
    FormulaOp opcode;
    bool variadic;
    bool average; // divides the sum by the number of arguments
};

// Searched in this order for the lower-cased name.
constexpr std::array<FormulaFunction, 28> kFunctions{{
    {"abs", FormulaOp::Abs, false, false},
    {"sqrt", FormulaOp::Sqrt, false, false},
    {"sin", FormulaOp::Sin, false, false},
    {"cos", FormulaOp::Cos, false, false},
    {"tan", FormulaOp::Tan, false, false},
    {"asin", FormulaOp::Asin, false, false},
    {"acos", FormulaOp::Acos, false, false},
    {"atan", FormulaOp::Atan, false, false},
    {"exp", FormulaOp::Exp, false, false},
    {"ln", FormulaOp::Ln, false, false},
    {"log", FormulaOp::Ln, false, false},
    {"log10", FormulaOp::Log10, false, false},
    {"log2", FormulaOp::Log2, false, false},
    {"floor", FormulaOp::Floor, false, false},
    {"ceil", FormulaOp::Ceil, false, false},
    {"round", FormulaOp::Round, false, false},
    {"min", FormulaOp::Min, true, false},
    {"max", FormulaOp::Max, true, false},
    {"sum", FormulaOp::Add, true, false},
    {"mean", FormulaOp::Add, true, true},
    {"pow", FormulaOp::Power, false, false},
    {"sqr", FormulaOp::Square, false, false},
    {"avg", FormulaOp::MovingAverage, false, false},
    {"rms", FormulaOp::MovingRms, false, false},
    {"lowpass", FormulaOp::LowPass, false, false},
    {"diff", FormulaOp::Derivative, false, false},
    {"derivative", FormulaOp::Derivative, false, false},
    {"integral", FormulaOp::Integral, false, false},
}};

// UTF-8 symbols that end a name although they are multi-byte characters:
// （ ） ， 【 】 ； ： · ＋ － × ÷
constexpr std::array<std::string_view, 12> kNameEndingSymbols{{
    "\xEF\xBC\x88", "\xEF\xBC\x89", "\xEF\xBC\x8C", "\xE3\x80\x90", "\xE3\x80\x91", "\xEF\xBC\x9B",
    "\xEF\xBC\x9A", "\xC2\xB7", "\xEF\xBC\x8B", "\xEF\xBC\x8D", "\xC3\x97", "\xC3\xB7",
}};

constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;

// Compares against fixed ASCII bytes, so the result does not depend on the locale as std::isspace
// would.
bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

bool isAsciiLetter(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Returns a pointer into the static table, or null for an unknown name. Both "ln" and "log" lead
// to FormulaOp::Ln, so log is the natural logarithm here.
const FormulaFunction* findFunction(std::string_view lowerName) {
    for (const FormulaFunction& function : kFunctions) {
        if (function.name == lowerName) {
            return &function;
        }
    }
    return nullptr;
}

// Recursive descent straight into postfix: each method emits its operands before its operator, so
// no tree is built. Sums call terms, terms call unaries, unaries call primaries, which gives the
// precedence: "1 + 2 * 3" becomes 1 2 3 Multiply Add. The cursor, depth and program live in impl_,
// and a failure leaves by exception.
class Parser {
public:
    // text_ views impl.text, so that text must be assigned before the parser is built and stay
    // unchanged while it is used.
    explicit Parser(Formula::Impl& impl) : impl_(impl), text_(impl.text) {}

    // Groups from the left: "8 - 3 - 2" emits 8 3 Subtract 2 Subtract and gives 3. It stops at the
    // first byte that is neither + nor -, leaving the caller to decide whether a parenthesis,
    // comma or end is allowed there.
    void parseExpression() {
        // One pair of parentheses costs two levels of depth, one here and one in parseUnary.
        enter();
        parseTerm();
        while (true) {
            skipBlanks();
            const int c = peek();
            if (c != '+' && c != '-') {
                break;
            }
            ++impl_.position;
            parseTerm();
            emit(c == '+' ? FormulaOp::Add : FormulaOp::Subtract);
        }
        leave();
    }

    void skipBlanks() {
        while (impl_.position < text_.size() && isBlank(static_cast<unsigned char>(text_[impl_.position]))) {
            ++impl_.position;
        }
    }

    bool atEnd() const { return impl_.position >= text_.size(); }

    // Reports the cursor plus one, so the first byte is position 1. The cursor may already be past
    // the offending token: an unknown "foo" on its own is rejected after it was read, at position
    // 4.
    [[noreturn]] void fail(std::string_view message) const {
        std::string text(message);
        text += "（位置 ";
        text += std::to_string(impl_.position + 1);
        text += "）";
        throw std::invalid_argument(text);
    }

private:
    // An int, so that -1 for the end differs from each possible byte; without the unsigned cast,
    // byte 0xFF could look like the end where char is signed.
    int peek() const { return atEnd() ? -1 : static_cast<unsigned char>(text_[impl_.position]); }

    // Throws without undoing the increment, which is harmless because the exception abandons the
    // whole compile along with its Impl.
    void enter() {
        if (++impl_.depth > kMaxDepth) {
            fail("公式嵌套过深");
        }
    }
    void leave() { --impl_.depth; }

    // The limit is tested before appending, so the program never grows beyond kMaxInstructions.
    // The value matters for constants, the index for channels and stateful calls; the rest keep
    // the zeros.
    void emit(FormulaOp op, double value = 0.0, std::uint64_t index = 0) {
        if (impl_.program.size() >= kMaxInstructions) {
            fail("公式过长");
        }
        impl_.program.push_back(FormulaInstruction{op, value, index});
    }

    // Same left grouping as parseExpression: "8 / 4 / 2" emits 8 4 Divide 2 Divide and gives 1.
    void parseTerm() {
        parseUnary();
        while (true) {
            skipBlanks();
            const int c = peek();
            if (c != '*' && c != '/') {
                break;
            }
            ++impl_.position;
            parseUnary();
            emit(c == '*' ? FormulaOp::Multiply : FormulaOp::Divide);
        }
    }

    // A sign binds looser than a power: "-2^2" emits 2 2 Power Negate and gives -4.
    void parseUnary() {
        // Signs and exponents recurse without parentheses, so they must count as nesting too;
        // otherwise a long run of minus signs would escape the depth limit.
        enter();
        skipBlanks();
        const int c = peek();
        if (c == '+') {
            ++impl_.position;
            parseUnary();
        } else if (c == '-') {
            ++impl_.position;
            parseUnary();
            emit(FormulaOp::Negate);
        } else {
            parsePrimary();
            skipBlanks();
            if (peek() == '^') {
                ++impl_.position;
                // Reading the exponent as a unary makes powers group from the right, so "2^3^2" is
                // 2 to the 9th, 512, and lets an exponent carry a sign, as in "2^-1".
                parseUnary();
                emit(FormulaOp::Power);
            }
        }
        leave();
    }

    void parsePrimary() {
        skipBlanks();
        const int c = peek();
        // Tested before the casts below: -1 would otherwise fall through to parseName and be
        // reported as an unsupported symbol.
        if (c < 0) {
            fail("缺少数值或输入变量");
        }
        if (c == '(') {
            ++impl_.position;
            parseExpression();
            skipBlanks();
            if (peek() != ')') {
                fail("缺少右括号");
            }
            ++impl_.position;
            return;
        }
        if (c == '[') {
            parseBracketedReference();
            return;
        }
        if (isDigit(static_cast<unsigned char>(c)) || c == '.') {
            parseNumber();
            return;
        }
        parseName();
    }

    // Takes the bytes up to the closing bracket as they are, so a name in brackets may hold
    // blanks, operators and symbols that would end a bare name. "[ CH 1 ]" refers to "CH 1".
    void parseBracketedReference() {
        ++impl_.position; // past "["
        const std::size_t start = impl_.position;
        while (true) {
            const int c = peek();
            if (c < 0) {
                fail("通道引用缺少右中括号 ]");
            }
            if (c == '[') {
                fail("通道引用中不能嵌套中括号");
            }
            if (c == ']') {
                break;
            }
            ++impl_.position;
        }
        std::size_t first = start;
        std::size_t last = impl_.position;
        ++impl_.position; // past "]"
        // The first < last guards let a reference of nothing but blanks shrink to an empty name,
        // which is then refused.
        while (first < last && isBlank(static_cast<unsigned char>(text_[first]))) {
            ++first;
        }
        while (last > first && isBlank(static_cast<unsigned char>(text_[last - 1]))) {
            --last;
        }
        const std::string_view name = text_.substr(first, last - first);
        if (name.empty()) {
            fail("通道引用为空");
        }
        if (impl_.resolver) {
            const std::optional<std::uint64_t> index = impl_.resolver(name, true);
            if (!index) {
                fail(unknownChannel(name));
            }
            emit(FormulaOp::Channel, 0.0, *index);
            return;
        }
        // Without a resolver the two variables are the sole bracketed references, in either case;
        // time, pi and e are not recognised inside brackets.
        const std::string lower = lowerAscii(name);
        if (lower == "x") {
            emit(FormulaOp::InputX);
        } else if (lower == "y") {
            emit(FormulaOp::InputY);
            impl_.usesY = true;
        } else {
            fail(unknownChannel(name));
        }
    }

    static std::string unknownChannel(std::string_view name) {
        std::string message("未知通道：[");
        message += name;
        message += "]";
        return message;
    }

    // Scans the number by hand first, so the accepted form is fixed here and from_chars just
    // converts it. No sign is read, since parseUnary has handled it.
    void parseNumber() {
        const std::size_t start = impl_.position;
        std::size_t digits = 0;
        while (isDigit(static_cast<unsigned char>(peekByte()))) {
            ++impl_.position;
            ++digits;
        }
        if (peek() == '.') {
            ++impl_.position;
            while (isDigit(static_cast<unsigned char>(peekByte()))) {
                ++impl_.position;
                ++digits;
            }
        }
        // Digits on both sides of the point count together, so "1." and ".5" pass while a lone "."
        // fails.
        if (digits == 0) {
            fail("无效数值");
        }
        if (peek() == 'e' || peek() == 'E') {
            ++impl_.position;
            if (peek() == '+' || peek() == '-') {
                ++impl_.position;
            }
            if (!isDigit(static_cast<unsigned char>(peekByte()))) {
                fail("科学计数法缺少指数");
            }
            while (isDigit(static_cast<unsigned char>(peekByte()))) {
                ++impl_.position;
            }
        }
        // from_chars is independent of the process locale.
        const char* first = text_.data() + start;
        const char* last = text_.data() + impl_.position;
        double value = 0.0;
        const std::from_chars_result result = std::from_chars(first, last, value, std::chars_format::general);
        // The conversion must use up exactly the scanned bytes; a number too large for a double,
        // such as 1e999, is refused here too.
        if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value)) {
            fail("无效数值");
        }
        emit(FormulaOp::Constant, value);
    }

    // Gives a zero byte at the end, which is not a digit, so the digit loops stop without an end
    // test of their own.
    char peekByte() const { return atEnd() ? '\0' : text_[impl_.position]; }

    // Length of a name-ending symbol at `offset`, or 0.
    std::size_t nameEndingSymbolAt(std::size_t offset) const {
        // The caller steps byte by byte, so the offset may fall inside a multi-byte character.
        // That cannot match by mistake, because each symbol starts with a UTF-8 lead byte, never a
        // continuation byte.
        const std::string_view rest = text_.substr(offset);
        for (const std::string_view symbol : kNameEndingSymbols) {
            if (rest.starts_with(symbol)) {
                return symbol.size();
            }
        }
        return 0;
    }

    // Names may contain multi-byte characters apart from the listed symbols. They cannot begin
    // with a digit, because parsePrimary sends those to parseNumber.
    void parseName() {
        const std::size_t start = impl_.position;
        while (!atEnd()) {
            const auto c = static_cast<unsigned char>(text_[impl_.position]);
            if (c < 0x80) {
                if (!isAsciiLetter(c) && !isDigit(c) && c != '_') {
                    break;
                }
            } else if (nameEndingSymbolAt(impl_.position) != 0) {
                break;
            }
            ++impl_.position;
        }
        const std::string_view name = text_.substr(start, impl_.position - start);
        if (name.empty()) {
            fail("不支持的符号");
        }
        const std::string lower = lowerAscii(name);
        skipBlanks();
        // A parenthesis after the name, even past blanks, makes it a call before constants or
        // channels are considered.
        if (peek() == '(') {
            parseCall(name, lower);
            return;
        }
        // The time names, pi and e are matched before the resolver is asked, so a channel with
        // such a name can be reached only in brackets.
        if (lower == "t" || lower == "time") {
            emit(FormulaOp::Time);
            return;
        }
        if (lower == "pi") {
            emit(FormulaOp::Constant, kPi);
            return;
        }
        if (lower == "e") {
            emit(FormulaOp::Constant, kE);
            return;
        }
        // The resolver is asked before the function table, with the spelling as typed, so a
        // channel named "min" works without brackets as long as no parenthesis follows.
        if (impl_.resolver) {
            const std::optional<std::uint64_t> index = impl_.resolver(name, false);
            if (index) {
                emit(FormulaOp::Channel, 0.0, *index);
                if (lower == "y") {
                    impl_.usesY = true;
                }
                return;
            }
            if (findFunction(lower) != nullptr) {
                fail("函数后需要左括号");
            }
            fail(std::string("未知通道或函数：").append(name));
        }
        if (lower == "x") {
            emit(FormulaOp::InputX);
        } else if (lower == "y") {
            emit(FormulaOp::InputY);
            impl_.usesY = true;
        } else if (findFunction(lower) != nullptr) {
            fail("函数后需要左括号");
        } else {
            fail(std::string("未知变量或函数：").append(name));
        }
    }

    // Expects the cursor on the opening parenthesis. An empty argument list fails in parsePrimary,
    // which finds no operand before the closing one.
    void parseCall(std::string_view name, const std::string& lower) {
        const FormulaFunction* function = findFunction(lower);
        if (function == nullptr) {
            fail(std::string("未知变量或函数：").append(name));
        }
        ++impl_.position; // past "("
        parseExpression();
        skipBlanks();
        if (function->variadic) {
            std::uint64_t arguments = 1;
            while (peek() == ',') {
                ++impl_.position;
                parseExpression();
                // Emitting after each further argument keeps one running result on the stack:
                // max(a, b, c) becomes a b Max c Max.
                emit(function->opcode);
                ++arguments;
                skipBlanks();
            }
            if (arguments < 2) {
                fail("函数至少需要两个参数");
            }
            expectClosingParenthesis();
            // mean(1, 2, 6) thus emits 1 2 Add 6 Add 3 Divide and gives 3.
            if (function->average) {
                emit(FormulaOp::Constant, static_cast<double>(arguments));
                emit(FormulaOp::Divide);
            }
            return;
        }
        const formula_kernels::OperationFacts& facts = formula_kernels::factsOf(function->opcode);
        if (facts.operands == 1) {
            expectClosingParenthesis();
            emitCall(*function);
            return;
        }
        if (peek() != ',') {
            fail("函数需要两个参数");
        }
        ++impl_.position;
        // Remembers where the second argument's instructions begin, so checkConstantArgument can
        // tell whether it compiled to a single one.
        const std::size_t before = impl_.program.size();
        parseExpression();
        skipBlanks();
        expectClosingParenthesis();
        if (facts.stateful) {
            // A stateful operation's second operand sizes its state: a window
            // length or a cut-off, fixed when the formula is compiled.
            checkConstantArgument(*function, before);
        }
        emitCall(*function);
    }

    void expectClosingParenthesis() {
        if (peek() != ')') {
            fail("参数数量或括号错误");
        }
        ++impl_.position;
    }

    // Judges the emitted code, not the text: "(5)" and "+5" pass as one Constant, while "-5" and
    // "2*5" emit more and are refused. The constant stays in the program as the operation's second
    // operand.
    void checkConstantArgument(const FormulaFunction& function, std::size_t before) {
        if (impl_.program.size() != before + 1 || impl_.program.back().opcode != FormulaOp::Constant) {
            fail("窗口或截止频率必须填写正数常量");
        }
        const double constant = impl_.program.back().value;
        if (function.opcode == FormulaOp::LowPass) {
            // Both ends are excluded: at a sample rate of 1000 a cut-off of 499 passes and 500
            // does not.
            if (!(constant > 0.0 && constant < impl_.sampleRate * 0.5)) {
                fail("截止频率必须大于0且小于采样率的一半");
            }
            return;
        }
        // The range and whole-number tests come before the cast below, so the conversion to an
        // integer is exact.
        if (!(constant >= 1.0 && constant <= kMaxWindow && std::floor(constant) == constant)) {
            fail("窗口样本数必须为1至100000的整数");
        }
        const auto window = static_cast<std::uint64_t>(constant);
        // Adds up over all windowed calls of the formula, so many calls that are each within the
        // limit still cannot claim unbounded memory together.
        impl_.windowTotal += window;
        if (impl_.windowTotal > kMaxWindowTotal) {
            fail("公式累计窗口过大");
        }
        // Set after both arguments are parsed, so nested calls have already used theirs: in
        // avg(avg(x, 3), 5) the 3 is consumed by the inner call before the 5 is stored.
        pendingWindow_ = window;
    }

    void emitCall(const FormulaFunction& function) {
        if (!formula_kernels::factsOf(function.opcode).stateful) {
            emit(function.opcode);
            return;
        }
        WindowState state;
        // A window is at least 1, so 0 means the call has none and its buffer keeps its default.
        if (pendingWindow_ != 0) {
            state.buffer.assign(pendingWindow_, 0.0);
            pendingWindow_ = 0;
        }
        // The index is the place the new state takes in the push below, so it must be read first.
        // Each call gets its own state, even when two calls are written alike.
        const std::uint64_t index = impl_.states.size();
        emit(function.opcode, 0.0, index);
        impl_.states.push_back(std::move(state));
    }

    Formula::Impl& impl_;
    std::string_view text_;
    std::uint64_t pendingWindow_ = 0; // window of the avg or rms call being emitted
};

} // namespace

// Builds into a local Impl and hands it over only after the whole text has parsed; when parsing
// throws, the partial program is freed with it.
Formula::Formula(std::string_view text, FormulaResolver resolver, double sampleRate) {
    // Text made only of blanks gets past this test and fails in parsePrimary as a missing value.
    if (text.empty() || text.size() > kMaxTextBytes || !std::isfinite(sampleRate) || !(sampleRate > 0.0)) {
        throw std::invalid_argument("公式为空、过长或采样率无效");
    }
    auto impl = std::make_unique<Impl>();
    impl->text.assign(text);
    impl->sampleRate = sampleRate;
    impl->resolver = std::move(resolver);
    Parser parser(*impl);
    parser.parseExpression();
    parser.skipBlanks();
    // parseExpression stops quietly at what it cannot continue with, so without this test "1 2" or
    // "2)" would compile as its leading part.
    if (!parser.atEnd()) {
        parser.fail("存在多余符号");
    }
    // Also frees whatever the callable had captured, which would otherwise live as long as the
    // formula.
    impl->resolver = nullptr;
    impl_ = std::move(impl);
}

// Defaulted here rather than in the header, because unique_ptr needs the complete Impl to delete
// it.
Formula::~Formula() = default;
// Leaves the other formula without an Impl; usesY() and program() dereference it, so a moved-from
// formula must be assigned to before they are called.
Formula::Formula(Formula&& other) noexcept = default;
Formula& Formula::operator=(Formula&& other) noexcept = default;

bool Formula::usesY() const {
    return impl_->usesY;
}

// The reference points into the Impl, so it stays valid when the formula is moved but not once the
// Impl's owner is destroyed or assigned over.
const std::vector<FormulaInstruction>& Formula::program() const {
    return impl_->program;
}

} // namespace tovrin
