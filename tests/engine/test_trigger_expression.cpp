// Logic expressions over numbered conditions: tokens, compiled programs,
// every refusal message, nesting far deeper than any call stack, evaluation
// and the translation of the composed messages.
#include "core/language.h"
#include "core/runtime_text.h"
#include "engine/trigger_expression.h"

#include <QtTest>
#include <cstdint>
#include <limits>
#include <string>

using namespace tovrin;

namespace {

// "P<i>" for a pushed condition, "!", "&", "|" for the operators.
QString programText(const std::vector<ExpressionOp>& program) {
    // An index prints as stored, counted from 0, so C1 shows as P0. Operators follow their
    // operands: "c1 and not c2" reads "P0 P1 ! &". An empty program gives an empty string.
    QStringList parts;
    for (const ExpressionOp& op : program) {
        switch (op.opcode) {
        case ExpressionOpcode::PushCondition:
            parts.append(QStringLiteral("P%1").arg(op.conditionIndex));
            break;
        case ExpressionOpcode::Not:
            parts.append(QStringLiteral("!"));
            break;
        case ExpressionOpcode::And:
            parts.append(QStringLiteral("&"));
            break;
        case ExpressionOpcode::Or:
            parts.append(QStringLiteral("|"));
            break;
        }
    }
    return parts.join(QLatin1Char(' '));
}

QString indicesText(const std::vector<std::uint64_t>& indices) {
    QStringList parts;
    for (const std::uint64_t index : indices) {
        parts.append(QString::number(index));
    }
    return parts.join(QLatin1Char(' '));
}

// Builds the deeply nested inputs as text; a count of zero or less returns an empty string.
std::string repeated(const std::string& text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

// Makes one state per character, so the length of the string also sets how many conditions have a
// state. "T" is satisfied and any other character is not: "TF" means C1 holds and C2 does not.
std::vector<ConditionState> statesFrom(const QString& flags) {
    std::vector<ConditionState> states(static_cast<std::size_t>(flags.size()));
    for (qsizetype i = 0; i < flags.size(); ++i) {
        states[static_cast<std::size_t>(i)].satisfied = flags[i] == QLatin1Char('T');
    }
    return states;
}

// The refusal texts are compared in full, so a change of wording in the engine has to be repeated
// here. %1 is the identifier as the user wrote it, %2 the number of conditions.
const QString kOutOfRange = QStringLiteral("条件编号超出范围：%1（当前共 %2 条条件）");
// %2 stands directly after a C, so a count of 3 reads "C1~C3".
const QString kUnknown = QStringLiteral("无法识别的标识符：%1（请使用 C1~C%2 及 && / || / !）");
const QString kIncomplete = QStringLiteral("逻辑表达式语法不完整，缺少条件编号（如 C1）。");
const QString kLeftover = QStringLiteral("逻辑表达式存在多余符号或缺少运算符。");
const QString kMissingParen = QStringLiteral("逻辑表达式缺少右括号。");
// A parser or evaluator that called itself once per level would, at only 100 bytes a frame, need
// about 10 MB of stack here, more than a main thread usually has.
constexpr int kDeep = 100000;

} // namespace

// Qt Test runs each private slot once per row of the slot with the same name plus _data, or once
// when there is no such slot.
class TriggerExpressionTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every row, also a failed one. The language is state of the whole application, and
    // composedMessagesTranslate() leaves it at English.
    void cleanup() { desktop::installLanguage(qApp, QStringLiteral("zh_CN")); }

