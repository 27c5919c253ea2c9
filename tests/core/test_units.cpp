// Unit codes and the physical-quantity catalogue: lookups at the table
// boundaries and the rules that pick a channel's displayed unit and label.
#include "core/physical_quantities.h"
#include "core/units.h"

#include <QJsonDocument>
#include <QtTest>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// Builds a channel from the columns of a data row; -1 means "absent".
ChannelDescriptor channelWith(int input, bool simulated, const QString& sensorUnit, int bridgeUnit,
                              int nameplateUnit, bool directVoltage, const QString& category,
                              bool useDefaultUnit) {
    // Whatever a row does not name keeps the descriptor's own default, so optional members stay
    // unset unless a branch below fills them.
    ChannelDescriptor channel;
    channel.input = static_cast<InputKind>(input);
    channel.simulated = simulated;
    channel.directVoltage = directVoltage;
    // An unscaled channel counts raw codes whatever its unit says, as labels() shows, so the unit
    // rules need a valid scale to be seen at all.
    channel.scale.valid = true;
    channel.sensor.unit = sensorUnit.toStdString();
    // Zero passes as a real code; only negative values mean that the channel has no nameplate.
    if (bridgeUnit >= 0) {
        // The last member marks the nameplate as validated. displayedUnit() puts in one with false
        // for the opposite case.
        channel.sensor.bridgeSettings =
            BridgeSettings{static_cast<std::uint8_t>(bridgeUnit), 1.0, 100.0, true};
    }
    if (nameplateUnit >= 0) {
        channel.sensor.voltageNameplate =
            VoltageNameplate{100.0, 0.0, static_cast<std::uint8_t>(nameplateUnit), 0.0};
    }
    // An empty category leaves the quantity unset, which is not the same as a quantity with an
    // empty key.
    if (!category.isEmpty()) {
        channel.physicalQuantity = PhysicalQuantity{category.toStdString(), "", useDefaultUnit};
    }
    return channel;
}

QJsonObject parseObject(const char* json) {
    // Text that does not parse gives an empty object and no error, so a slip in a row's JSON looks
    // like a quantity without a category.
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

} // namespace

// The tests build on each other's terms: codes and symbols first, then the category a unit belongs
// to, then the unit and label a whole channel shows, and last the stored JSON form. Expected codes
// are written as numbers, so renumbering a unit table breaks rows in several tests at once.
class UnitsTest : public QObject {
    Q_OBJECT

private slots:
    void lookupsAtTableBoundaries() {
        // The two tables share one run of codes. Host codes start at 51, right after the device's
        // last code 50, and eight of them end at 51 + 8 - 1 = 58. A new device unit would collide
        // with the first host unit.
        QCOMPARE(deviceUnitTable().size(), std::size_t{51});
        QCOMPARE(hostUnitTable().size(), std::size_t{8});
        QCOMPARE(hostUnitTable().front().code, std::uint64_t{51});

        QVERIFY(unitInfo(58).has_value());
        QCOMPARE(unitInfo(58)->symbol, std::string_view("°C"));
        QVERIFY(!unitInfo(59).has_value());
        // 255 is the answer for "no unit" in the tests below, so it must not resolve to an entry.
        QVERIFY(!unitInfo(255).has_value());
        QCOMPARE(deviceUnitInfo(50)->symbol, std::string_view("mN"));
        QCOMPARE(deviceUnitInfo(50)->displayName, std::string_view("mN（毫牛，设备扩展）"));
        // Code 51 exists, but only for the host: the device lookup stops at its own table, while
        // unitInfo() searches both.
        QVERIFY(!deviceUnitInfo(51).has_value());
        // The table keeps the plain spelling; the superscript appears only in unitSymbol(), as the
        // next test shows.
        QCOMPARE(unitInfo(7)->symbol, std::string_view("m/s2"));
    }

