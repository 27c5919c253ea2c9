// What the math panel offers to a formula (tokens, units, groups) and how it
// turns its table into definitions: which symbol stands for which channel.
#include "math_panel_rig.h"

#include <QtTest>

using namespace testsupport;
using tovrin::MathChannelDefinition;
using tovrin::desktop::MathChannelOption;
using tovrin::desktop::MathPanelProbe;

namespace {

// Returns a pointer into the vector passed in, or null when the channel is not offered. Callers
// keep that vector in a local variable; passing a temporary would leave the pointer dangling.
const MathChannelOption* optionFor(const std::vector<MathChannelOption>& options, const std::string& id) {
    const auto found = std::find_if(options.begin(), options.end(),
                                    [&](const MathChannelOption& option) { return option.channelId == id; });
    return found == options.end() ? nullptr : &*found;
}

// Builds a definition as a caller might supply it, with spaces left in the name and unit so the
// tests can see where they are trimmed. The id uses the trimmed name, so " Sum " becomes
// "math/Sum".
MathChannelDefinition rowDefinition(const QString& name, const QString& expression, const QString& unit,
                                    bool enabled, const QVariantMap& symbols = {}) {
    MathChannelDefinition definition;
    definition.id = "math/" + name.trimmed().toStdString();
    definition.name = name.toStdString();
    definition.expression = expression.toStdString();
    definition.unit = unit.toStdString();
    definition.enabled = enabled;
    // A fixed value that no formula here asks for; definitionsFromTable() uses it to show that the
    // field survives the way through the table.
    definition.inputX = "usb/1001/ai1";
    // Each entry maps a symbol, written without brackets, to the id of the channel it stands for.
    for (auto it = symbols.cbegin(); it != symbols.cend(); ++it) {
        definition.inputs.push_back({it.key().toStdString(), it.value().toString().toStdString()});
    }
    return definition;
}

} // namespace