    // Valid rows have an empty message and give the expected program and condition list. Refused
    // rows leave those two columns empty, because compiles() then checks that the earlier contents
    // survived.
    void compiles_data() {
        QTest::addColumn<QByteArray>("expression");
        QTest::addColumn<quint64>("count");
        QTest::addColumn<QString>("message"); // empty: valid
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("referenced");

        // With this count the highest valid condition is C18446744073709551615, whose index is one
        // less. It shows that numbers are kept in the full 64 bits.
        const quint64 most = std::numeric_limits<std::uint64_t>::max();
        QTest::newRow("words in any case")
            << QByteArray("c1 and not c2") << quint64(2) << QString() << "P0 P1 ! &"
            << "0 1";
        QTest::newRow("single & and |")
            << QByteArray("C1 & C2 | C3") << quint64(3) << QString() << "P0 P1 & P2 |"
            << "0 1 2";
        QTest::newRow("Chinese operators")
            << QByteArray("C1 且 C2 或 非C3") << quint64(3) << QString() << "P0 P1 & P2 ! |"
            << "0 1 2";
        QTest::newRow("full-width parentheses")
            << QByteArray("（C1 与 C2）") << quint64(2) << QString() << "P0 P1 &"
            << "0 1";
        QTest::newRow("grouping and not")
            << QByteArray("(C1 && C2) || (C3 && !C4)") << quint64(4) << QString() << "P0 P1 & P2 P3 ! & |"
            << "0 1 2 3";
        // The && of C2 and C3 comes out before the ||, although it is written later. Grouping from
        // left to right would give "P0 P1 | P2 &".
        QTest::newRow("and binds tighter")
            << QByteArray("C1 || C2 && C3") << quint64(3) << QString() << "P0 P1 P2 & |"
            << "0 1 2";
        // Equal operators group from the left; grouping from the right would give "P0 P1 P2 & &".
        QTest::newRow("left to right")
            << QByteArray("C1 && C2 && C3") << quint64(3) << QString() << "P0 P1 & P2 &"
            << "0 1 2";
        QTest::newRow("not of a group, tilde")
            << QByteArray("~(C1 || C2) AND C3") << quint64(3) << QString() << "P0 P1 | ! P2 &"
            << "0 1 2";
        QTest::newRow("double not") << QByteArray("!!C1") << quint64(1) << QString() << "P0 ! !"
                                    << "0";
        // C01 and C1 are the same condition. The program pushes it twice, but the list of
        // referenced conditions holds it once.
        QTest::newRow("leading zeros, repeats")
            << QByteArray("C01 || c2 || C1") << quint64(2) << QString() << "P0 P1 | P0 |"
            << "0 1";
        QTest::newRow("ASCII white space")
            << QByteArray("\tC1\n&&\rC2\v\f") << quint64(2) << QString() << "P0 P1 &"
            << "0 1";
        QTest::newRow("largest number") << QByteArray("C18446744073709551615") << quint64(most) << QString()
                                        << QStringLiteral("P%1").arg(most - 1) << QString::number(most - 1);

        // The ideographic space counts as white space: it parts the two conditions, and what is
        // refused is the missing operator, not the character.
        QTest::newRow("ideographic space between")
            << QByteArray("C1\u3000C2") << quint64(2) << kLeftover << QString() << QString();
        // Condition numbers start at 1, so C0 has no index and is refused as out of range even
        // though its form is right.
        QTest::newRow("C0") << QByteArray("C0 || C1") << quint64(3) << kOutOfRange.arg("C0", "3") << QString()
                            << QString();
        QTest::newRow("C4 of 3") << QByteArray("C1 || C4") << quint64(3) << kOutOfRange.arg("C4", "3")
                                 << QString() << QString();
        QTest::newRow("lower case quoted as written")
            << QByteArray("c4") << quint64(3) << kOutOfRange.arg("c4", "3") << QString() << QString();
        // This is 2 to the power of 64, one more than the count. The message must quote the digits
        // as written, not a value that wrapped round to 0.
        QTest::newRow("over 64 bits")
            << QByteArray("C18446744073709551616") << quint64(most)
            << kOutOfRange.arg("C18446744073709551616", QString::number(most)) << QString() << QString();
        // Letters directly after the digits belong to the same identifier, so the whole of C1AND
        // is quoted instead of being split into C1 and an operator.
        QTest::newRow("C1AND") << QByteArray("C1AND C2") << quint64(2) << kUnknown.arg("C1AND", "2")
                               << QString() << QString();
        QTest::newRow("C alone") << QByteArray("C") << quint64(2) << kUnknown.arg("C", "2") << QString()
                                 << QString();
        QTest::newRow("X1") << QByteArray("X1") << quint64(2) << kUnknown.arg("X1", "2") << QString()
                            << QString();
        QTest::newRow("two conditions")
            << QByteArray("C1 C2") << quint64(2) << kLeftover << QString() << QString();
        QTest::newRow("operator at the end")
            << QByteArray("C1 &&") << quint64(2) << kIncomplete << QString() << QString();
        QTest::newRow("operator first")
            << QByteArray("&& C1") << quint64(2) << kIncomplete << QString() << QString();
        QTest::newRow("open parenthesis")
            << QByteArray("(C1") << quint64(2) << kMissingParen << QString() << QString();
        // Inside parentheses a second operand is reported as a missing right parenthesis, since
        // that is what has to follow C1. The same pair without parentheses gives the leftover
        // message.
        QTest::newRow("operand inside parentheses")
            << QByteArray("(C1 C2)") << quint64(2) << kMissingParen << QString() << QString();
        QTest::newRow("close parenthesis")
            << QByteArray("C1)") << quint64(2) << kLeftover << QString() << QString();
        QTest::newRow("empty parentheses")
            << QByteArray("()") << quint64(2) << kIncomplete << QString() << QString();
        // Reads as && and then &, so the second operator stands where a condition is needed.
        QTest::newRow("triple ampersand")
            << QByteArray("C1 &&& C2") << quint64(2) << kIncomplete << QString() << QString();
        QTest::newRow("no conditions, empty")
            << QByteArray("") << quint64(0) << "至少需要一条触发条件。" << QString() << QString();
        // A count of zero is reported before the text is looked at; otherwise the # signs would
        // give the invalid character message.
        QTest::newRow("no conditions, text")
            << QByteArray("C1 ##") << quint64(0) << "至少需要一条触发条件。" << QString() << QString();
        QTest::newRow("empty") << QByteArray("") << quint64(1) << "逻辑表达式不能为空。" << QString()
                               << QString();
        QTest::newRow("only white space")
            << QByteArray(" \t\u3000 ") << quint64(1) << "逻辑表达式不能为空。" << QString() << QString();
        QTest::newRow("invalid character")
            << QByteArray("C1 # C2") << quint64(2) << "逻辑表达式包含无效字符。" << QString() << QString();
        QTest::newRow("other non-ASCII")
            << QByteArray("C1 ≥ C2") << quint64(2) << "逻辑表达式包含无效字符。" << QString() << QString();
        // The text ends after two bytes of a three-byte UTF-8 sequence. It must be refused as it
        // stands, without waiting for the third byte.
        QTest::newRow("cut UTF-8 at the end") << QByteArray("C1 \xe4\xb8") << quint64(2)
                                              << "逻辑表达式包含无效字符。" << QString() << QString();

        // Parentheses only steer the order and leave nothing in the program, so 100000 balanced
        // pairs round C1 still compile to a single push.
        const std::string opens = repeated("(", kDeep);
        const std::string nots = repeated("!", kDeep);
        QTest::newRow("deep parentheses") << QByteArray::fromStdString(opens + "C1" + repeated(")", kDeep))
                                          << quint64(1) << QString() << "P0"
                                          << "0";
        QTest::newRow("deep parentheses unclosed") << QByteArray::fromStdString(opens + "C1") << quint64(1)
                                                   << kMissingParen << QString() << QString();
        // With no operand at all the missing condition is reported, not the missing right
        // parenthesis; the row before has C1 and so gets the other message.
        QTest::newRow("deep parentheses alone")
            << QByteArray::fromStdString(opens) << quint64(1) << kIncomplete << QString() << QString();
        QTest::newRow("deep nots alone")
            << QByteArray::fromStdString(nots) << quint64(1) << kIncomplete << QString() << QString();
    }
    // Compiles each row into a result that is already filled. Success must replace the old
    // contents, not add to them, and a refusal must leave them alone. QCOMPARE ends the row at the
    // first difference.
    void compiles() {
        QFETCH(QByteArray, expression);
        QFETCH(quint64, count);
        QFETCH(QString, message);
        QFETCH(QString, program);
        QFETCH(QString, referenced);

        const std::string text = expression.toStdString();
        CompiledTriggerExpression compiled;
        compiled.program = {{ExpressionOpcode::PushCondition, 7}}; // a failure must keep this
        compiled.referencedConditions = {7};
        const TriggerExpressionValidation validation = compileExpression(text, count, compiled);
        QCOMPARE(QString::fromStdString(validation.message), message);
        // A message is present exactly when the expression is refused.
        QCOMPARE(validation.valid, message.isEmpty());
        if (validation.valid) {
            QCOMPARE(programText(compiled.program), program);
            QCOMPARE(indicesText(compiled.referencedConditions), referenced);
        } else {
            QCOMPARE(programText(compiled.program), QStringLiteral("P7"));
            QCOMPARE(indicesText(compiled.referencedConditions), QStringLiteral("7"));
        }
        // The check without a compiled result must reach the same verdict with the same words, or
        // a text could pass one entry point and be refused by the other.
        const TriggerExpressionValidation verdict = validateTriggerExpression(text, count);
        QCOMPARE(verdict.valid, validation.valid);
        QCOMPARE(verdict.message, validation.message);
    }