    void symbols_data() {
        // Qt Test checks the type of each value against its column, hence the u on every code.
        QTest::addColumn<uint>("code");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("sensitivityLabel");
        // The label starts with a space so that it can follow a number directly. The unit is put
        // in brackets because it holds a division itself: mV/m/s² would read as a different
        // quantity.
        QTest::newRow("acceleration shown with superscript") << 7u << "m/s²" << " mV/(m/s²)";
        // The "(acc)" that tells gravity from gram is dropped in the sensitivity label.
        QTest::newRow("gravity") << 8u << "g(acc)" << " mV/g";
        QTest::newRow("newton") << 4u << "N" << " mV/N";
        QTest::newRow("device extension") << 47u << "kN" << " mV/kN";
        QTest::newRow("host unit") << 58u << "°C" << " mV/°C";
        // 59 is one past the last host code. The label is wholly empty, not a bare " mV/".
        QTest::newRow("first unknown") << 59u << "" << "";
        QTest::newRow("unknown") << 200u << "" << "";
    }
    void symbols() {
        QFETCH(uint, code);
        QFETCH(QString, symbol);
        QFETCH(QString, sensitivityLabel);
        QCOMPARE(QString::fromStdString(unitSymbol(code)), symbol);
        QCOMPARE(QString::fromStdString(sensitivityUnitLabel(code)), sensitivityLabel);
    }

    void defaultCodes_data() {
        QTest::addColumn<uint>("sensorClass");
        QTest::addColumn<uint>("code");
        QTest::newRow("bridge") << 0u << 4u;
        QTest::newRow("IEPE") << 1u << 8u;
        QTest::newRow("displacement") << 2u << 17u;
        QTest::newRow("direct voltage") << 3u << 41u;
        // A class outside 0 to 3 gets 255, the code for no unit, and not a neighbour's default.
        QTest::newRow("other") << 4u << 255u;
    }
    void defaultCodes() {
        QFETCH(uint, sensorClass);
        QFETCH(uint, code);
        QCOMPARE(uint(defaultUnitCode(sensorClass)), code);
    }

