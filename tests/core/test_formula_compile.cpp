// Compiling formula text: grammar, precedence, limits and the user's messages
// with their byte positions.
#include "core/formula.h"
#include "formula_fixture.h"

#include <QtTest>

#include <limits>
#include <string>

using namespace tovrin;
using formula_fixture::compileError;
using formula_fixture::listing;
using formula_fixture::NameResolver;

namespace {

// Positions are byte offsets counted from 1, so an error at the end of the text is reported one
// past its length: "1+" has two bytes and fails at 3. The whole string is compared, so the wording
// and the position both have to match exactly.
QString at(const char* message, int position) {
    return QStringLiteral("%1（位置 %2）").arg(QString::fromUtf8(message)).arg(position);
}

// A count of zero or less gives an empty string.
std::string repeat(std::string_view piece, int count) {
    std::string result;
    for (int i = 0; i < count; ++i) {
        result += piece;
    }
    return result;
}

// nested(2) gives "((1))", so the text takes 2n + 1 bytes for n levels.
std::string nested(int parentheses) {
    return repeat("(", parentheses) + "1" + repeat(")", parentheses);
}

// n ones compile to n constants and n - 1 additions, which makes 2n - 1 instructions: 256 ones
// give 511 and 257 give 513. The text has that same number of bytes. A count below 1 still gives
// "1".
std::string ones(int count) {
    std::string result = "1";
    for (int i = 1; i < count; ++i) {
        result += "+1";
    }
    return result;
}

// The order of the names fixes the channel numbers in the listings: "a" is ch0 and "电压1", the
// fourth name, is ch3. Reordering or inserting names changes the expected programs. The
// NameResolver is a temporary that ends with the return statement, so the returned resolver has to
// work without it.
FormulaResolver knownChannels() {
    return NameResolver{{"a", "b", "c", "电压1", "y"}}.resolver();
}

} // namespace