class MathPanelOptionsTest : public QObject {
    Q_OBJECT

private slots:
    void offeredChannels_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("groupKey");
        QTest::addColumn<QString>("groupTitle");
        QTest::addColumn<bool>("isMath");
        // Both instruments have an AI1, so each token is qualified with model and serial number.
        // AI2 exists once and keeps its short name. The group key holds the rate as a fraction, so
        // 5/2 is shown as 2.5 SPS and 25600/3 as 8533.3 SPS without the key losing precision.
        QTest::newRow("AI1 of the first instrument") << "usb/1001/ai1" << "VMT620 · SN 1001 · AI1" << "kN"
                                                     << "usb/1001|4800/1" << "VMT620 · SN 1001 · 4800 SPS" << false;
        QTest::newRow("AI1 of the second instrument") << "usb/1002/ai1" << "VMT620 · SN 1002 · AI1" << "kN"
                                                      << "usb/1002|5/2" << "VMT620 · SN 1002 · 2.5 SPS" << false;
        // Without a valid scale the readings have no physical unit, so the unit offered is
        // "count".
        QTest::newRow("AI2 without a valid scale") << "usb/1002/ai2" << "AI2" << "count" << "usb/1002|25600/3"
                                                   << "VMT620 · SN 1002 · 8533.3 SPS" << false;
        // The low-pass result keeps the group key of its source, because divisor 1 leaves the rate
        // at 4800/1. Its title names the math group, yet isMath stays false: that flag marks
        // formula channels.
        QTest::newRow("low-pass channel") << "math/lowpass/usb/1001/ai1" << "AI1 · 低通" << "kN" << "usb/1001|4800/1"
                                          << "数字运算 · 4800 SPS" << false;
        // An empty unit is offered as "1". The group of formula channels has neither a device nor
        // a rate in its key.
        QTest::newRow("formula channel, as its row") << "math/Sum" << "Sum" << "1" << "math" << "数字运算" << true;
    }
    void offeredChannels() {
        QFETCH(QString, id);
        QFETCH(QString, token);
        QFETCH(QString, unit);
        QFETCH(QString, groupKey);
        QFETCH(QString, groupTitle);
        QFETCH(bool, isMath);
        MathPanelRig r(MathDevices::scripted);
        QVERIFY(r.c.setChannelLowPass(kFirstAi1, tovrin::LowPassSettings{1, 100.0}));
        QVERIFY(r.c.applyMathChannels({rowDefinition("Sum", "[AI2] * 2", "", true)}));

        const std::vector<MathChannelOption> options = r.options();
        const auto offered = std::count_if(options.begin(), options.end(), [&](const MathChannelOption& option) {
            return option.channelId == id.toStdString();
        });
        // The applied formula is known to the controller and also stands in the table as a row, so
        // it could be offered twice. The count also ensures that the pointer read in the next line
        // is not null.
        QCOMPARE(offered, 1);
        const MathChannelOption& option = *optionFor(options, id.toStdString());
        QCOMPARE(option.token, token);
        QCOMPARE(option.unit, unit);
        QCOMPARE(option.groupKey, groupKey);
        QCOMPARE(option.groupTitle, groupTitle);
        QCOMPARE(option.isMath, isMath);
    }

    void simulatedChannels_data() {
        QTest::addColumn<MathDevices>("devices");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("groupTitle");
        QTest::newRow("a single AI1") << MathDevices::bridgeSimulator << "sim-bridge/ch1" << "AI1"
                                      << "VMT620（模拟） · 4800 SPS";
        // The same bridge channel has the token "AI1" when it is alone and a qualified one when a
        // second device brings another AI1. A token therefore depends on the whole set of
        // channels, not on the channel by itself.
        QTest::newRow("bridge AI1 beside the multi-type one")
            << MathDevices::multiTypeSimulator << "sim-bridge/ch1" << "VMT620（模拟） · AI1" << "VMT620（模拟） · 4800 SPS";
        QTest::newRow("multi-type AI1") << MathDevices::multiTypeSimulator << "sim-measurements/AI1"
                                        << "多类型采集器（模拟） · AI1" << "多类型采集器（模拟） · 12800 SPS";
        QTest::newRow("a digital input") << MathDevices::multiTypeSimulator << "sim-measurements/DI1" << "DI1"
                                         << "多类型采集器（模拟） · 1000 SPS";
    }
    void simulatedChannels() {
        QFETCH(MathDevices, devices);
        QFETCH(QString, id);
        QFETCH(QString, token);
        QFETCH(QString, groupTitle);
        MathPanelRig r(devices);
        const std::vector<MathChannelOption> options = r.options();
        const MathChannelOption* option = optionFor(options, id.toStdString());
        QVERIFY(option != nullptr);
        QCOMPARE(option->token, token);
        QCOMPARE(option->groupTitle, groupTitle);
    }

    void rowsTakePartInTheNameCount_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("excluded");
        QTest::addColumn<QString>("ai2Token");
        QTest::addColumn<QString>("rowToken"); // empty: the row is not offered
        QTest::addColumn<QString>("rowUnit");
        // Names are counted without regard to case, so the row "ai2" clashes with the channel AI2.
        // The channel gives way and takes the qualified token, while the row keeps the name the
        // user gave it.
        QTest::newRow("enabled row named like a channel but for case")
            << "ai2" << "" << true << false << "VMT620 · SN 1002 · AI2" << "ai2" << "1";
        // A disabled row is neither offered nor counted, so AI2 keeps its short token. The same
        // goes for a row whose name is blank after trimming.
        QTest::newRow("disabled row") << "ai2" << "" << false << false << "AI2" << "" << "";
        QTest::newRow("unnamed row") << "  " << "kN" << true << false << "AI2" << "" << "";
        // The excluded row is the one whose formula is being edited. Leaving it out keeps it from
        // being offered to itself, and its name does not count as a clash either.
        QTest::newRow("the excluded row") << "AI2" << "" << true << true << "AI2" << "" << "";
        QTest::newRow("row unit trimmed") << " Force " << " kN " << true << false << "AI2" << "Force" << "kN";
    }
    void rowsTakePartInTheNameCount() {
        QFETCH(QString, name);
        QFETCH(QString, unit);
        QFETCH(bool, enabled);
        QFETCH(bool, excluded);
        QFETCH(QString, ai2Token);
        QFETCH(QString, rowToken);
        QFETCH(QString, rowUnit);
        MathPanelRig r(MathDevices::scripted);
        // The row goes straight into the table and the controller does not know it, so the options
        // must take formula rows from the table as it stands.
        MathPanelProbe::appendRow(*r.panel, rowDefinition(name, "[AI1]", unit, enabled));

        // Index 0 is the single row of this table; -1 excludes none.
        const std::vector<MathChannelOption> options = r.options(excluded ? 0 : -1);
        QCOMPARE(optionFor(options, kAi2)->token, ai2Token);
        const MathChannelOption* row = optionFor(options, r.id(0).toStdString());
        // Decides first whether the row may be offered at all, so the block below is skipped when
        // that is the expected result.
        QCOMPARE(row != nullptr, !rowToken.isEmpty());
        if (row != nullptr) {
            QCOMPARE(row->token, rowToken);
            QCOMPARE(row->unit, rowUnit);
            QCOMPARE(row->groupKey, QString("math"));
            QCOMPARE(row->groupTitle, QString("数字运算"));
            QVERIFY(row->isMath);
        }
    }

    void definitionsFromTable_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QVariantMap>("symbols");
        QTest::addColumn<QString>("expectedName");
        QTest::addColumn<QString>("expectedUnit");
        QTest::addColumn<QStringList>("inputs");
        // Name and unit lose their outer spaces, but the formula is returned character for
        // character, spaces included.
        QTest::newRow("name and unit trimmed, the formula as written")
            << " Sum " << " [AI2] * 2 " << " kN " << true << QVariantMap() << "Sum" << "kN"
            << QStringList{"AI2=usb/1002/ai2"};
        QTest::newRow("unchecked") << "Off" << "[AI2]" << "" << false << QVariantMap() << "Off" << ""
                                   << QStringList{"AI2=usb/1002/ai2"};
        // UTF-8 and UTF-16 sort these symbols differently. The emoji begins with the byte F0 and
        // the full-width letter with EF, so the letter comes first. In the UTF-16 units of a
        // QString, D83D sorts before FF21 and the emoji would lead. The map passed in is in that
        // second order, so the panel cannot simply copy it.
        QTest::newRow("inputs in the order of their UTF-8 bytes")
            << "Order" << "[😀] + [Ａ] + [AI2]" << "" << true
            << QVariantMap{{"😀", "usb/1001/ai1"}, {"Ａ", "usb/1002/ai1"}} << "Order" << ""
            << QStringList{"AI2=usb/1002/ai2", "Ａ=usb/1002/ai1", "😀=usb/1001/ai1"};
        // The options would resolve AI2 to usb/1002/ai2. The stored entry says usb/1001/ai1 and
        // wins, so a saved formula keeps the channel it was written for.
        QTest::newRow("an entry wins over an option")
            << "Kept" << "[AI2]" << "" << true << QVariantMap{{"AI2", "usb/1001/ai1"}} << "Kept" << ""
            << QStringList{"AI2=usb/1001/ai1"};
        QTest::newRow("a qualified token resolves by the options")
            << "Qualified" << "[VMT620 · SN 1002 · AI1] * 2" << "" << true << QVariantMap() << "Qualified" << ""
            << QStringList{"VMT620 · SN 1002 · AI1=usb/1002/ai1"};
        QTest::newRow("an entry the formula no longer writes is left out")
            << "Edited" << "[AI2]" << "" << true << QVariantMap{{"Old", "usb/1001/ai1"}} << "Edited" << ""
            << QStringList{"AI2=usb/1002/ai2"};
        // A stored entry counts only while its channel exists. usb/9999/ai2 does not, so the token
        // is resolved by the options again.
        QTest::newRow("an entry whose channel has gone yields to the options")
            << "Gone" << "[AI2]" << "" << true << QVariantMap{{"AI2", "usb/9999/ai2"}} << "Gone" << ""
            << QStringList{"AI2=usb/1002/ai2"};
        // The panel binds tokens in brackets alone; a name without them produces no input entry,
        // and the expression is passed on as it is.
        QTest::newRow("a bare name is left to the core") << "Bare" << "AI2 * 2" << "" << true << QVariantMap()
                                                         << "Bare" << "" << QStringList{};
    }
    void definitionsFromTable() {
        QFETCH(QString, name);
        QFETCH(QString, expression);
        QFETCH(QString, unit);
        QFETCH(bool, enabled);
        QFETCH(QVariantMap, symbols);
        QFETCH(QString, expectedName);
        QFETCH(QString, expectedUnit);
        QFETCH(QStringList, inputs);
        MathPanelRig r(MathDevices::scripted);
        const MathChannelDefinition written = rowDefinition(name, expression, unit, enabled, symbols);
        MathPanelProbe::appendRow(*r.panel, written);

        const std::vector<MathChannelDefinition> definitions = r.definitions();
        QCOMPARE(definitions.size(), std::size_t(1));
        const MathChannelDefinition& definition = definitions.front();
        // The id and inputX have to come back unchanged, otherwise editing a row would turn it
        // into a different channel or lose part of its definition.
        QCOMPARE(definition.id, written.id);
        QCOMPARE(QString::fromStdString(definition.name), expectedName);
        QCOMPARE(QString::fromStdString(definition.expression), expression);
        QCOMPARE(QString::fromStdString(definition.unit), expectedUnit);
        QCOMPARE(definition.enabled, enabled);
        QCOMPARE(definition.inputX, written.inputX);
        QVERIFY(definition.inputY.empty());
        QVERIFY(!definition.lowPass);
        // Each text is a symbol, an equals sign and a channel id. The list comparison covers the
        // order as well.
        QCOMPARE(inputTexts(definition), inputs);
    }

    // A token keeps the channel of the chip that wrote it only while the
    // formula still writes it.
    void aTokenEditedAwayLeavesTheInputs() {
        MathPanelRig r(MathDevices::scripted);
        // The table is still empty, so the click also creates the row that the next line reads.
        r.chip(kFirstAi1)->click();
        QCOMPARE(inputTexts(r.definitions().front()), QStringList{"VMT620 · SN 1001 · AI1=usb/1001/ai1"});
        r.editor()->selectAll();
        // Typed key by key, so the formula passes through unfinished states such as "[AI". The
        // final inputs must contain neither leftovers of those nor the token of the chip.
        QTest::keyClicks(r.editor(), "[AI2]");
        QCOMPARE(r.formula(0), QString("[AI2]"));
        QCOMPARE(inputTexts(r.definitions().front()), QStringList{"AI2=usb/1002/ai2"});
    }

    // After a row is deleted and another takes its name, a third row's token
    // of that name means the row that carries it now.
    void aRowNameTakenOverBindsToItsNewRow() {
        MathPanelRig r;
        r.add(3);
        QCOMPARE(r.names(), (QStringList{"运算1", "运算2", "运算3"}));
        r.select(2);
        // Removes the formula add() wrote, so the chip's token becomes the whole text.
        r.click("clearMathFormula");
        // The chip stores more than the text: it binds 运算1 to the id of the first row. That stored
        // id is what goes stale below.
        r.chip(r.id(0).toStdString())->click();
        QCOMPARE(r.formula(2), QString("[运算1]"));

        r.select(0);
        r.click("removeMathChannel");
        // The old second row has moved up to index 0 and now takes the free name; column 1 holds
        // the name. The third row has moved to index 1.
        r.edit(0, 1, "运算1");
        r.click("validateMathChannels");
        QCOMPARE(r.notice(), QString("公式与输入引用有效；点击应用后用于下一次采集"));
        // r.id(0) is read after the deletion, so it is the id of the renamed row. An input still
        // bound to the deleted row's id would fail here.
        QCOMPARE(inputTexts(r.definitions().at(1)), QStringList{"运算1=" + r.id(0)});
    }

    // The instrument's firmware voltage is a channel a formula may name: it
    // has its chip, and "检查公式" accepts exactly what "应用并保存运算"
    // stores.
    void checkAndApplyAgree_data() {
        QTest::addColumn<QString>("formula");
        QTest::addColumn<bool>("valid");
        QTest::newRow("the firmware voltage") << "[固件校准电压] * 2" << true;
        QTest::newRow("a name no channel has") << "[电压] * 2" << false;
    }
    void checkAndApplyAgree() {
        QFETCH(QString, formula);
        QFETCH(bool, valid);
        std::vector<tovrin::ChannelDescriptor> channels = twoInstrumentChannels();
        // A copy of the first channel, so the voltage channel shares its remaining properties. It
        // has to be a copy and not a reference, because push_back() below may move the vector's
        // elements.
        tovrin::ChannelDescriptor voltage = channels.front();
        // The id is that of the source channel plus a suffix, which ties the voltage to its input
        // and keeps the two ids distinct.
        voltage.id = kFirstAi1 + tovrin::kVoltageChannelSuffix;
        voltage.name = "固件校准电压";
        voltage.calculated = true;
        voltage.deviceCalculated = true;
        voltage.sensor.unit = "µV";
        channels.push_back(voltage);
        MathPanelRig r(MathDevices::scripted, channels);

        QPushButton* chip = r.chip(voltage.id);
        QVERIFY(chip != nullptr);
        // The name occurs once among the channels, so the token is the bare name without model or
        // serial number.
        QCOMPARE(chip->property("channelToken").toString(), QStringLiteral("固件校准电压"));
        // Creates the row. The formula from the data row then replaces the chip's text; for "[电压]"
        // the symbol stored by the chip no longer matches anything in the formula and must not
        // rescue it.
        chip->click();
        r.editor()->selectAll();
        r.editor()->insert(formula); // as typed: the keyboard helpers know only ASCII
        r.click("validateMathChannels");
        // Comparing with valid tests both directions: the success text has to appear for the good
        // formula and must be absent for the bad one.
        QCOMPARE(r.notice() == QStringLiteral("公式与输入引用有效；点击应用后用于下一次采集"), valid);

        r.click("applyMathChannels");
        // Apply is clicked whatever the check said, so it has to reach the same verdict by itself:
        // one stored definition for the valid formula, none for the other.
        QCOMPARE(r.c.mathDefinitions().size(), valid ? 1U : 0U);
        if (valid) {
            QCOMPARE(inputTexts(r.c.mathDefinitions().front()),
                     QStringList{QString::fromStdString("固件校准电压=" + voltage.id)});
        }
    }
};

QTEST_MAIN(MathPanelOptionsTest)
#include "test_math_panel_options.moc"