    void categoryForUnit_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("key");
        QTest::newRow("device force extension") << "kN" << "force";
        // Pa suits pressure and sound pressure alike, so the unit alone cannot decide. The general
        // one has to win; sound pressure must be assigned by hand.
        QTest::newRow("pressure before sound pressure") << "Pa" << "pressure";
        QTest::newRow("device Celsius") << "C" << "temperature";
        QTest::newRow("stored acceleration symbol") << "m/s2" << "acceleration";
        QTest::newRow("raw codes") << "count" << "count";
        // Gravity is written "g(acc)" for this reason: a bare g is a gram.
        QTest::newRow("g is mass, not acceleration") << "g" << "mass";
        // The bar separates symbols, so a unit text holding one must match nothing, even where its
        // parts are known. N and kN are both force, yet "N|kN" has no category.
        QTest::newRow("separator inside") << "|N|" << "";
        QTest::newRow("two symbols") << "N|kN" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("unknown") << "furlong" << "";
    }
    void categoryForUnit() {
        QFETCH(QString, unit);
        QFETCH(QString, key);
        QCOMPARE(QString::fromStdString(quantityCategoryForUnit(unit.toStdString())), key);
    }

    void catalogueKeys() {
        // Adding or removing a category means changing this number.
        QCOMPARE(quantityCategories().size(), std::size_t{27});
        QVERIFY(isQuantityCategory("sound-pressure"));
        QVERIFY(isQuantityCategory("count"));
        // "custom" is accepted in stored settings, as quantityFromJson() shows, but it has no
        // catalogue entry and so no default unit or label to look up.
        QVERIFY(!isQuantityCategory("custom"));
        QVERIFY(!isQuantityCategory(""));
        for (const auto& category : quantityCategories()) {
            // Every label must be a translatable source text and every default unit present.
            QVERIFY(category.label != nullptr);
            QVERIFY(!category.defaultUnit.empty());
        }
    }

    // The displayed unit and its code for channels of each input kind.
    void displayedUnit_data() {
        // The numbers are cast straight to InputKind: the rows use 0 for a bridge, 1 for IEPE, 2
        // for voltage and 3 for an engineering input. Reordering that enum would silently change
        // what each row tests.
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("simulated");
        QTest::addColumn<QString>("sensorUnit");
        QTest::addColumn<int>("bridgeUnit");
        QTest::addColumn<int>("nameplateUnit");
        QTest::addColumn<bool>("directVoltage");
        QTest::addColumn<QString>("category");
        QTest::addColumn<bool>("useDefaultUnit");
        // Empty when the assigned quantity replaces nothing and the channel stays with its
        // sensor's unit.
        QTest::addColumn<QString>("defaultUnit");
        QTest::addColumn<uint>("unitCode");
        QTest::addColumn<uint>("unitCodeOrDefault");

        // N is already a force unit, so the default is not needed, although the channel allows it.
        QTest::newRow("bridge in N assigned force keeps N")
            << 0 << false << "N" << 4 << -1 << false << "force" << true << "" << 4u << 4u;
        // N does not measure pressure, so the category's default Pa replaces it and the code moves
        // from 4 to 12. The next row forbids the replacement and stays at 4.
        QTest::newRow("bridge in N assigned pressure shows Pa")
            << 0 << false << "N" << 4 << -1 << false << "pressure" << true << "Pa" << 12u << 12u;
        QTest::newRow("pressure without default unit keeps the sensor's")
            << 0 << false << "N" << 4 << -1 << false << "pressure" << false << "" << 4u << 4u;
        // The unit text N would fit force, but displayedUnit() gives this channel a nameplate that
        // was not validated. The unit therefore comes from the category; it happens to be N again,
        // which is why the default is not empty here.
        QTest::newRow("invalid bridge nameplate takes the default")
            << 0 << false << "N" << -1 << -1 << false << "force" << true << "N" << 4u << 4u;
        // Ω is host code 51, beyond the device's last code 50, so a real bridge has no code for it
        // and answers 255. The variant with a default falls back to 4. A simulated bridge, in the
        // next row, may use 51.
        QTest::newRow("real bridge resistance unit has no device code")
            << 0 << false << "N" << 4 << -1 << false << "resistance" << true << "Ω" << 255u << 4u;
        QTest::newRow("simulated bridge resistance uses the host code")
            << 0 << true << "N" << 4 << -1 << false << "resistance" << true << "Ω" << 51u << 51u;
        QTest::newRow("IEPE acceleration without nameplate")
            << 1 << false << "" << -1 << -1 << false << "acceleration" << true << "g(acc)" << 8u << 8u;
        // With a nameplate in code 7 the acceleration is shown in that unit; without one, as in
        // the row before, it is gravity, code 8.
        QTest::newRow("IEPE acceleration with m/s2 nameplate")
            << 1 << false << "" << -1 << 7 << false << "acceleration" << true << "m/s²" << 7u << 7u;
        QTest::newRow("voltage displacement ignores the unit text")
            << 2 << false << "N" << -1 << -1 << false << "" << true << "" << 17u << 17u;
        // The same input kind as the row before, but the direct-voltage flag decides ahead of both
        // the kind's usual 17 and the unit text.
        QTest::newRow("direct voltage")
            << 2 << false << "mm" << -1 << -1 << true << "" << true << "" << 41u << 41u;
        // Pa belongs to the assigned category too, so nothing is replaced, even though a lookup by
        // unit alone would say pressure. The two codes part here: 17 from the input kind, 12 from
        // the nameplate.
        QTest::newRow("voltage sound pressure in Pa keeps Pa")
            << 2 << false << "Pa" << -1 << 12 << false << "sound-pressure" << true << "" << 17u << 12u;
        QTest::newRow("voltage applied pressure in V shows Pa")
            << 2 << false << "V" << -1 << 41 << false << "applied-pressure" << true << "Pa" << 12u << 12u;
        // 53 is a host code, and the channel is not simulated: an engineering input may use host
        // codes, unlike a real bridge.
        QTest::newRow("engineering energy uses the host code")
            << 3 << false << "V" << -1 << 41 << false << "energy" << true << "J" << 53u << 53u;
        // A custom quantity has a name but no default unit, so the flag has nothing to put in
        // place.
        QTest::newRow("custom quantity never replaces")
            << 0 << false << "N" << 4 << -1 << false << "custom" << true << "" << 4u << 4u;
        // Celsius exists in both tables. A real bridge gets the device's code 1, a simulated one
        // the host's 58; with no nameplate and no assigned quantity, the second answer is the
        // bridge default 4 for both.
        QTest::newRow("real bridge in degrees Celsius")
            << 0 << false << "°C" << -1 << -1 << false << "" << true << "" << 1u << 4u;
        QTest::newRow("simulated bridge in degrees Celsius")
            << 0 << true << "°C" << -1 << -1 << false << "" << true << "" << 58u << 4u;
        // Unlike the resistance row, the unit here comes from the sensor and not from an assigned
        // quantity, so the bridge default 4 is answered in place of 255.
        QTest::newRow("real bridge with host-only unit")
            << 0 << false << "pC" << -1 << -1 << false << "" << true << "" << 4u << 4u;
        // An engineering input has no usual unit to fall back on, so both answers are 255.
        QTest::newRow("engineering unknown unit")
            << 3 << false << "furlong" << -1 << -1 << false << "" << true << "" << 255u << 255u;
        QTest::newRow("IEPE without unit")
            << 1 << false << "" << -1 << -1 << false << "" << true << "" << 8u << 8u;
    }
    void displayedUnit() {
        QFETCH(int, input);
        QFETCH(bool, simulated);
        QFETCH(QString, sensorUnit);
        QFETCH(int, bridgeUnit);
        QFETCH(int, nameplateUnit);
        QFETCH(bool, directVoltage);
        QFETCH(QString, category);
        QFETCH(bool, useDefaultUnit);
        QFETCH(QString, defaultUnit);
        QFETCH(uint, unitCode);
        QFETCH(uint, unitCodeOrDefault);
        ChannelDescriptor channel = channelWith(input, simulated, sensorUnit, bridgeUnit, nameplateUnit,
                                                directVoltage, category, useDefaultUnit);
        // Of the rows above, only "invalid bridge nameplate takes the default" meets all three
        // conditions. The bridge rows in °C and pC have no category and keep no nameplate at all.
        if (bridgeUnit < 0 && input == 0 && !category.isEmpty()) {
            // A nameplate that exists but was never validated does not count.
            channel.sensor.bridgeSettings = BridgeSettings{4, 1.0, 100.0, false};
        }
        QCOMPARE(QString::fromStdString(defaultQuantityUnit(channel)), defaultUnit);
        QCOMPARE(uint(channelUnitCode(channel)), unitCode);
        QCOMPARE(uint(channelUnitCodeOrDefault(channel)), unitCodeOrDefault);
    }

    void labels_data() {
        QTest::addColumn<QString>("sensorUnit");
        QTest::addColumn<bool>("scaleValid");
        QTest::addColumn<bool>("ttl");
        QTest::addColumn<bool>("calculated");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("customLabel");
        QTest::addColumn<QString>("fromUnit");
        QTest::addColumn<QString>("label");
        QTest::newRow("unit decides") << "kN" << true << false << false << "" << "" << "力" << "力";
        // Without a valid scale the values are raw codes, so calling them a force because the unit
        // says kN would be wrong.
        QTest::newRow("unscaled channel counts") << "kN" << false << false << false << "" << ""
                                                 << "计数" << "计数";
        QTest::newRow("empty unit") << "" << true << false << false << "" << "" << "" << "";
        QTest::newRow("separator in unit") << "N|kN" << true << false << false << "" << "" << "" << "";
        QTest::newRow("TTL input") << "kN" << true << true << false << "" << "" << "逻辑电平"
                                   << "逻辑电平";
        // A calculated channel can carry a TTL measurement type while its values are in kN, so the
        // unit decides and not the type.
        QTest::newRow("calculated TTL follows its unit") << "kN" << true << true << true << "" << ""
                                                         << "力" << "力";
        QTest::newRow("assigned category wins") << "kN" << true << false << false << "pressure" << ""
                                                << "力" << "压强";
        QTest::newRow("custom label") << "kN" << true << false << false << "custom" << "Load A"
                                      << "力" << "Load A";
        // An unknown key is passed over and the unit decides again. The JSON reader refuses such a
        // key, but a descriptor filled in directly can still hold one.
        QTest::newRow("unknown category falls back") << "Pa" << true << false << false << "bogus" << ""
                                                     << "压强" << "压强";
    }
    void labels() {
        QFETCH(QString, sensorUnit);
        QFETCH(bool, scaleValid);
        QFETCH(bool, ttl);
        QFETCH(bool, calculated);
        QFETCH(QString, category);
        QFETCH(QString, customLabel);
        QFETCH(QString, fromUnit);
        QFETCH(QString, label);
        ChannelDescriptor channel;
        channel.sensor.unit = sensorUnit.toStdString();
        channel.scale.valid = scaleValid;
        channel.calculated = calculated;
        if (ttl) {
            channel.measurementType = ChannelMeasurementTypes{MeasurementType::ttl, {}};
        }
        if (!category.isEmpty()) {
            channel.physicalQuantity =
                PhysicalQuantity{category.toStdString(), customLabel.toStdString(), true};
        }
        // The first function leaves the assigned quantity out of account; the second lets it win
        // and otherwise gives the same answer.
        QCOMPARE(quantityLabelFromUnit(channel), fromUnit);
        QCOMPARE(quantityLabel(channel), label);
    }

    void quantityFromJson_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("useDefaultUnit");
        const QByteArray longest = QByteArray(64, 'x');
        QTest::newRow("catalogue key defaults to default unit")
            << QByteArray(R"({"category":"force"})") << true << "force" << "" << true;
        QTest::newRow("catalogue key keeps sensor unit")
            << QByteArray(R"({"category":"force","useDefaultUnit":false})") << true << "force" << ""
            << false;
        // A catalogue key brings its own label, so a stored one is dropped without refusing the
        // entry.
        QTest::newRow("catalogue key ignores a label")
            << QByteArray(R"({"category":"mass","label":"x"})") << true << "mass" << "" << true;
        // Trimming comes before the checks, so outer spaces are not kept, and a label of spaces
        // alone ends up empty and is refused below.
        QTest::newRow("custom label trimmed")
            << QByteArray(R"({"category":"custom","label":"  载荷 A  "})") << true << "custom"
            << "载荷 A" << true;
        QTest::newRow("custom label of 64 characters")
            << QByteArray(R"({"category":"custom","label":")" + longest + R"("})") << true << "custom"
            << QString::fromLatin1(longest) << true;
        // The y makes 64 + 1 = 65 characters. A label that is too long is refused whole, not cut.
        QTest::newRow("custom label of 65 characters")
            << QByteArray(R"({"category":"custom","label":")" + longest + R"(y"})") << false << ""
            << "" << false;
        QTest::newRow("custom label blank")
            << QByteArray(R"({"category":"custom","label":"  "})") << false << "" << "" << false;
        QTest::newRow("custom label missing")
            << QByteArray(R"({"category":"custom"})") << false << "" << "" << false;
        QTest::newRow("custom label with control character")
            << QByteArray(R"({"category":"custom","label":"a\u0007b"})") << false << "" << "" << false;
        QTest::newRow("unknown category")
            << QByteArray(R"({"category":"bogus"})") << false << "" << "" << false;
        QTest::newRow("category not text")
            << QByteArray(R"({"category":5})") << false << "" << "" << false;
    }
    void quantityFromJson() {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        QFETCH(QString, category);
        QFETCH(QString, label);
        QFETCH(bool, useDefaultUnit);
        const auto quantity = physicalQuantityFromJson(parseObject(json.constData()));
        QCOMPARE(quantity.has_value(), accepted);
        // The other columns of a refused row are fillers and are not compared.
        if (quantity) {
            QCOMPARE(QString::fromStdString(quantity->category), category);
            QCOMPARE(QString::fromStdString(quantity->label), label);
            QCOMPARE(quantity->useDefaultUnit, useDefaultUnit);
        }
    }

    void quantityToJson() {
        // The flag is written only when false, which matches the reader taking a missing flag as
        // true.
        QCOMPARE(physicalQuantityToJson({"force", "", true}), parseObject(R"({"category":"force"})"));
        // A label is stored for custom quantities only, so this one is left out.
        QCOMPARE(physicalQuantityToJson({"force", "ignored", false}),
                 parseObject(R"({"category":"force","useDefaultUnit":false})"));
        QCOMPARE(physicalQuantityToJson({"custom", "载荷", true}),
                 parseObject(R"({"category":"custom","label":"载荷"})"));
        // What is written reads back the same.
        const PhysicalQuantity custom{"custom", "Load A", true};
        const auto back = physicalQuantityFromJson(physicalQuantityToJson(custom));
        // Stops the test here if nothing came back, before the empty optional is read.
        QVERIFY(back.has_value());
        QCOMPARE(QString::fromStdString(back->label), QString("Load A"));
    }
};

QTEST_GUILESS_MAIN(UnitsTest)
#include "test_units.moc"