    // Looks at the tokens alone, before any grammar is applied.
    void tokenizes() {
        const TokenizeResult result = tokenizeTriggerExpression("（C01 与 c2）或 非 C3 | ~x", 3);
        // An unknown identifier is already refused at this stage, and the message carries the
        // condition count passed in.
        QVERIFY(!result.ok);
        QCOMPARE(QString::fromStdString(result.message), kUnknown.arg("x", "3"));

        // The three bars become two Or tokens, "||" and "|", and the "~" has no operand. Both are
        // accepted here because order and operands are the compiler's concern.
        const TokenizeResult tokens = tokenizeTriggerExpression("（C01 与 c2）或 非 C3 ||| ~", 3);
        QVERIFY(tokens.ok);
        QVERIFY(tokens.message.empty());
        const std::vector<TokenKind> kinds = {TokenKind::LeftParen, TokenKind::Condition,  TokenKind::And,
                                              TokenKind::Condition, TokenKind::RightParen, TokenKind::Or,
                                              TokenKind::Not,       TokenKind::Condition,  TokenKind::Or,
                                              TokenKind::Or,        TokenKind::Not,        TokenKind::End};
        // The sizes are compared first so that the loop and the fixed positions below stay inside
        // the token list. The closing End token counts too.
        QCOMPARE(tokens.tokens.size(), kinds.size());
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            QCOMPARE(tokens.tokens[i].kind, kinds[i]);
        }
        // Tokens 1, 3 and 7 are C01, c2 and C3. Their indices count from 0, whatever the case or
        // the leading zeros.
        QCOMPARE(tokens.tokens[1].conditionIndex, 0u);
        QCOMPARE(tokens.tokens[3].conditionIndex, 1u);
        QCOMPARE(tokens.tokens[7].conditionIndex, 2u);
    }

    // These rows judge the result of an expression, not the form of its program.
    void evaluates_data() {
        QTest::addColumn<QByteArray>("expression");
        QTest::addColumn<QString>("satisfied"); // one T or F per condition state
        QTest::addColumn<bool>("expected");

        QTest::newRow("and, both") << QByteArray("C1 && C2") << "TT" << true;
        QTest::newRow("and, one") << QByteArray("C1 && C2") << "TF" << false;
        QTest::newRow("or, one") << QByteArray("C1 || C2") << "FT" << true;
        QTest::newRow("not") << QByteArray("c1 and not c2") << "TF" << true;
        QTest::newRow("double not, true") << QByteArray("!!C1") << "T" << true;
        QTest::newRow("double not, false") << QByteArray("!!C1") << "F" << false;
        // C1 alone makes this true. The next row has the same states, but its parentheses let the
        // false C3 decide, so the pair tells the two groupings apart.
        QTest::newRow("precedence") << QByteArray("C1 || C2 && C3") << "TFF" << true;
        QTest::newRow("grouping") << QByteArray("(C1 || C2) && C3") << "TFF" << false;
        // Only C1 has a state. A condition beyond the end of the states must not be read from
        // memory past them, and here it does not make the result true.
        QTest::newRow("fewer states than conditions") << QByteArray("C1 || C3") << "F" << false;
        // 100000 is even, so the negations cancel out and F stays F; the next row has one more and
        // turns it into T.
        QTest::newRow("deep nots") << QByteArray::fromStdString(repeated("!", kDeep) + "C1") << "F" << false;
        QTest::newRow("deep not of deep not")
            << QByteArray::fromStdString(repeated("!", kDeep + 1) + "C1") << "F" << true;
        // Right-nested: the value stack grows with the nesting.
        const std::string nested = repeated("C1 && (", kDeep) + "C2" + repeated(")", kDeep);
        // All 100000 pushes of C1 and the one of C2 come before the first &, so 100001 values are
        // waiting at once. C1 is true in both rows, which leaves C2 to decide.
        QTest::newRow("deep stack, true") << QByteArray::fromStdString(nested) << "TT" << true;
        QTest::newRow("deep stack, false") << QByteArray::fromStdString(nested) << "TF" << false;
    }
    // The count is fixed at 3 for every row, so an expression may name C3 even when the row gives
    // fewer states.
    void evaluates() {
        QFETCH(QByteArray, expression);
        QFETCH(QString, satisfied);
        QFETCH(bool, expected);

        CompiledTriggerExpression compiled;
        const TriggerExpressionValidation validation =
            compileExpression(expression.toStdString(), 3, compiled);
        // Stops the row with the refusal text when the expression does not compile, so an unusable
        // program is never evaluated.
        QVERIFY2(validation.valid, validation.message.c_str());
        QCOMPARE(evaluateCompiledExpression(compiled, statesFrom(satisfied)), expected);
    }

    // Programs put together by hand, with operators short of values or with values left over at
    // the end.
    void malformedProgramsReadFalse_data() {
        QTest::addColumn<QString>("ops"); // P = push condition 0, ! & | operators
        QTest::newRow("empty") << "";
        QTest::newRow("not without value") << "!";
        QTest::newRow("and with one value") << "P&";
        QTest::newRow("or with one value") << "P|";
        // Both values are true, yet a program has to end with exactly one value, so the result is
        // still false.
        QTest::newRow("two values left") << "PP";
    }
    void malformedProgramsReadFalse() {
        QFETCH(QString, ops);
        CompiledTriggerExpression compiled;
        for (const QChar op : ops) {
            // Each character becomes one operation; anything other than P, ! and & is taken as Or.
            // Operators get index 0 merely to fill the field.
            const ExpressionOpcode opcode = op == QLatin1Char('P')   ? ExpressionOpcode::PushCondition
                                            : op == QLatin1Char('!') ? ExpressionOpcode::Not
                                            : op == QLatin1Char('&') ? ExpressionOpcode::And
                                                                     : ExpressionOpcode::Or;
            compiled.program.push_back({opcode, 0});
        }
        // Condition 0 is satisfied on purpose: a false result then comes from the malformed
        // program and not from the state.
        QVERIFY(!evaluateCompiledExpression(compiled, statesFrom(QStringLiteral("T"))));
    }

    // The composed messages reach the user through the runtime-text
    // translation, which needs their patterns in the catalogue.
    void composedMessagesTranslate_data() {
        // Two rows have values filled into their message and one has fixed text, so both kinds of
        // lookup are covered.
        QTest::addColumn<QByteArray>("expression");
        QTest::addColumn<QString>("english");
        QTest::newRow("out of range")
            << QByteArray("C4") << "Condition number out of range: C4 (currently 3 conditions)";
        QTest::newRow("unknown") << QByteArray("X1")
                                 << "Unrecognised identifier: X1 (use C1~C3 and && / || / !)";
        QTest::newRow("fixed text") << QByteArray("C1 C2")
                                    << "The logic expression has extra symbols or is missing an operator.";
    }
    // The message is made while Chinese is still installed and translated after the switch, so the
    // translation has to recognise the finished text and carry values such as C4 and 3 over into
    // the English sentence.
    void composedMessagesTranslate() {
        QFETCH(QByteArray, expression);
        QFETCH(QString, english);
        const std::string message = validateTriggerExpression(expression.toStdString(), 3).message;
        desktop::installLanguage(qApp, QStringLiteral("en"));
        QCOMPARE(desktop::translateRuntimeText(QString::fromStdString(message)), english);
    }
};

// Supplies main() with a QCoreApplication, so qApp exists for installLanguage() and the tests run
// without a display.
QTEST_GUILESS_MAIN(TriggerExpressionTest)
#include "test_trigger_expression.moc"
