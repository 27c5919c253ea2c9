// Building calculated and filter channels from their definitions: the limits,
// identity rules, build order, references, clock and rate rules, and the
// derived descriptors.
#include "core/math_channels.h"
#include "math_block_fixtures.h"

#include <QtTest>

#include <functional>
#include <stdexcept>
#include <type_traits>

using namespace tovrin;
using namespace tovrin::testing;

// The engine replaces its math channels whole whenever the channels or the
// definitions change.
static_assert(std::is_move_constructible_v<MathChannels> && std::is_move_assignable_v<MathChannels>);

namespace {

// Refusals are compared as whole strings, so a reworded message fails these tests even when the
// right definition is refused. Messages that start with a channel's name are written out in their
// own rows.
const std::string kTooMany = "滤波和运算通道各最多16个";
// Also expected for a unit of 65 bytes and an expression of 2049 bytes, not only for names and
// ids.
const std::string kBadIdentity = "运算通道名称/标识为空、重复或过长";
const std::string kUnresolved = "运算输入缺失、引用了未启用通道或存在循环引用";
const std::string kPhysical = "低通滤波需要一个物理输入通道";
const std::string kLowPassInvalid = "低通设置无效";
const std::string kCutoffTooHigh = "截止频率超出当前采样率允许范围";

// dev1: AI1, AI2 and AI4 (AI4 at 2400 Hz) on one clock; dev2: another AI1.
// Plus one device-calculated voltage channel and an input whose id looks derived.
std::vector<ChannelDescriptor> inputChannels() {
    // Order counts: channels[4] below and inputs[0] in later tests are reached by position, and
    // derived descriptors are expected after these six. Two channels share the name AI1, which
    // makes the bare name ambiguous in a formula.
    std::vector<ChannelDescriptor> channels{
        bridgeChannel("dev1/ai1", "AI1", 0.5),
        bridgeChannel("dev1/ai2", "AI2"),
        bridgeChannel("dev2/ai1", "AI1", 1.0, SampleRate{4800, 1}, "dev2"),
        bridgeChannel("dev1/ai4", "AI4", 1.0, SampleRate{2400, 1}),
        bridgeChannel("dev1/ai1/voltage", "AI1 电压"),
        bridgeChannel("math/external", "External"),
    };
    // With these flags the voltage channel must be refused as a filter's input. Derived channels
    // are told apart from it by carrying calculated without deviceCalculated.
    channels[4].calculated = true;
    channels[4].deviceCalculated = true;
    return channels;
}

// Leaves lowPass unset, which is what makes the definition a calculation and not a filter. enabled
// keeps its default, and the rows that expect a build rely on that default being true. With inputX
// empty the formula has to name its channels itself.
MathChannelDefinition calculated(const std::string& id, const std::string& name, const std::string& expression,
                                 const std::string& inputX = "", const std::string& inputY = "") {
    MathChannelDefinition d;
    d.id = id;
    d.name = name;
    d.expression = expression;
    d.inputX = inputX;
    d.inputY = inputY;
    d.unit = "N";
    return d;
}

// A filter is a definition with lowPass set, and its formula has to stay a plain "x" on one
// physical input. The name is made from the id, so filters with different ids cannot clash by
// name.
MathChannelDefinition filter(const std::string& id, const std::string& inputX, std::uint32_t divisor = 1,
                             double cutoff = 0.0) {
    MathChannelDefinition d = calculated(id, id + " name", "x", inputX);
    // Drops the "N" set by calculated(). The filter's descriptor is expected to show the unit of
    // its input instead.
    d.unit.clear();
    d.lowPass = LowPassSettings{divisor, cutoff};
    return d;
}

using Definitions = std::vector<MathChannelDefinition>;

struct ConstructionCase {
    const char* name;
    // A callable lets a row adjust a definition before handing it over, and gives each run its own
    // copies.
    std::function<Definitions()> definitions;
    std::string error;               // empty: built
    // Stays empty in refused rows, where it is never read. Together with an empty error it means
    // that construction succeeds and derives nothing.
    std::vector<std::string> built;  // derived ids in build order
};

Definitions manyOfEach(int filters, int calculatedCount, bool disableSome) {
    Definitions defs;
    for (int i = 0; i < filters; ++i) {
        defs.push_back(filter("math/f" + std::to_string(i), "dev1/ai1", 2));
        // Switches off the even positions. Of 17 definitions that leaves 8 enabled (1, 3 ... 15),
        // well under the limit of 16, so a refusal shows that the limit counts definitions and not
        // enabled channels.
        defs.back().enabled = !(disableSome && i % 2 == 0);
    }
    for (int i = 0; i < calculatedCount; ++i) {
        defs.push_back(calculated("math/c" + std::to_string(i), "c" + std::to_string(i), "x*2", "dev1/ai2"));
        defs.back().enabled = !(disableSome && i % 2 == 0);
    }
    return defs;
}

// Keeps the order of the definitions. That equals the build order only while no definition refers
// to a later one, which holds for what manyOfEach makes.
std::vector<std::string> enabledIds(const Definitions& defs) {
    std::vector<std::string> ids;
    for (const auto& d : defs) {
        if (d.enabled) {
            ids.push_back(d.id);
        }
    }
    return ids;
}

// Both the data function and the test body call this, and a row is known only by its index. The
// static list is made once and not changed afterwards, so an index keeps naming the same case.
const std::vector<ConstructionCase>& constructionCases() {
    static const std::vector<ConstructionCase> cases{
        {"no definitions", [] { return Definitions{}; }, "", {}},
        {"16 filters and 16 calculated", [] { return manyOfEach(16, 16, false); }, "",
         enabledIds(manyOfEach(16, 16, false))},
        {"17 filters, disabled ones counted", [] { return manyOfEach(17, 0, true); }, kTooMany, {}},
        {"17 calculated, disabled ones counted", [] { return manyOfEach(0, 17, true); }, kTooMany, {}},
        {"math/ alone is an id", [] { return Definitions{calculated("math/", "m", "x", "dev1/ai1")}; }, "", {"math/"}},
        {"upper-case prefix", [] { return Definitions{calculated("Math/a", "m", "x", "dev1/ai1")}; }, kBadIdentity,
         {}},
        {"four-byte id", [] { return Definitions{calculated("math", "m", "x", "dev1/ai1")}; }, kBadIdentity, {}},
        {"128-byte id", [] { return Definitions{calculated("math/" + std::string(123, 'a'), "m", "x", "dev1/ai1")}; },
         "", {"math/" + std::string(123, 'a')}},
        {"129-byte id", [] { return Definitions{calculated("math/" + std::string(124, 'a'), "m", "x", "dev1/ai1")}; },
         kBadIdentity, {}},
        {"id of an input channel", [] { return Definitions{calculated("math/external", "m", "x", "dev1/ai1")}; },
         kBadIdentity, {}},
        {"duplicate id",
         [] { return Definitions{calculated("math/a", "a", "x", "dev1/ai1"), filter("math/a", "dev1/ai1")}; },
         kBadIdentity, {}},
        {"empty name", [] { return Definitions{calculated("math/a", "", "x", "dev1/ai1")}; }, kBadIdentity, {}},
        {"129-byte name", [] { return Definitions{calculated("math/a", std::string(129, 'n'), "x", "dev1/ai1")}; },
         kBadIdentity, {}},
        {"duplicate name",
         [] { return Definitions{calculated("math/a", "Sum", "x", "dev1/ai1"), calculated("math/b", "Sum", "x", "dev1/ai1")}; },
         kBadIdentity, {}},
        {"names differing in case",
         [] { return Definitions{calculated("math/a", "Sum", "x", "dev1/ai1"), calculated("math/b", "sum", "x", "dev1/ai1")}; },
         "", {"math/a", "math/b"}},
        {"65-byte unit",
         [] {
             // One byte over an accepted length of 64 is the only thing wrong here; id, name and
             // formula would pass.
             auto d = calculated("math/a", "a", "x", "dev1/ai1");
             d.unit = std::string(65, 'u');
             return Definitions{d};
         },
         kBadIdentity, {}},
        {"2049-byte expression",
         [] { return Definitions{calculated("math/a", "a", "x" + std::string(2048, ' '), "dev1/ai1")}; },
         kBadIdentity, {}},
        {"disabled definition still checked",
         [] {
             // The empty name is the only thing wrong, so this row shows that disabling a
             // definition does not exempt it from the identity checks.
             auto d = calculated("math/a", "", "x", "dev1/ai1");
             d.enabled = false;
             return Definitions{d};
         },
         kBadIdentity, {}},
        {"disabled definition builds nothing",
         [] {
             // Nothing is wrong with this definition, so the constructor must accept it and add
             // neither a channel nor a descriptor.
             auto d = calculated("math/a", "a", "x", "dev1/ai1");
             d.enabled = false;
             return Definitions{d};
         },
         "", {}},
        {"reference to a disabled definition",
         [] {
             // math/a is valid by itself, so the refusal can only come from math/b, whose
             // reference finds no enabled channel.
             auto d = calculated("math/a", "a", "x", "dev1/ai1");
             d.enabled = false;
             return Definitions{d, calculated("math/b", "b", "[math/a]*2")};
         },
         kUnresolved, {}},
        {"build order follows use",
         [] {
             // math/c is listed first but reads math/b, so math/b has to be built first. Without
             // that order math/c would have no block of the same batch to read.
             return Definitions{calculated("math/c", "C", "[math/b]+1"), calculated("math/b", "B", "[dev1/ai1]*2")};
         },
         "", {"math/b", "math/c"}},
        {"filter of a later physical input, used by a calculation",
         [] { return Definitions{calculated("math/c", "C", "[math/f] - x", "dev1/ai1"), filter("math/f", "dev1/ai1")}; },
         "", {"math/f", "math/c"}},
        {"mutual reference",
         [] { return Definitions{calculated("math/a", "A", "[math/b]"), calculated("math/b", "B", "[math/a]")}; },
         kUnresolved, {}},
        {"self reference", [] { return Definitions{calculated("math/a", "A", "[math/a]+1")}; }, kUnresolved, {}},
        {"missing input", [] { return Definitions{calculated("math/a", "A", "x", "dev9/ai1")}; }, kUnresolved, {}},
        {"filter of a missing input", [] { return Definitions{filter("math/f", "dev9/ai1")}; }, kUnresolved, {}},
        {"constants with inputX", [] { return Definitions{calculated("math/a", "A", "2*pi", "dev1/ai4")}; }, "",
         {"math/a"}},
        {"constants without inputX", [] { return Definitions{calculated("math/a", "Twice", "2*pi")}; },
         "Twice：公式中请至少引用一个通道", {}},
        {"two clocks",
         [] { return Definitions{calculated("math/a", "Mix", "[dev1/ai1]+[dev2/ai1]")}; },
         "Mix：所引用的通道必须来自同一时钟且采样率相同，不自动跨设备插值", {}},
        {"two rates",
         [] { return Definitions{calculated("math/a", "Mix", "x+y", "dev1/ai1", "dev1/ai4")}; },
         "Mix：所引用的通道必须来自同一时钟且采样率相同，不自动跨设备插值", {}},
        {"ambiguous channel name",
         [] { return Definitions{calculated("math/a", "Amb", "AI1*2")}; },
         "Amb：通道名「AI1」在多个设备中重复，请点击通道或用 [设备 · 通道] 指定", {}},
        {"formula error passes through",
         [] { return Definitions{calculated("math/a", "A", "1+", "dev1/ai1")}; }, "缺少数值或输入变量（位置 3）", {}},
        {"filter of a calculated channel",
         [] { return Definitions{calculated("math/a", "A", "x", "dev1/ai1"), filter("math/f", "math/a")}; }, kPhysical,
         {}},
        {"filter of a filter channel",
         [] { return Definitions{filter("math/f", "dev1/ai1"), filter("math/g", "math/f")}; }, kPhysical, {}},
        {"filter of the device-calculated voltage", [] { return Definitions{filter("math/f", "dev1/ai1/voltage")}; },
         kPhysical, {}},
        {"filter with inputY",
         [] {
             // The second input exists in the table, so the refusal is about a filter having two
             // inputs and not about a channel that cannot be found.
             auto d = filter("math/f", "dev1/ai1");
             d.inputY = "dev1/ai2";
             return Definitions{d};
         },
         kPhysical, {}},
        {"filter formula using y",
         [] {
             // inputY stays empty here. The formula alone asks for a second input, and the answer
             // must be the filter's own message, not one about an unresolved y.
             auto d = filter("math/f", "dev1/ai1");
             d.expression = "x+y";
             return Definitions{d};
         },
         kPhysical, {}},
        {"filter divisor 3", [] { return Definitions{filter("math/f", "dev1/ai1", 3)}; }, kLowPassInvalid, {}},
        {"filter cut-off too high", [] { return Definitions{filter("math/f", "dev1/ai1", 2, 600.5)}; },
         kCutoffTooHigh, {}},
    };
    return cases;
}

} // namespace

