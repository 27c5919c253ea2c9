// The sensitivity units of the nameplate form and the drafts' keys and
// pruning rules, without widgets.
#include "desktop/panels/nameplate_drafts.h"
#include "desktop/panels/sensitivity_units.h"
#include "desktop/controller/settings_keys.h"
#include "tests/desktop/controller/private_storage.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace tovrin;
using namespace tovrin::desktop;

// Lets QVariant carry the enum, as the test data columns need. The macro specialises a Qt
// template, so it has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(tovrin::InputKind)

namespace {

// Sets nothing but the id and the input kind, so the channel has no reported measurement type
// unless a test adds one.
ChannelDescriptor channelOf(const std::string& id, InputKind kind) {
    ChannelDescriptor channel;
    channel.id = id;
    channel.input = kind;
    return channel;
}

// Returns the optional rather than the plain quantity because a value streamed into a test row
// must have exactly the column's type.
std::optional<PhysicalQuantity> quantity(const char* category, const char* label, bool useDefaultUnit) {
    return PhysicalQuantity{category, label, useDefaultUnit};
}

} // namespace

class NameplateEditorUnitsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each of its data rows. Several tests use
    // the same id dev/a, so a factor left by one could be read by another.
    void init() { testsupport::PrivateStorage::clearSettings(); }

    // The key hashes the channel id with the effective measurement type: a
    // bridge input without reported types is type 3.
    void settingsKeyHashesIdAndMode() {
        ChannelDescriptor channel = channelOf("dev/a", InputKind::bridge);
        // The digests are written out on purpose: a change in what is hashed would make factors
        // already stored under the old keys unreachable, and must fail here.
        QCOMPARE(sensitivityUnitSettingsKey(channel),
                 QStringLiteral("sensitivityUnits/bc904ca2491fbc9d9e4e44c47b87ab496fb0fac74228fc58c0c73ceaafa79f3c"));
        // The reported type wins over the input kind: the channel is still a bridge input, but its
        // key changes.
        channel.measurementType = ChannelMeasurementTypes{MeasurementType::iepe, {MeasurementType::iepe}};
        QCOMPARE(sensitivityUnitSettingsKey(channel),
                 QStringLiteral("sensitivityUnits/b672724f7b73276871a454fb1942460c05fe925346efe27a62d959ec312f26d4"));
    }

    // Factors from 0.001 to 1000000 are read back at both ends. The values outside that range
    // here, like a missing, infinite or non-numeric one, read as 1.0, the unscaled unit.
    void storedFactor_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<double>("read");
        QTest::newRow("none") << QVariant() << 1.0;
        QTest::newRow("µ") << QVariant(0.001) << 0.001;
        QTest::newRow("largest") << QVariant(1000000.0) << 1000000.0;
        QTest::newRow("0") << QVariant(0.0) << 1.0;
        QTest::newRow("10000000") << QVariant(10000000.0) << 1.0;
        QTest::newRow("below 0.001") << QVariant(0.0009) << 1.0;
        QTest::newRow("not finite") << QVariant(std::numeric_limits<double>::infinity()) << 1.0;
        QTest::newRow("text") << QVariant(QStringLiteral("mV")) << 1.0;
    }
    void storedFactor() {
        QFETCH(QVariant, stored);
        QFETCH(double, read);
        testsupport::PrivateStorage storage;
        const ChannelDescriptor channel = channelOf("dev/a", InputKind::bridge);
        // An invalid QVariant stands for no entry at all, so nothing is written and the key stays
        // absent.
        if (stored.isValid()) {
            applicationSettings().setValue(sensitivityUnitSettingsKey(channel), stored);
        }
        QCOMPARE(storedSensitivityUnitScale(channel), read);
    }

    // Another input mode of the same channel keeps its own choice.
    void factorIsPerMode() {
        testsupport::PrivateStorage storage;
        ChannelDescriptor channel = channelOf("dev/a", InputKind::voltage);
        channel.measurementType = ChannelMeasurementTypes{MeasurementType::voltage, {}};
        // Three steps show the separation: 0.001 is stored for voltage, IEPE still reads 1.0 and
        // then gets 1000, and back in voltage the 0.001 is unchanged. The key follows the current
        // type, so switching it is enough.
        storeSensitivityUnitScale(channel, 0.001);
        channel.measurementType->current = MeasurementType::iepe;
        QCOMPARE(storedSensitivityUnitScale(channel), 1.0);
        storeSensitivityUnitScale(channel, 1000.0);
        channel.measurementType->current = MeasurementType::voltage;
        QCOMPARE(storedSensitivityUnitScale(channel), 0.001);
    }

    // The limits are those of the base unit divided by the factor: 100 mV/V is 100 / 0.001 =
    // 100000 µV/V and 100 / 1000 = 0.1 V/V.
    void editorRange_data() {
        QTest::addColumn<InputKind>("kind");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::newRow("bridge mV/V") << InputKind::bridge << 1.0 << 6 << -100.0 << 100.0;
        QTest::newRow("bridge µV/V") << InputKind::bridge << 0.001 << 6 << -100000.0 << 100000.0;
        // A unit 1000 times larger needs three more decimals to keep the same resolution:
        // 0.000000001 V/V is 0.000001 mV/V. A smaller unit stays at 6 decimals.
        QTest::newRow("bridge V/V") << InputKind::bridge << 1000.0 << 9 << -0.1 << 0.1;
        QTest::newRow("IEPE never below 0") << InputKind::iepe << 1.0 << 6 << 0.0 << 1000000.0;
        QTest::newRow("voltage µV") << InputKind::voltage << 0.001 << 6 << -1.0e9 << 1.0e9;
        // 1000000 pC is 1 µC, and the factor's six zeros raise the decimals from 6 to 12.
        QTest::newRow("charge µC") << InputKind::engineering << 1000000.0 << 12 << -1.0 << 1.0;
    }
    void editorRange() {
        QFETCH(InputKind, kind);
        QFETCH(double, factor);
        QFETCH(int, decimals);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        const SensitivityEditorRange range = sensitivityEditorRange(kind, factor);
        QCOMPARE(range.decimals, decimals);
        QCOMPARE(range.minimum, minimum);
        QCOMPARE(range.maximum, maximum);
    }

    // Each factor says how many of the first listed unit one of the shown units holds, so the
    // first is 1.0. The type and unit columns hold raw codes, with 255 for no unit.
    void choices_data() {
        QTest::addColumn<InputKind>("kind");
        QTest::addColumn<int>("type"); // -1: no reported type
        QTest::addColumn<int>("unit");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QList<double>>("factors");
        // Shared by the units based on milli: a micro unit is 0.001 of it, a whole unit 1000.
        const QList<double> milli{1.0, 0.001, 1000.0};
        // The bridge texts are the same with N as without a unit: the sensitivity is a ratio to
        // the supply voltage, and the physical unit is not appended.
        QTest::newRow("bridge in N") << InputKind::bridge << -1 << 4 << QStringList{"mV/V", "µV/V", "V/V"} << milli;
        QTest::newRow("bridge without a unit") << InputKind::bridge << -1 << 255 << QStringList{"mV/V", "µV/V", "V/V"}
                                               << milli;
        QTest::newRow("IEPE in g") << InputKind::iepe << 1 << 8 << QStringList{"mV/g", "µV/g", "V/g"} << milli;
        // Without the parentheses mV/m/s² could be read as another quotient.
        QTest::newRow("IEPE compound unit keeps parentheses")
            << InputKind::iepe << 1 << 7 << QStringList{"mV/(m/s²)", "µV/(m/s²)", "V/(m/s²)"} << milli;
        QTest::newRow("voltage without a unit") << InputKind::voltage << 0 << 255 << QStringList{"mV", "µV", "V"}
                                                << milli;
        QTest::newRow("current input") << InputKind::engineering << 4 << 41 << QStringList{"mA/V", "µA/V", "A/V"}
                                       << milli;
        // The list starts at pC and goes up from there, so the factors are 1, 1000 and 1000000 and
        // none is below 1.
        QTest::newRow("charge input") << InputKind::engineering << 2 << 4 << QStringList{"pC/N", "nC/N", "µC/N"}
                                      << QList<double>{1.0, 1000.0, 1000000.0};
        QTest::newRow("potentiometer") << InputKind::engineering << 5 << 17 << QStringList{"%/mm"}
                                       << QList<double>{1.0};
        // Without a reported type an engineering input falls back to plain percent, with a single
        // choice.
        QTest::newRow("engineering without types") << InputKind::engineering << -1 << 255 << QStringList{"%"}
                                                   << QList<double>{1.0};
    }
    void choices() {
        QFETCH(InputKind, kind);
        QFETCH(int, type);
        QFETCH(int, unit);
        QFETCH(QStringList, texts);
        QFETCH(QList<double>, factors);
        // -1 is tested before the cast, as it marks a missing type and is no value of the enum.
        const std::optional<MeasurementType> reported =
            type < 0 ? std::nullopt : std::optional(static_cast<MeasurementType>(type));
        const QList<ComboOption> options = sensitivityUnitChoices(kind, reported, static_cast<std::uint32_t>(unit));
        QStringList shown;
        QList<double> data;
        // Texts and factors are compared as separate lists, both in order, so a factor attached to
        // the wrong text fails as well.
        for (const ComboOption& option : options) {
            shown.append(option.text);
            data.append(option.data.toDouble());
        }
        QCOMPARE(shown, texts);
        QCOMPARE(data, factors);
    }

    // The bridge shows the unit table's own symbol, the others the display one.
    void unitSymbols() {
        QCOMPARE(nameplateUnitSymbol(InputKind::bridge, 7), QStringLiteral("m/s2"));
        QCOMPARE(nameplateUnitSymbol(InputKind::iepe, 7), QStringLiteral("m/s²"));
        QCOMPARE(nameplateUnitSymbol(InputKind::bridge, 255), QString());
    }

    // Neither number is enough alone: voltage sensor and direct voltage share mode 0, bridge and
    // engineering share mode 3, and the class tells them apart.
    void draftKeys_data() {
        QTest::addColumn<InputKind>("kind");
        QTest::addColumn<bool>("directVoltage");
        QTest::addColumn<int>("sensorClass");
        QTest::addColumn<int>("mode");
        QTest::newRow("bridge") << InputKind::bridge << false << 0 << 3;
        QTest::newRow("IEPE") << InputKind::iepe << false << 1 << 1;
        QTest::newRow("voltage sensor") << InputKind::voltage << false << 2 << 0;
        QTest::newRow("direct voltage") << InputKind::voltage << true << 3 << 0;
        QTest::newRow("engineering") << InputKind::engineering << false << 4 << 3;
    }
    void draftKeys() {
        QFETCH(InputKind, kind);
        QFETCH(bool, directVoltage);
        QFETCH(int, sensorClass);
        QFETCH(int, mode);
        ChannelDescriptor channel = channelOf("dev/a", kind);
        channel.directVoltage = directVoltage;
        const NameplateDraftKey key = nameplateDraftKey(channel);
        QCOMPARE(key.channelId, std::string("dev/a"));
        QCOMPARE(int(key.sensorClass), sensorClass);
        QCOMPARE(int(key.inputMode), mode);
    }

    // Drafts survive as long as the category stays the same and the change does not newly ask for
    // the category's default unit. Setting or clearing the quantity counts as a change of
    // category.
    void quantityChange_data() {
        QTest::addColumn<std::optional<PhysicalQuantity>>("before");
        QTest::addColumn<std::optional<PhysicalQuantity>>("after");
        QTest::addColumn<bool>("keeps");
        // A typed empty optional, because std::nullopt has a type of its own and would not match
        // the column.
        const std::optional<PhysicalQuantity> none;
        QTest::newRow("both none") << none << none << true;
        QTest::newRow("unchanged") << quantity("force", "", true) << quantity("force", "", true) << true;
        QTest::newRow("quantity set") << none << quantity("force", "", true) << false;
        QTest::newRow("quantity cleared") << quantity("force", "", true) << none << false;
        QTest::newRow("another category") << quantity("force", "", true) << quantity("pressure", "", true) << false;
        QTest::newRow("new custom label") << quantity("custom", "Load", false) << quantity("custom", "Weight", false)
                                          << true;
        // As the settings load a custom quantity: with the flag, but no
        // default unit to take.
        QTest::newRow("new custom label as loaded") << quantity("custom", "Load", true)
                                                    << quantity("custom", "Weight", true) << true;
        QTest::newRow("custom to a catalogue category") << quantity("custom", "Load", true)
                                                        << quantity("force", "", false) << false;
        // The two directions differ: giving up the default unit keeps the drafts, while going back
        // to it discards them. For a custom quantity the flag has no such effect.
        QTest::newRow("explicit unit stored") << quantity("force", "", true) << quantity("force", "", false) << true;
        QTest::newRow("back to the default unit") << quantity("force", "", false) << quantity("force", "", true)
                                                  << false;
    }
    void quantityChange() {
        QFETCH(std::optional<PhysicalQuantity>, before);
        QFETCH(std::optional<PhysicalQuantity>, after);
        QFETCH(bool, keeps);
        QCOMPARE(quantityChangeKeepsDrafts(before, after), keeps);
    }

    void draftsOfChannelsThatLeft() {
        NameplateDrafts drafts;
        drafts.setBridgeDraft("a", BridgeSettings{4, 1.0, 10.0, true});
        drafts.setBridgeDraft("b", BridgeSettings{4, 2.0, 10.0, true});
        // The key is channel id, sensor class and input mode. {1, 1} is what draftKeys() expects
        // for IEPE, {2, 0} for a voltage sensor.
        drafts.setVoltageDraft({"a", 1, 1}, VoltageNameplate{100.0, 0.0, 8, 50.0});
        drafts.setVoltageDraft({"a", 2, 0}, VoltageNameplate{10.0, 0.0, 17, 5.0});
        drafts.setVoltageDraft({"c", 1, 1}, VoltageNameplate{100.0, 0.0, 8, 50.0});

        // "a" is an IEPE input now: its bridge draft and the draft of the
        // voltage mode it left go with the channels that left.
        drafts.keepChannels({channelOf("a", InputKind::iepe)});
        QVERIFY(drafts.bridgeDraft("a") == nullptr);
        // b is not in the list passed to keepChannels(), so its draft goes whatever its kind.
        QVERIFY(drafts.bridgeDraft("b") == nullptr);
        // The one draft that survives: its key equals the one the channel has now as an IEPE
        // input.
        QVERIFY((drafts.voltageDraft({"a", 1, 1}) != nullptr));
        QVERIFY((drafts.voltageDraft({"a", 2, 0}) == nullptr));
        // Class and mode match the kept draft, but the channel c is not in the list; the whole key
        // decides.
        QVERIFY((drafts.voltageDraft({"c", 1, 1}) == nullptr));

        // Removes the last draft by id alone. That nothing is left then also proves the pruning
        // above kept no other entry.
        drafts.dropChannel("a");
        QVERIFY(drafts.empty());
    }
};

QTEST_MAIN(NameplateEditorUnitsTest)
#include "test_nameplate_editor_units.moc"