// Qt Test runs the private slots as test functions. A slot ending in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row. QFETCH looks
// columns up by name and type, so both have to agree with addColumn.
class FormulaCompileTest : public QObject {
    Q_OBJECT

private slots:
    // The expected programs are in postfix order: operands come first, then the instruction that
    // consumes them. Precedence and grouping therefore show up as the order of the words, without
    // evaluating anything.
    void programs_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("withResolver");
        QTest::addColumn<QString>("program");
        QTest::newRow("sign binds looser than power") << QByteArray("-2^2") << false << "2 2 Power Negate";
        // Grouping to the right puts both powers at the end and means 2^9 = 512. Grouping to the
        // left would list "2 3 Power 2 Power", which is 64.
        QTest::newRow("power is right-associative") << QByteArray("2^3^2") << false << "2 3 2 Power Power";
        QTest::newRow("minus is left-associative") << QByteArray("1-2-3") << false << "1 2 Subtract 3 Subtract";
        // The sign belongs to the exponent here, so Negate comes before Power, the reverse of
        // "-2^2" above.
        QTest::newRow("signed exponent") << QByteArray("2^-1") << false << "2 1 Negate Power";
        QTest::newRow("unary plus emits nothing") << QByteArray("+ +x") << false << "InputX";
        QTest::newRow("product before sum") << QByteArray("1+2*3/4") << false << "1 2 3 Multiply 4 Divide Add";
        QTest::newRow("parentheses") << QByteArray("(1+2)*3") << false << "1 2 Add 3 Multiply";
        QTest::newRow("blanks of every kind") << QByteArray("\t1\n+\v2\f*\r3 ") << false << "1 2 3 Multiply Add";
        // The folding call has no instruction of its own: three arguments become two Adds, and the
        // argument count 3 is emitted as a constant for the division.
        QTest::newRow("mean folds then divides") << QByteArray("mean(a, b, c)") << true
                                                 << "ch0 ch1 Add ch2 Add 3 Divide";
        QTest::newRow("min and max fold") << QByteArray("max(min(1,2,3),4)") << false << "1 2 Min 3 Min 4 Max";
        QTest::newRow("sum folds with Add") << QByteArray("sum(1,2)") << false << "1 2 Add";
        QTest::newRow("names without case") << QByteArray("SIN(PI/2)") << false
                                            << "3.1415926535897931 2 Divide Sin";
        QTest::newRow("E is the constant e") << QByteArray("E") << false << "2.7182818284590451";
        QTest::newRow("T and time are the time") << QByteArray("T+time") << false << "Time Time Add";
        QTest::newRow("log is ln") << QByteArray("log(x)+ln(x)") << false << "InputX Ln InputX Ln Add";
        // The listing prints doubles with enough digits to tell neighbours apart, which is why
        // 2E-1 appears as 0.20000000000000001 while 0.5 and 150 stay short.
        QTest::newRow("numbers with a bare point") << QByteArray("5. + .5 + 1.5e2 + 2E-1") << false
                                                   << "5 0.5 Add 150 Add 0.20000000000000001 Add";
        QTest::newRow("bracketed x") << QByteArray("[ x ]*[Y]") << false << "InputX InputY Multiply";
        QTest::newRow("Chinese channel name") << QByteArray("电压1*2") << true << "ch3 2 Multiply";
        QTest::newRow("bracketed channel") << QByteArray("[ 电压1 ] + [b]") << true << "ch3 ch1 Add";
        // The window stays in the program as a constant in front of its call, so a windowed call
        // on x costs three instructions. The number after # is the state slot, and two calls never
        // share one here.
        QTest::newRow("window constants stay before the call")
            << QByteArray("avg(x, 5.0) + rms(x, 3)") << false << "InputX 5 MovingAverage#0 InputX 3 MovingRms#1 Add";
        // Slots are numbered as the calls are emitted, and an argument is emitted before the call
        // around it. Integral therefore gets 0 and the diff enclosing it gets 1. The last row item
        // also shows that derivative and diff give the same instruction, and that pi is accepted
        // as a cutoff constant.
        QTest::newRow("states in call order")
            << QByteArray("diff(integral(x)) + derivative(lowpass(x, pi))") << false
            << "InputX Integral#0 Derivative#1 InputX 3.1415926535897931 LowPass#2 Derivative#3 Add";
        QTest::newRow("functions") << QByteArray("pow(sqr(abs(x)), floor(ceil(round(2))))") << false
                                   << "InputX Abs Square 2 Round Ceil Floor Power";
    }
    void programs() {
        QFETCH(QByteArray, text);
        QFETCH(bool, withResolver);
        QFETCH(QString, program);
        // The rate of 1000 matters to the lowpass row, whose cutoff has to stay below 500.
        const Formula formula(text.toStdString(), withResolver ? knownChannels() : FormulaResolver{}, 1000.0);
        QCOMPARE(listing(formula), program);
    }

    // The position is where the parser stands when it gives up, which is not necessarily where the
    // offending text begins. Changing when blanks are skipped or when a check runs moves these
    // numbers even if the same texts are rejected.
    void failures_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("withResolver");
        QTest::addColumn<double>("rate");
        QTest::addColumn<QString>("message");
        const double rate = 1000.0;
        QTest::newRow("operand missing at the end") << QByteArray("1+") << false << rate << at("缺少数值或输入变量", 3);
        QTest::newRow("only blanks") << QByteArray("  ") << false << rate << at("缺少数值或输入变量", 3);
        QTest::newRow("trailing text") << QByteArray("1 2") << false << rate << at("存在多余符号", 3);
        QTest::newRow("number followed by letters") << QByteArray("2x") << false << rate << at("存在多余符号", 2);
        // The blank after 1 is skipped before the parenthesis is looked for, so the error is at 4
        // and not at 3.
        QTest::newRow("closing parenthesis missing") << QByteArray("(1 ") << false << rate << at("缺少右括号", 4);
        QTest::newRow("nested bracket") << QByteArray("[a[b]]") << false << rate << at("通道引用中不能嵌套中括号", 3);
        QTest::newRow("closing bracket missing") << QByteArray("[abc") << false << rate
                                                 << at("通道引用缺少右中括号 ]", 5);
        QTest::newRow("empty reference") << QByteArray("[]") << false << rate << at("通道引用为空", 3);
        QTest::newRow("blank reference") << QByteArray("[ \t]") << true << rate << at("通道引用为空", 5);
        QTest::newRow("bracket without resolver") << QByteArray("[z]") << false << rate << at("未知通道：[z]", 4);
        // The name is reported without the blanks inside the brackets, and the position follows
        // the closing bracket: the text is nine bytes long, so 10.
        QTest::newRow("bracket the resolver misses") << QByteArray("1+[ Foo ]") << true << rate
                                                     << at("未知通道：[Foo]", 10);
        QTest::newRow("lone point") << QByteArray(".") << false << rate << at("无效数值", 2);
        QTest::newRow("overflowing number") << QByteArray("1e999") << false << rate << at("无效数值", 6);
        QTest::newRow("exponent without digits") << QByteArray("1e") << false << rate << at("科学计数法缺少指数", 3);
        QTest::newRow("signed exponent without digits") << QByteArray("2.5E-") << false << rate
                                                        << at("科学计数法缺少指数", 6);
        QTest::newRow("symbol starts nothing") << QByteArray("#") << false << rate << at("不支持的符号", 1);
        QTest::newRow("full-width symbol as operand") << QByteArray("1+×") << false << rate << at("不支持的符号", 3);
        QTest::newRow("closing parenthesis first") << QByteArray(")") << false << rate << at("不支持的符号", 1);
        QTest::newRow("unknown name") << QByteArray("foo") << false << rate << at("未知变量或函数：foo", 4);
        // With a resolver a bare name could have been a channel, so the message speaks of channels
        // instead of variables.
        QTest::newRow("unknown name, resolver") << QByteArray("Foo ") << true << rate << at("未知通道或函数：Foo", 5);
        // The parenthesis after the name rules out a channel, so the message is the one used
        // without a resolver.
        QTest::newRow("unknown function") << QByteArray("Foo(1)") << true << rate << at("未知变量或函数：Foo", 4);
        QTest::newRow("function without call") << QByteArray("sin x") << false << rate << at("函数后需要左括号", 5);
        QTest::newRow("function without call, resolver") << QByteArray("SIN") << true << rate
                                                         << at("函数后需要左括号", 4);
        QTest::newRow("variadic with one argument") << QByteArray("min(x)") << false << rate
                                                    << at("函数至少需要两个参数", 6);
        QTest::newRow("variadic unclosed") << QByteArray("max(x, 1") << false << rate << at("参数数量或括号错误", 9);
        // A wrong argument count is noticed at the byte where the closing parenthesis was
        // expected, here the comma at 6.
        QTest::newRow("one argument too many") << QByteArray("sin(x, 1)") << false << rate
                                               << at("参数数量或括号错误", 6);
        QTest::newRow("second argument missing") << QByteArray("pow(x)") << false << rate
                                                 << at("函数需要两个参数", 6);
        QTest::newRow("two arguments unclosed") << QByteArray("pow(x, 2") << false << rate
                                                << at("参数数量或括号错误", 9);
        // Window and cutoff checks run after the closing parenthesis has been read, so the
        // position is one past the call: ten bytes give 11. A sign makes -5 an expression, not a
        // plain constant, hence this message and not the one about the range.
        QTest::newRow("negative window") << QByteArray("avg(x, -5)") << false << rate
                                         << at("窗口或截止频率必须填写正数常量", 11);
        QTest::newRow("computed window") << QByteArray("avg(x, 2*5)") << false << rate
                                         << at("窗口或截止频率必须填写正数常量", 12);
        QTest::newRow("channel as window") << QByteArray("rms(a, b)") << true << rate
                                           << at("窗口或截止频率必须填写正数常量", 10);
        QTest::newRow("window above limit") << QByteArray("avg(x, 100001)") << false << rate
                                            << at("窗口样本数必须为1至100000的整数", 15);
        QTest::newRow("fractional window") << QByteArray("avg(x, 2.5)") << false << rate
                                           << at("窗口样本数必须为1至100000的整数", 12);
        QTest::newRow("zero window") << QByteArray("rms(x, 0)") << false << rate
                                     << at("窗口样本数必须为1至100000的整数", 10);
        // The window sizes of a formula are added up. The first two calls reach 200000, which is
        // still accepted, and the single extra sample of the third goes over it.
        QTest::newRow("windows above the total") << QByteArray("avg(x,100000)+rms(x,100000)+avg(x,1)") << false << rate
                                                 << at("公式累计窗口过大", 37);
        QTest::newRow("cutoff at half the rate") << QByteArray("lowpass(x, 500)") << false << rate
                                                 << at("截止频率必须大于0且小于采样率的一半", 16);
        // Zero is a plain constant, so it passes the constant check and fails on the range, unlike
        // -1 in the next row.
        QTest::newRow("zero cutoff") << QByteArray("lowpass(x, 0)") << false << rate
                                     << at("截止频率必须大于0且小于采样率的一半", 14);
        QTest::newRow("negative cutoff") << QByteArray("lowpass(x, -1)") << false << rate
                                         << at("窗口或截止频率必须填写正数常量", 15);
        // Positions count bytes, not characters: each of the two Chinese characters takes three
        // bytes in UTF-8 and the digit one, so the name covers bytes 1 to 7 and the sign starts at
        // 8.
        QTest::newRow("times sign ends a Chinese name") << QByteArray("电压1×2") << true << rate
                                                        << at("存在多余符号", 8);
        QTest::newRow("middle dot ends a name") << QByteArray("电压1·a") << true << rate << at("存在多余符号", 8);
        QTest::newRow("full-width parenthesis ends a name") << QByteArray("电压1（") << true << rate
                                                           << at("存在多余符号", 8);
        // Fifteen levels are accepted; the sixteenth fails at the operand after it, byte 17.
        QTest::newRow("nesting one over") << QByteArray::fromStdString(nested(16)) << false << rate
                                          << at("公式嵌套过深", 17);
        // Thirty signs are accepted, twice the number of parentheses, so a sign uses up half as
        // much of the depth limit as a parenthesis does.
        QTest::newRow("signs one over") << QByteArray::fromStdString(repeat("-", 31) + "1") << false << rate
                                        << at("公式嵌套过深", 32);
        // A call costs as much depth as a parenthesis: sixteen times "sin(" is 64 bytes, so the
        // error is at 65.
        QTest::newRow("deep calls") << QByteArray::fromStdString(repeat("sin(", 40) + "1" + repeat(")", 40)) << false
                                    << rate << at("公式嵌套过深", 65);
        // This text has the greatest accepted length, 2048 bytes, yet it stops at the same byte as
        // 31 signs. The depth has to be checked on the way down; a check afterwards would let the
        // recursion follow the text.
        QTest::newRow("long signs never recurse deep")
            << QByteArray::fromStdString(repeat("-", 2047) + "1") << false << rate << at("公式嵌套过深", 32);
        // The error comes after the last 1 has been read, one past the 513 bytes of text.
        QTest::newRow("instruction 513") << QByteArray::fromStdString(ones(257)) << false << rate << at("公式过长", 514);
        // The checks on length and rate are made for the formula as a whole, so from here on the
        // message carries no position and at() is not used.
        QTest::newRow("empty text") << QByteArray("") << false << rate << "公式为空、过长或采样率无效";
        QTest::newRow("text of 2049 bytes") << QByteArray::fromStdString("1" + repeat(" ", 2048)) << false << rate
                                            << "公式为空、过长或采样率无效";
        // The rates are written as 0.0 and -1.0 because Qt Test stores a value under its own type,
        // and an int would not match the double column.
        QTest::newRow("zero rate") << QByteArray("x") << false << 0.0 << "公式为空、过长或采样率无效";
        QTest::newRow("negative rate") << QByteArray("x") << false << -1.0 << "公式为空、过长或采样率无效";
        QTest::newRow("infinite rate") << QByteArray("x") << false << std::numeric_limits<double>::infinity()
                                       << "公式为空、过长或采样率无效";
        QTest::newRow("NaN rate") << QByteArray("x") << false << std::numeric_limits<double>::quiet_NaN()
                                  << "公式为空、过长或采样率无效";
    }
    void failures() {
        QFETCH(QByteArray, text);
        QFETCH(bool, withResolver);
        QFETCH(double, rate);
        QFETCH(QString, message);
        QCOMPARE(compileError(text.toStdString(), withResolver ? knownChannels() : FormulaResolver{}, rate), message);
    }

    // These rows are the accepted side of the limits in failures_data. When a limit changes, the
    // two tables have to move together.
    void limitsAreInclusive_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("instructions");
        QTest::newRow("fifteen nested parentheses") << QByteArray::fromStdString(nested(15)) << 1;
        QTest::newRow("thirty signs") << QByteArray::fromStdString(repeat("-", 30) + "1") << 31;
        QTest::newRow("256 ones give 511 instructions") << QByteArray::fromStdString(ones(256)) << 511;
        QTest::newRow("largest window") << QByteArray("avg(x, 100000)") << 3;
        // Two calls of three instructions and one Add make 7.
        QTest::newRow("largest window total") << QByteArray("avg(x,100000)+rms(x,100000)") << 7;
        QTest::newRow("cutoff just below half the rate") << QByteArray("lowpass(x, 499.9)") << 3;
        QTest::newRow("text of 2048 bytes") << QByteArray::fromStdString("1" + repeat(" ", 2047)) << 1;
        // The text stays below 2048 bytes but its number has some 1500 digits, so a number must
        // not be cut to a short fixed buffer before it is converted.
        QTest::newRow("long but finite number") << QByteArray::fromStdString("1." + repeat("7", 1500) + "e-300") << 1;
    }
    void limitsAreInclusive() {
        QFETCH(QByteArray, text);
        QFETCH(int, instructions);
        const Formula formula(text.toStdString(), {}, 1000.0);
        QCOMPARE(int(formula.program().size()), instructions);
    }

    // Text that is not UTF-8 is still just bytes of a name: it fails with the
    // name's message and never reads past the text.
    void arbitraryBytesFailCleanly_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("invalid UTF-8 name") << QByteArray("\xff\xfe") << "未知变量或函数：";
        QTest::newRow("truncated middle dot") << QByteArray("x+\xc2") << "未知变量或函数：";
        QTest::newRow("truncated times sign after name") << QByteArray("a\xc3") << "未知变量或函数：";
        // The length is given because the constructor would otherwise stop at the NUL and leave
        // just "1+".
        QTest::newRow("NUL byte") << QByteArray("1+\0", 3) << "不支持的符号";
        QTest::newRow("underflowing number") << QByteArray("1e-400+") << "";
    }
    void arbitraryBytesFailCleanly() {
        QFETCH(QByteArray, text);
        QFETCH(QString, prefix);
        // The view is built from pointer and length, so a NUL inside the text does not end it.
        const QString message = compileError(std::string_view(text.constData(), std::size_t(text.size())));
        QVERIFY2(message.startsWith(prefix) && message.contains("（位置 "), qPrintable(message));
    }

    void resolverIsAskedOnlyForReferences() {
        // "T" is offered as a channel on purpose: a bare t must still mean the time, and the
        // brackets are what reach the channel.
        NameResolver names{{"a", "b", "c", "T"}};
        const Formula formula("a + [ b ] + t + time + PI + e + sin(c) + [T]", names.resolver(), 1000.0);
        // References are asked for in text order, and a bracketed one is passed with its brackets
        // but without the blanks around the name. The built-in names t, time, PI, e and sin do not
        // appear.
        QCOMPARE(*names.asked, QStringList({"a", "[b]", "c", "[T]"}));
        QCOMPARE(listing(formula), "ch0 ch1 Add Time Add Time Add 3.1415926535897931 Add 2.7182818284590451 Add "
                                   "ch2 Sin Add ch3 Add");
        // The resolver is dropped once the formula is built.
        QCOMPARE(names.asked.use_count(), 1L);
    }

    // A bare y is the built-in input even when the resolver knows a channel called y. In brackets
    // the resolver's channel wins, and usesY() stays false because the value is then read by
    // channel number.
    void readsY_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("withResolver");
        QTest::addColumn<bool>("usesY");
        QTest::newRow("bare y") << QByteArray("x*y") << false << true;
        QTest::newRow("bracketed Y") << QByteArray("[ Y ]") << false << true;
        QTest::newRow("x only") << QByteArray("x+1") << false << false;
        QTest::newRow("resolved bare Y") << QByteArray("Y") << true << true;
        QTest::newRow("resolved bracketed y") << QByteArray("[y]") << true << false;
    }
    void readsY() {
        QFETCH(QByteArray, text);
        QFETCH(bool, withResolver);
        QFETCH(bool, usesY);
        const Formula formula(text.toStdString(), withResolver ? knownChannels() : FormulaResolver{}, 1000.0);
        QCOMPARE(formula.usesY(), usesY);
    }

    void resolverErrorsPassThrough() {
        // The return type has to be written out: the body has no return statement, so it would be
        // deduced as void and the lambda would not fit FormulaResolver.
        const FormulaResolver ambiguous = [](std::string_view, bool) -> std::optional<std::uint64_t> {
            throw std::invalid_argument("ambiguous");
        };
        // The text arrives without a position, which shows that the parser does not replace or
        // extend an exception from the resolver.
        QCOMPARE(compileError("a", ambiguous), QString("ambiguous"));
    }

    void movesKeepTheProgram() {
        Formula first("x+1", {}, 1000.0);
        Formula second(std::move(first));
        QCOMPARE(listing(second), "InputX 1 Add");
        // The target starts out reading y, so the assignment must replace that flag along with the
        // program.
        Formula third("y", {}, 1000.0);
        third = std::move(second);
        QCOMPARE(listing(third), "InputX 1 Add");
        QVERIFY(!third.usesY());
    }
};

QTEST_GUILESS_MAIN(FormulaCompileTest)
#include "test_formula_compile.moc"