class MathChannelConstructionTest : public QObject {
    Q_OBJECT

private slots:
    // A row carries just the index, so the case type with its std::function need not pass through
    // Qt's meta-type system.
    void construction_data() {
        QTest::addColumn<int>("index");
        const auto& cases = constructionCases();
        for (int i = 0; i < static_cast<int>(cases.size()); ++i) {
            QTest::newRow(cases[static_cast<std::size_t>(i)].name) << i;
        }
    }
    void construction() {
        QFETCH(int, index);
        const ConstructionCase& c = constructionCases()[static_cast<std::size_t>(index)];
        const auto inputs = inputChannels();
        try {
            // A refused definition throws here and skips every check below. One constructor call
            // therefore serves both kinds of rows.
            MathChannels math(inputs, c.definitions());
            // Reached only when nothing was thrown, so a row that names an error has already
            // failed by getting this far.
            QVERIFY2(c.error.empty(), "construction accepted what it must refuse");
            QCOMPARE(math.descriptors.size(), inputs.size() + c.built.size());
            QCOMPARE(math.channels.size(), c.built.size());
            // The measured channels must keep their places at the front of the table, disturbed by
            // neither sorting nor insertion.
            for (std::size_t i = 0; i < inputs.size(); ++i) {
                QCOMPARE(math.descriptors[i].id, inputs[i].id);
            }
            for (std::size_t i = 0; i < c.built.size(); ++i) {
                // Derived descriptors and channels run in parallel: channels[i] belongs to
                // descriptors[6 + i]. For the case that builds math/b and math/c, these are places
                // 6 and 7.
                QCOMPARE(math.descriptors[inputs.size() + i].id, c.built[i]);
                QCOMPARE(math.channels[i].definition.id, c.built[i]);
            }
        } catch (const std::invalid_argument& e) {
            // Also reached when a row that should build is refused. Its error is empty, so the
            // comparison fails and prints the actual message; QString keeps the Chinese text
            // readable in that output.
            QCOMPARE(QString::fromStdString(e.what()), QString::fromStdString(c.error));
        }
    }

