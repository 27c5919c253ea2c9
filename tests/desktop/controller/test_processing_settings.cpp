// The stored filter and calculated-channel definitions: what a stored value
// reads as (it comes from disk and may be anything), the round trip, and the
// keys under which each physical channel set keeps its value.
#include "core/channel_descriptor.h"
#include "core/math_channel_definition.h"
#include "desktop/controller/low_pass_validation.h"
#include "desktop/controller/processing_settings.h"
#include "desktop/controller/settings_keys.h"
#include "tests/support/exception_text.h"
#include "private_storage.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <cmath>
#include <limits>
#include <vector>

using namespace tovrin;
using namespace tovrin::desktop;
using testsupport::messageOf;

namespace {

// Takes filter and formula definitions from memory to stored JSON bytes and back, and checks under
// which settings key those bytes are kept for a set of channel ids. The parsing cases hand bytes
// straight to parseStoredProcessing; the key cases go through storeProcessing and
// readStoredProcessing, or write with setValue to plant values a save would not produce. Settings
// are shared state, so init clears them before each case. The last pair of slots covers
// validateLowPass, which turns a stored divisor and cutoff into the effective cutoff for a sample
// rate or refuses them.
MathChannelDefinition filterOf(const std::string& input, LowPassSettings settings) {
    MathChannelDefinition filter;
    filter.id = filter.name = "math/lowpass/" + input;
    filter.inputX = input;
    filter.expression = "x";
    filter.lowPass = settings;
    return filter;
}

// Fills each member that sameDefinition compares except lowPass, so a member lost on the way
// through storage shows up as a difference. The name is not ASCII, which also puts the text
// encoding to the test.
MathChannelDefinition formula(const std::string& id, const std::string& x) {
    MathChannelDefinition definition;
    definition.id = id;
    definition.name = "合力";
    definition.inputX = x;
    definition.inputY = "ch2";
    definition.expression = "x + y + z";
    definition.unit = "N";
    definition.enabled = true;
    definition.inputs = {{"z", "ch3"}};
    return definition;
}

// Compares member by member, with doubles compared exactly. The lowPass values are dereferenced
// only after both sides are known to agree on having one and a's is set, so an empty optional is
// not read.
bool sameDefinition(const MathChannelDefinition& a, const MathChannelDefinition& b) {
    const auto sameLowPass = a.lowPass.has_value() == b.lowPass.has_value() &&
                             (!a.lowPass || (a.lowPass->divisor == b.lowPass->divisor &&
                                             a.lowPass->cutoffHz == b.lowPass->cutoffHz));
    // The form of std::equal with both end iterators returns false for lists of different length
    // instead of reading past the shorter one. Order counts: the same inputs in another order are
    // a difference.
    const auto sameInputs = std::equal(a.inputs.begin(), a.inputs.end(), b.inputs.begin(), b.inputs.end(),
                                       [](const MathChannelInput& x, const MathChannelInput& y) {
                                           return x.symbol == y.symbol && x.channelId == y.channelId;
                                       });
    return a.id == b.id && a.name == b.name && a.inputX == b.inputX && a.inputY == b.inputY &&
           a.expression == b.expression && a.unit == b.unit && a.enabled == b.enabled && sameLowPass &&
           sameInputs;
}

// Keeps the ids in the order given and leaves the other members at their defaults. The key tests
// depend on that order, since they compare what {b, a} and {a, b} find.
std::vector<ChannelDescriptor> channelsWithIds(std::initializer_list<const char*> ids) {
    std::vector<ChannelDescriptor> channels;
    for (const char* id : ids) {
        channels.emplace_back().id = id;
    }
    return channels;
}

// Gives entries math/c0, math/c1 and so on, so no id repeats and only the count can be at fault.
// No entry holds an array, so the text has a single closing bracket; a row below relies on that
// when it appends an element.
QByteArray arrayOfEntries(int count) {
    QJsonArray array;
    for (int i = 0; i < count; ++i) {
        array.append(QJsonObject{{"id", QStringLiteral("math/c%1").arg(i)}});
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

} // namespace

// storage_ is a member, so it exists before the first slot runs and lives as long as the test
// object.
class ProcessingSettingsTest : public QObject {
    Q_OBJECT

    testsupport::PrivateStorage storage_;

private slots:
    // QtTest runs no test function after initTestCase fails, so no case writes settings when the
    // storage is not valid.
    void initTestCase() { QVERIFY(storage_.isValid()); }
    // QtTest calls this before each test function and each data row. The cases reuse the same few
    // channel ids, so a value left by one would be found by the next.
    void init() { testsupport::PrivateStorage::clearSettings(); }

    void storedValuesThatAreRefusedWhole_data() {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("message");
        QTest::newRow("not JSON") << QByteArray("[{") << "运算配置格式无效";
        QTest::newRow("an object") << QByteArray(R"({"id":"math/a"})") << "运算配置格式无效";
        // One bad element refuses the whole value; the valid entry before it is not kept.
        QTest::newRow("an element that is no object") << QByteArray(R"([{"id":"math/a"},7])")
                                                      << "运算配置格式无效";
        QTest::newRow("33 entries") << arrayOfEntries(33) << "滤波与运算配置超过32条";
        // 32 entries and a null make 33 elements, one of them of the wrong type. The expected
        // message is the one about the count, so the count has to be checked before the elements
        // are.
        QTest::newRow("33 entries, one of them no object")
            << QByteArray(arrayOfEntries(32)).replace("]", ",null]") << "滤波与运算配置超过32条";
    }
    void storedValuesThatAreRefusedWhole() {
        QFETCH(QByteArray, stored);
        QFETCH(QString, message);
        QCOMPARE(messageOf<std::invalid_argument>([&] { parseStoredProcessing(stored); }), message);
    }

    void thirtyTwoEntriesAndAnEmptyArrayAreRead() {
        // 32 is the largest count accepted, next to the 33 refused above. An empty array is a
        // valid value with no definitions, not a refusal.
        QCOMPARE(parseStoredProcessing(arrayOfEntries(32)).size(), std::size_t(32));
        QVERIFY(parseStoredProcessing("[]").empty());
    }

    void missingMembersTakeTheirDefaults() {
        // The second entry has a lowPass object with nothing in it. That still makes it a filter,
        // so the optional must hold a value even though both numbers are absent.
        const auto definitions = parseStoredProcessing(R"([{}, {"lowPass": {}}])");
        QCOMPARE(definitions.size(), std::size_t(2));
        // The values are positional: six empty texts, enabled false, then no filter and no inputs.
        // A member added among them would shift the rest.
        QVERIFY(sameDefinition(definitions[0], MathChannelDefinition{"", "", "", "", "", "", false, {}, {}}));
        // A filter without its numbers gets values the filter check refuses.
        QVERIFY(definitions[1].lowPass.has_value());
        QCOMPARE(definitions[1].lowPass->divisor, 0u);
        // A missing cutoff may not read as 0.0, because validateLowPass takes 0.0 as a request for
        // the default cutoff and would accept it with a valid divisor.
        QCOMPARE(definitions[1].lowPass->cutoffHz, -1.0);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, validateLowPass(*definitions[1].lowPass, 1000.0));
    }

    void lowPassDivisorsOutsideTheWholeRangeReadAsZero_data() {
        QTest::addColumn<QByteArray>("divisor");
        QTest::addColumn<uint>("expected");
        QTest::newRow("four") << QByteArray("4") << 4u;
        // Cutting 2.5 down to 2 would yield a divisor that validateLowPass accepts, so a fraction
        // has to become 0 instead.
        QTest::newRow("fraction") << QByteArray("2.5") << 0u;
        QTest::newRow("negative") << QByteArray("-4") << 0u;
        // 4294967300 is 2^32 + 4. Narrowed to 32 bits without a range check it would become 4, a
        // valid divisor.
        QTest::newRow("above 32 bits") << QByteArray("4294967300") << 0u;
        QTest::newRow("text") << QByteArray(R"("4")") << 0u;
    }
    void lowPassDivisorsOutsideTheWholeRangeReadAsZero() {
        QFETCH(QByteArray, divisor);
        QFETCH(uint, expected);
        // The row's bytes are pasted in as a bare JSON token, which is why the text row carries
        // its own quotes. The cutoff of 10 is the same in each row, so only the divisor varies.
        const auto definitions =
            parseStoredProcessing(R"([{"lowPass": {"cutoffHz": 10, "divisor": )" + divisor + "}}]");
        QCOMPARE(definitions.at(0).lowPass->divisor, expected);
    }

    // Of the five inputs of math/a only the last survives: the others have an empty symbol, an
    // empty channel, no channel, or are plain text. Unlike a bad element of the outer array, a bad
    // input does not refuse the value. Inputs given as an object instead of an array read as none.
    void inputsWithoutSymbolOrChannelAreSkipped() {
        const auto definitions = parseStoredProcessing(R"([{"id": "math/a", "expression": "x + z", "inputs": [
            {"symbol": "", "channelId": "ch3"},
            {"symbol": "z", "channelId": ""},
            {"symbol": "w"},
            "z=ch3",
            {"symbol": "z", "channelId": "ch3"}
        ]}, {"id": "math/b", "inputs": {"symbol": "z", "channelId": "ch3"}}])");
        QCOMPARE(definitions.size(), std::size_t(2));
        QCOMPARE(definitions[0].inputs.size(), std::size_t(1));
        QCOMPARE(definitions[0].inputs[0].symbol, std::string("z"));
        QCOMPARE(definitions[0].inputs[0].channelId, std::string("ch3"));
        QVERIFY(definitions[1].inputs.empty());
    }

    void definitionsSurviveTheStoredForm() {
        // Two filters, a formula with an extra input, and a disabled definition with neither
        // filter nor inputs. The positions matter below, where elements 0, 2 and 3 are checked for
        // their optional members.
        const std::vector<MathChannelDefinition> definitions{
            filterOf("ch1", {4, 0.0}), filterOf("通道2", {1, 12.5}), formula("math/sum", "ch1"),
            MathChannelDefinition{"math/off", "关", "ch1", "", "x*2", "", false, {}, {}}};
        const QByteArray stored = storedProcessingValue(definitions);
        QVERIFY(!stored.contains('\n')); // compact
        const auto read = parseStoredProcessing(stored);
        QCOMPARE(read.size(), definitions.size());
        for (std::size_t i = 0; i < read.size(); ++i) {
            QVERIFY2(sameDefinition(read[i], definitions[i]), definitions[i].id.c_str());
        }
        // "lowPass" and "inputs" appear only where they carry something.
        const QJsonArray array = mathDefinitionsJson(definitions);
        QVERIFY(array[0].toObject().contains("lowPass") && !array[0].toObject().contains("inputs"));
        QVERIFY(!array[2].toObject().contains("lowPass") && array[2].toObject().contains("inputs"));
        QVERIFY(!array[3].toObject().contains("lowPass") && !array[3].toObject().contains("inputs"));
    }

    // Saved for {b, a} and found for {a, b}, so the key depends on which ids are in the set and
    // not on their order. The subset {a} is another set and finds nothing.
    void theSameChannelSetFindsItsValueInAnyOrder() {
        QSettings settings = applicationSettings();
        const auto definitions = std::vector{formula("math/sum", "a")};
        storeProcessing(settings, channelsWithIds({"b", "a"}), definitions);
        const QByteArray read = readStoredProcessing(settings, channelsWithIds({"a", "b"}));
        QCOMPARE(read, storedProcessingValue(definitions));
        QVERIFY(readStoredProcessing(settings, channelsWithIds({"a"})).isEmpty());
    }

    void theEarlierKeyIsReadAndRemovedOnTheNextSave() {
        QSettings settings = applicationSettings();
        // The ids are out of sorted order so that the earlier key and the current one differ; the
        // final two checks need two separate keys.
        const auto permuted = channelsWithIds({"b", "a"});
        const QString legacyKey = legacyMathChannelsSettingsKey(permuted);
        const QByteArray old = storedProcessingValue(std::vector{formula("math/old", "a")});
        // Written directly, since storeProcessing leaves nothing under the earlier key.
        settings.setValue(legacyKey, old);
        QCOMPARE(readStoredProcessing(settings, permuted), old);

        // The current key wins once it holds something.
        const QByteArray current = storedProcessingValue(std::vector{formula("math/new", "a")});
        settings.setValue(mathChannelsSettingsKey(permuted), current);
        // Both keys hold a value at this point, so this settles precedence: math/new is returned
        // although math/old is still there.
        QCOMPARE(readStoredProcessing(settings, permuted), current);

        storeProcessing(settings, permuted, std::vector{formula("math/new", "b")});
        QVERIFY(!settings.contains(legacyKey));
        QVERIFY(settings.contains(mathChannelsSettingsKey(permuted)));
    }

    // Where the earlier key and the current key are the same text, removing the earlier one after
    // the write would delete the value just saved. Saving no definitions stores "[]", which is not
    // empty and so can be told from a set that was never saved.
    void savingInSortedOrderKeepsTheOneKey() {
        QSettings settings = applicationSettings();
        const auto sorted = channelsWithIds({"a", "b"});
        storeProcessing(settings, sorted, std::vector<MathChannelDefinition>{});
        QCOMPARE(settings.value(mathChannelsSettingsKey(sorted)).toByteArray(), QByteArray("[]"));
    }

    // The other channel set starts with four entries and must end with two, in their old order:
    // the filter and math/kept. The current set keeps its bytes although it holds math/gone,
    // because its key is the one passed in to be left alone.
    void deletedFormulaChannelsLeaveEveryOtherChannelSet() {
        QSettings settings = applicationSettings();
        const QString current = mathChannelsSettingsKey(channelsWithIds({"a"}));
        const QString other = mathChannelsSettingsKey(channelsWithIds({"b"}));
        const QString untouched = mathChannelsSettingsKey(channelsWithIds({"c"}));
        const QString notAnArray = mathChannelsSettingsKey(channelsWithIds({"d"}));
        const QByteArray currentValue = storedProcessingValue(std::vector{formula("math/gone", "a")});
        settings.setValue(current, currentValue);
        // A filter entry that happens to carry the id stays; so do other ids.
        MathChannelDefinition filter = filterOf("b", {2, 0.0});
        filter.id = "math/gone";
        settings.setValue(other, storedProcessingValue(std::vector{filter, formula("math/gone", "b"),
                                                                   formula("math/kept", "b"),
                                                                   formula("math/also-gone", "b")}));
        // Written by hand with spaces: a value with nothing to drop is not rewritten.
        const QByteArray spaced = R"([ {"id": "math/kept"} ])";
        settings.setValue(untouched, spaced);
        // An object is a value parseStoredProcessing would refuse. The removal must pass over it
        // without throwing and without changing it.
        settings.setValue(notAnArray, QByteArray(R"({"id": "math/gone"})"));
        // This value equals a deleted id but lies under an unrelated key, so it must survive.
        settings.setValue("channelNames/x", "math/gone");

        removeDeletedCalculatedChannels(settings, current, {"math/gone", "math/also-gone"});

        QCOMPARE(settings.value(current).toByteArray(), currentValue);
        const auto remaining = parseStoredProcessing(settings.value(other).toByteArray());
        QCOMPARE(remaining.size(), std::size_t(2));
        QVERIFY(sameDefinition(remaining[0], filter));
        QCOMPARE(remaining[1].id, std::string("math/kept"));
        // Compared as bytes: writing the value out again in compact form would lose the spaces and
        // fail here.
        QCOMPARE(settings.value(untouched).toByteArray(), spaced);
        QCOMPARE(settings.value(notAnArray).toByteArray(), QByteArray(R"({"id": "math/gone"})"));
        QCOMPARE(settings.value("channelNames/x").toString(), QStringLiteral("math/gone"));
    }

    // A cutoff of 0 selects rate / (4 * divisor): at 1000 that is 250, 125 and 62.5 for divisors
    // 1, 2 and 4. With divisor 1 a cutoff may go up to, but not reach, half the rate; with 2 and 4
    // the default is also the maximum.
    void validateLowPassKeepsTheCutoffWithinTheRate_data() {
        QTest::addColumn<uint>("divisor");
        QTest::addColumn<double>("cutoff");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("effective");
        QTest::addColumn<QString>("message");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const QString invalid = "低通设置无效";
        const QString tooHigh = "截止频率超出当前采样率允许范围";
        QTest::newRow("1: default is a quarter") << 1u << 0.0 << 1000.0 << 250.0 << QString();
        QTest::newRow("1: just below half") << 1u << 499.9 << 1000.0 << 499.9 << QString();
        QTest::newRow("1: half refused") << 1u << 500.0 << 1000.0 << nan << tooHigh;
        QTest::newRow("2: default") << 2u << 0.0 << 1000.0 << 125.0 << QString();
        QTest::newRow("2: above the default") << 2u << 125.1 << 1000.0 << nan << tooHigh;
        QTest::newRow("4: default and maximum") << 4u << 62.5 << 1000.0 << 62.5 << QString();
        QTest::newRow("4: default") << 4u << 0.0 << 1000.0 << 62.5 << QString();
        QTest::newRow("4: above the maximum") << 4u << 62.6 << 1000.0 << nan << tooHigh;
        QTest::newRow("divisor 3") << 3u << 10.0 << 1000.0 << nan << invalid;
        QTest::newRow("divisor 0") << 0u << 0.0 << 1000.0 << nan << invalid;
        QTest::newRow("negative cutoff") << 1u << -1.0 << 1000.0 << nan << invalid;
        QTest::newRow("infinite cutoff") << 1u << std::numeric_limits<double>::infinity() << 1000.0 << nan
                                         << invalid;
        // Comparisons with NaN are false, so a test for a negative cutoff alone would let it
        // through.
        QTest::newRow("NaN cutoff") << 1u << nan << 1000.0 << nan << invalid;
    }
    void validateLowPassKeepsTheCutoffWithinTheRate() {
        QFETCH(uint, divisor);
        QFETCH(double, cutoff);
        QFETCH(double, rate);
        QFETCH(double, effective);
        QFETCH(QString, message);
        const LowPassSettings settings{divisor, cutoff};
        // An empty message marks an accepted row. In the refused rows the effective value is NaN
        // and is not looked at.
        if (message.isEmpty()) {
            QCOMPARE(validateLowPass(settings, rate), effective);
        } else {
            QCOMPARE(messageOf<std::invalid_argument>([&] { validateLowPass(settings, rate); }), message);
        }
    }
};

// Nothing here needs a window, so the guiless main runs it without a display.
QTEST_GUILESS_MAIN(ProcessingSettingsTest)
#include "test_processing_settings.moc"