    void zeroRateRefused() {
        auto inputs = inputChannels();
        // A denominator of zero makes the rate undefined. It is tested apart from the table
        // because each row there uses inputChannels() unaltered.
        inputs[0].rate = SampleRate{4800, 0};
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 MathChannels(inputs, {calculated("math/a", "A", "x", "dev1/ai1")}));
    }

    // The filter descriptor: named after its input, decimated rate, identity scale.
    void filterDescriptor() {
        auto inputs = inputChannels();
        // The electrical table and the bridge settings are filled in on the input so that finding
        // them absent from the filter's descriptor proves they were cleared. The bridge limit is
        // the one of the three expected to carry over.
        inputs[0].deviceElectrical = DeviceElectricalTable{};
        inputs[0].bridgeLimitMvPerV = 2.0;
        inputs[0].sensor.bridgeSettings = BridgeSettings{};
        MathChannels math(inputs, {filter("math/f", "dev1/ai1", 2)});
        const ChannelDescriptor& d = math.descriptors.back();
        QCOMPARE(d.id, std::string("math/f"));
        QCOMPARE(d.name, std::string("AI1 · 低通"));
        QCOMPARE(d.deviceId, std::string("math"));
        QCOMPARE(d.deviceName, std::string("数字运算"));
        QCOMPARE(d.groupId, std::string("math"));
        QCOMPARE(d.clockId, std::string("dev1"));
        QCOMPARE(d.rate.numerator, 4800ull);
        // Decimation multiplies the denominator and leaves the fraction unreduced: 4800/1 with
        // divisor 2 becomes 4800/2, that is 2400 samples per second.
        QCOMPARE(d.rate.denominator, 2ull);
        QVERIFY(d.supportedRates.empty() && d.supportedGains.empty());
        QCOMPARE(d.sensor.id, std::string("math/f"));
        QCOMPARE(d.sensor.name, std::string("Butterworth IIR 低通"));
        QCOMPARE(d.sensor.serial, std::string("软件滤波"));
        QCOMPARE(d.sensor.unit, std::string("kN"));
        QVERIFY(!d.sensor.bridgeSettings);
        QCOMPARE(d.scale.revision, std::string("butterworth8-lowpass-v1"));
        // Filtered samples are already in engineering units. Passing on the input's factor of 0.5
        // would scale them a second time and halve them.
        QVERIFY(d.scale.valid && d.scale.factor == 1.0 && d.scale.offset == 0.0 && !d.scale.voltageInput);
        QVERIFY(d.calculated && !d.deviceCalculated && !d.deviceElectrical);
        QCOMPARE(*d.bridgeLimitMvPerV, 2.0); // kept from the input

        const DerivedChannel& channel = math.channels.back();
        // The filter state exists from construction on, but must count as unprimed until a first
        // sample arrives.
        QVERIFY(channel.lowPass && !channel.lowPass->primed);
        // The channel keeps the undivided rate of its input, while the descriptor above carries
        // the decimated one.
        QCOMPARE(channel.rate.denominator, 1ull);
        QCOMPARE(channel.inputIds, std::vector<std::string>{"dev1/ai1"});
        QCOMPARE(channel.caches.size(), std::size_t{1});

        // Without a valid scale the samples remain raw codes, so the descriptor must say "count"
        // and not claim the input's kN.
        inputs[0].scale.valid = false;
        MathChannels raw(inputs, {filter("math/f", "dev1/ai1", 2)});
        QCOMPARE(raw.descriptors.back().sensor.unit, std::string("count"));
    }

    void calculatedDescriptorAndInputs() {
        // dev1/ai2 is named twice and x stands for dev1/ai1. Three references thus give two inputs
        // and two caches, with dev1/ai2 first although inputX names the other.
        auto d = calculated("math/a", "Sum", "[dev1/ai2] + x*2 + [dev1/ai2]", "dev1/ai1");
        // An empty unit on a calculation is expected to come out as "1", the mark of a
        // dimensionless value.
        d.unit.clear();
        MathChannels math(inputChannels(), {d});
        const ChannelDescriptor& c = math.descriptors.back();
        QCOMPARE(c.name, std::string("Sum"));
        QCOMPARE(c.sensor.name, std::string("公式：[dev1/ai2] + x*2 + [dev1/ai2]"));
        QCOMPARE(c.sensor.serial, std::string("软件运算"));
        QCOMPARE(c.sensor.unit, std::string("1"));
        QCOMPARE(c.scale.revision, std::string("math-1"));
        QCOMPARE(c.rate.denominator, 1ull);
        // Inputs in order of first reference; the first one is the base.
        QCOMPARE(math.channels.back().inputIds, (std::vector<std::string>{"dev1/ai2", "dev1/ai1"}));
        QCOMPARE(math.channels.back().caches.size(), std::size_t{2});
        QVERIFY(!math.channels.back().lowPass);

        // A formula that reads no channel still needs a clock and a rate. It takes them from
        // inputX, here the 2400 Hz channel, which therefore counts as an input.
        MathChannels constant(inputChannels(), {calculated("math/k", "K", "2*pi", "dev1/ai4")});
        QCOMPARE(constant.channels.back().inputIds, std::vector<std::string>{"dev1/ai4"});
        QCOMPARE(constant.descriptors.back().rate.numerator, 2400ull);
    }

    void referencedInputs_data() {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<bool>("isFilter");
        QTest::addColumn<QStringList>("expected");
        // Covers three ways to name a channel: by id, by the variable x, and by a name that only
        // one channel has. The repeated id must appear once.
        QTest::newRow("first reference order") << "[dev1/ai2] + x + [dev1/ai2] + [AI4]" << false
                                               << QStringList{"dev1/ai2", "dev1/ai1", "dev1/ai4"};
        // Nothing in this formula resolves, so the answer falls back to inputX alone; inputY and
        // the named inputs stay out.
        QTest::newRow("unknown names ignored") << "[nowhere] + 1" << false << QStringList{"dev1/ai1"};
        // When the formula gives no usable answer, every declared channel is listed: first the
        // named inputs, then inputX and inputY, each id once.
        QTest::newRow("unparsable: declared channels")
            << "x +" << false << QStringList{"dev2/ai1", "dev1/ai1", "dev1/ai2"};
        QTest::newRow("ambiguous: declared channels")
            << "AI1 + 1" << false << QStringList{"dev2/ai1", "dev1/ai1", "dev1/ai2"};
        QTest::newRow("filter") << "x" << true << QStringList{"dev1/ai1"};
    }
    void referencedInputs() {
        QFETCH(QString, expression);
        QFETCH(bool, isFilter);
        QFETCH(QStringList, expected);
        MathChannelDefinition d = calculated("math/a", "A", expression.toStdString(), "dev1/ai1", "dev1/ai2");
        // "Again" repeats the channel of inputX, so a list that failed to drop duplicates would
        // show dev1/ai1 twice.
        d.inputs = {{"Force", "dev2/ai1"}, {"Again", "dev1/ai1"}};
        if (isFilter) {
            // A filter may not have a second input, so it is cleared to leave a definition that
            // the constructor would accept.
            d.inputY.clear();
            d.lowPass = LowPassSettings{};
        }
        QStringList actual;
        // Called without building an object, which is why it can also answer for formulas that the
        // constructor would refuse.
        for (const std::string& id : MathChannels::referencedInputs(d, inputChannels())) {
            actual << QString::fromStdString(id);
        }
        QCOMPARE(actual, expected);
    }
};

// Runs on QCoreApplication, so the tests need no display. The include that follows brings in the
// meta-object code for a Q_OBJECT class defined in a .cpp file.
QTEST_GUILESS_MAIN(MathChannelConstructionTest)
#include "test_math_channel_construction.moc"
