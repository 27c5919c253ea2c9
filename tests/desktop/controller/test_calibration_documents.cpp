// The pieces of the calibration documents: nameplates, exact rates, point
// arrays, bindings and revisions. Documents come from disk, so the readers are
// checked against what a damaged or foreign file may hold.
#include "archive_channels.h"
#include "desktop/controller/calibration_bindings.h"
#include "desktop/controller/calibration_documents.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/calibration_nameplate.h"
#include "tests/support/exception_text.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <QtTest>

#include <cstdint>

using namespace tovrin;
using namespace tovrin::desktop;
using testsupport::bridgeChannel;
using testsupport::messageOf;

namespace {

// Text that does not parse gives a null document and so an empty object, without any error; a
// typing slip in a row's JSON therefore shows up as missing fields, not as a parse failure.
QJsonObject objectOf(const QByteArray& text) {
    return QJsonDocument::fromJson(text).object();
}

// Comparing the complete key list catches a field that was added as well as one that was dropped.
// Expected lists have to be written in sorted order to match.
QStringList keysOf(const QJsonObject& object) {
    return object.keys(); // sorted
}

// Stands for a calibration record as the instrument holds it. Its serial differs from the one the
// tests give the channel, and 17 and 3 come back as the tail of the electrical revision and as the
// mode, so a field taken from the wrong source is noticed.
vmt620::PortableCalibration portableRecord() {
    vmt620::PortableCalibration record;
    // Each pair is abscissa first, then value. The fractions .5 and .25 are exact in binary, so
    // the points can be compared after a trip through JSON without rounding.
    record.points = {{-1000.5, -20.0}, {0.0, 0.0}, {1000.25, 20.0}};
    record.bridgeSettings = BridgeSettings{46, 2.0, 50.0, true};
    record.sensorIdentity = "TEDS-42";
    record.revision = "voltage-loading/2024-01-02T03:04:05.006Z";
    record.tableSequence = 17;
    record.gain = 32;
    record.calibrationMode = 3;
    record.sensorDirection = 1;
    record.sixWire = true;
    record.conditionsBound = 1;
    return record;
}

} // namespace

class CalibrationDocumentsTest : public QObject {
    Q_OBJECT

private slots:
    // The sensor class decides which unit stands in for a missing one and whether the sensitivity
    // is converted. In refused rows only the -1 counts; the zeros beside it fill the columns and
    // are not compared.
    void nameplates_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<uint>("sensorClass");
        QTest::addColumn<double>("sensitivity");
        QTest::addColumn<double>("zeroVolts");
        QTest::addColumn<int>("unitCode"); // -1: refused
        QTest::addColumn<double>("range");
        // A class 1 sensitivity with unit 7 is read as per g and divided by standard gravity:
        // 9.80665 / 9.80665 = 1.0 per m/s².
        QTest::newRow("IEPE per g in m/s²") << QByteArray(R"({"sensitivity": 9.80665, "zeroVolts": 0, "unitCode": 7})")
                                            << 1u << 1.0 << 0.0 << 7 << 0.0;
        // The flag says that the sensitivity already refers to the output unit, so the same
        // 9.80665 must pass through undivided.
        QTest::newRow("IEPE per output unit")
            << QByteArray(R"({"sensitivity": 9.80665, "zeroVolts": 0, "unitCode": 7, "perOutputUnit": true})") << 1u
            << 9.80665 << 0.0 << 7 << 0.0;
        // The default unit has to be settled before the conversion is chosen: without a code the
        // class 1 nameplate becomes unit 7 and is still divided, 19.6133 / 9.80665 = 2.0.
        QTest::newRow("IEPE without unit is m/s²") << QByteArray(R"({"sensitivity": 19.6133, "zeroVolts": 0})") << 1u
                                                   << 2.0 << 0.0 << 7 << 0.0;
        QTest::newRow("IEPE in g is not converted")
            << QByteArray(R"({"sensitivity": 100, "zeroVolts": 0, "unitCode": 8, "range": 50})") << 1u << 100.0
            << 0.0 << 8 << 50.0;
        QTest::newRow("direct voltage defaults to V") << QByteArray(R"({"sensitivity": 1000, "zeroVolts": 0.5})")
                                                      << 3u << 1000.0 << 0.5 << 41 << 0.0;
        QTest::newRow("displacement defaults to mm") << QByteArray(R"({"sensitivity": 50, "zeroVolts": -0.25})")
                                                     << 2u << 50.0 << -0.25 << 17 << 0.0;
        QTest::newRow("bridge defaults to N") << QByteArray(R"({"sensitivity": 2, "zeroVolts": 0})") << 0u << 2.0
                                              << 0.0 << 4 << 0.0;
        // 58 is the highest code accepted here; together with the refused 59 further down it pins
        // the upper end of the range.
        QTest::newRow("display-only unit") << QByteArray(R"({"sensitivity": 2, "zeroVolts": 0, "unitCode": 58})")
                                           << 4u << 2.0 << 0.0 << 58 << 0.0;
        // Class 4 has no default to fall back on, so the same two fields that suffice for a bridge
        // are refused here.
        QTest::newRow("engineering needs its unit") << QByteArray(R"({"sensitivity": 2, "zeroVolts": 0})") << 4u
                                                    << 0.0 << 0.0 << -1 << 0.0;
        QTest::newRow("sensitivity as text") << QByteArray(R"({"sensitivity": "2", "zeroVolts": 0})") << 3u << 0.0
                                             << 0.0 << -1 << 0.0;
        QTest::newRow("zero volts missing") << QByteArray(R"({"sensitivity": 2})") << 3u << 0.0 << 0.0 << -1 << 0.0;
        QTest::newRow("unit 59") << QByteArray(R"({"sensitivity": 2, "zeroVolts": 0, "unitCode": 59})") << 3u << 0.0
                                 << 0.0 << -1 << 0.0;
        // 256 becomes 0 when cut to eight bits, so a range check made after such a narrowing would
        // let it pass as a valid code.
        QTest::newRow("unit 256") << QByteArray(R"({"sensitivity": 2, "zeroVolts": 0, "unitCode": 256})") << 3u
                                  << 0.0 << 0.0 << -1 << 0.0;
        QTest::newRow("unit -1") << QByteArray(R"({"sensitivity": 2, "zeroVolts": 0, "unitCode": -1})") << 3u << 0.0
                                 << 0.0 << -1 << 0.0;
        // Truncation would turn 4.5 into 4, which is an accepted code, so a fraction has to be
        // refused before any conversion to an integer.
        QTest::newRow("unit 4.5") << QByteArray(R"({"sensitivity": 2, "zeroVolts": 0, "unitCode": 4.5})") << 3u
                                  << 0.0 << 0.0 << -1 << 0.0;
        QTest::newRow("unit as text") << QByteArray(R"({"sensitivity": 2, "zeroVolts": 0, "unitCode": "41"})") << 3u
                                      << 0.0 << 0.0 << -1 << 0.0;
        // A null is not the same as an absent member: leaving the unit out gives class 3 its
        // default 41, while an explicit null is refused.
        QTest::newRow("unit null") << QByteArray(R"({"sensitivity": 2, "zeroVolts": 0, "unitCode": null})") << 3u
                                   << 0.0 << 0.0 << -1 << 0.0;
        // The range is optional and reads as 0 when absent, but a present range of the wrong type
        // must not quietly become that 0.
        QTest::newRow("range as text") << QByteArray(R"({"sensitivity": 2, "zeroVolts": 0, "range": "5"})") << 3u
                                       << 0.0 << 0.0 << -1 << 0.0;
    }
    // Refused rows end after the message check. Accepted rows are parsed, compared, written out
    // and parsed again with the same sensor class, because the class is not taken from the JSON.
    void nameplates() {
        QFETCH(QByteArray, json);
        QFETCH(uint, sensorClass);
        QFETCH(double, sensitivity);
        QFETCH(double, zeroVolts);
        QFETCH(int, unitCode);
        QFETCH(double, range);
        const QJsonObject object = objectOf(json);
        if (unitCode < 0) {
            // The text is compared character by character, and the different kinds of bad input
            // share this one message.
            QCOMPARE(messageOf<std::invalid_argument>([&] { parseVoltageNameplate(object, sensorClass); }),
                     QStringLiteral("无效的电压传感器铭牌参数"));
            return;
        }
        const VoltageNameplate nameplate = parseVoltageNameplate(object, sensorClass);
        // QCOMPARE allows doubles a tiny relative difference, so a quotient such as 19.6133 /
        // 9.80665 need not match to the last bit. Against an expected 0.0 that tolerance vanishes
        // and only zero passes.
        QCOMPARE(nameplate.sensitivity, sensitivity);
        QCOMPARE(nameplate.zeroVolts, zeroVolts);
        QCOMPARE(int(nameplate.unitCode), unitCode);
        QCOMPARE(nameplate.range, range);
        // What is written reads back unchanged, per output unit.
        const VoltageNameplate again = parseVoltageNameplate(voltageNameplateJson(nameplate), sensorClass);
        // Guards against a second conversion: if the written 1.0 were taken as per g again, it
        // would come back as about 0.102.
        QCOMPARE(again.sensitivity, nameplate.sensitivity);
        QCOMPARE(again.unitCode, nameplate.unitCode);
        QCOMPARE(again.range, nameplate.range);
    }

    void sensorClassOfTheNameplateRules_data() {
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("directVoltage");
        QTest::addColumn<uint>("sensorClass");
        QTest::newRow("bridge") << 0 << false << 0u;
        QTest::newRow("IEPE") << 1 << false << 1u;
        // This row and the next share input kind 2 and differ in the direct-voltage flag alone,
        // which moves the class from 2 to 3.
        QTest::newRow("displacement") << 2 << false << 2u;
        QTest::newRow("direct voltage") << 2 << true << 3u;
        // The flag is set here too, yet the class is 4, so kind 3 must not be mistaken for a
        // direct voltage input.
        QTest::newRow("engineering") << 3 << true << 4u;
    }
    void sensorClassOfTheNameplateRules() {
        QFETCH(int, input);
        QFETCH(bool, directVoltage);
        QFETCH(uint, sensorClass);
        QCOMPARE(nameplateSensorClass(testsupport::voltageInput(static_cast<InputKind>(input), 5.0, directVoltage)),
                 sensorClass);
    }

    // The simulated bridge has a nameplate form of its own, with the serial added. It must still
    // be readable by the ordinary parser as class 0.
    void simulatedBridgeNameplateKeepsTheSerialText() {
        const QJsonObject object = simulatedBridgeNameplateJson(VoltageNameplate{2.5, 0.3, 4, 100.0}, "unknown");
        QCOMPARE(keysOf(object),
                 (QStringList{"perOutputUnit", "range", "sensitivity", "serial", "unitCode", "zeroVolts"}));
        QCOMPARE(object.value("serial").toString(), QStringLiteral("unknown"));
        // The zero offset is not carried over: 0.3 goes in and 0 is written. The key stays in the
        // object, since the parser refuses a nameplate without it.
        QCOMPARE(object.value("zeroVolts").toDouble(), 0.0);
        QCOMPARE(parseVoltageNameplate(object, 0).sensitivity, 2.5);
    }

    // The column holds a piece of raw JSON, so the inner quotes matter: "4800" in quotes is a
    // text, 4800 without them a number. Zero can mark a refusal because a rate part of zero is
    // itself refused.
    void exactRateParts_data() {
        QTest::addColumn<QByteArray>("numerator");
        QTest::addColumn<quint64>("expected"); // 0: refused
        QTest::newRow("text") << QByteArray(R"("4800")") << quint64(4800);
        // This is 2^64 - 1, the largest value of the 64-bit field; the row "one too large" adds
        // one and must be refused instead of wrapping to 0.
        QTest::newRow("largest") << QByteArray(R"("18446744073709551615")") << quint64(18446744073709551615ull);
        // Rate parts are accepted as text only. A JSON number commonly passes through a double,
        // which holds whole numbers exactly only up to 2^53.
        QTest::newRow("JSON number") << QByteArray("4800") << quint64(0);
        QTest::newRow("zero") << QByteArray(R"("0")") << quint64(0);
        QTest::newRow("negative") << QByteArray(R"("-1")") << quint64(0);
        QTest::newRow("one too large") << QByteArray(R"("18446744073709551616")") << quint64(0);
        // Lenient parsers such as strtoull take a leading plus sign or blank. Refusing both here
        // and in the next row leaves one accepted spelling for a number.
        QTest::newRow("plus sign") << QByteArray(R"("+1")") << quint64(0);
        QTest::newRow("blank") << QByteArray(R"(" 1")") << quint64(0);
        QTest::newRow("trailing text") << QByteArray(R"("48Hz")") << quint64(0);
        QTest::newRow("fraction") << QByteArray(R"("1.0")") << quint64(0);
        QTest::newRow("empty") << QByteArray(R"("")") << quint64(0);
        QTest::newRow("null") << QByteArray("null") << quint64(0);
    }
    void exactRateParts() {
        QFETCH(QByteArray, numerator);
        QFETCH(quint64, expected);
        // The denominator is a valid "1" throughout, so a refusal can only be due to the numerator
        // under test.
        const QJsonObject rate = objectOf(R"({"denominator": "1", "numerator": )" + numerator + "}");
        if (expected == 0) {
            // Refusals are checked through the reader of the whole rate, accepted values through
            // the reader of a single field, so the rows exercise both entry points.
            QCOMPARE(messageOf<std::runtime_error>([&] { readExactRate(rate); }),
                     QStringLiteral("Invalid exact sample rate metadata"));
        } else {
            QCOMPARE(readExactRateField(rate, u"numerator"), expected);
        }
        // Runs for each row, good or bad: an absent field gives the same message as a malformed
        // one and never a default rate.
        QCOMPARE(messageOf<std::runtime_error>([&] { readExactRateField(rate, u"missing"); }),
                 QStringLiteral("Invalid exact sample rate metadata"));
    }

    // The denominator is 2^53 + 1, the first whole number a double cannot hold. Passing through a
    // double would turn ...993 into ...992, and the numerator would be rounded up to 2^64.
    void exactRatesKeepEveryBit() {
        const SampleRate rate{18446744073709551615ull, 9007199254740993ull};
        const QJsonObject json = exactRateJson(rate);
        QCOMPARE(json.value("numerator").toString(), QStringLiteral("18446744073709551615"));
        const SampleRate read = readExactRate(json);
        QCOMPARE(read.numerator, rate.numerator);
        QCOMPARE(read.denominator, rate.denominator);
    }

    void pointArrays_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("accepted");
        // The abscissa falls from 5 to -3.5, so a reader that sorted its points would fail the
        // comparison in the test body.
        QTest::newRow("two points, order kept") << QByteArray(R"([{"raw": 5, "value": 1}, {"raw": -3.5, "value": 0}])")
                                                << true;
        // An empty array is well formed at this level; the point reader sets no minimum count.
        QTest::newRow("empty") << QByteArray("[]") << true;
        // The member set must match exactly. An unknown extra member causes a refusal instead of
        // being dropped silently and lost at the next write.
        QTest::newRow("a third member") << QByteArray(R"([{"raw": 5, "value": 1, "note": "x"}])") << false;
        QTest::newRow("value missing") << QByteArray(R"([{"raw": 5}])") << false;
        // The caller names the abscissa it expects. A table keyed by microvolts therefore cannot
        // be taken for one of raw codes, although its numbers look just as plausible.
        QTest::newRow("other abscissa") << QByteArray(R"([{"voltageUv": 5, "value": 1}])") << false;
        QTest::newRow("value as text") << QByteArray(R"([{"raw": 5, "value": "1"}])") << false;
        QTest::newRow("raw null") << QByteArray(R"([{"raw": null, "value": 1}])") << false;
        // One bad element spoils the array. Skipping it would leave a curve with fewer points than
        // were stored.
        QTest::newRow("an element that is no object") << QByteArray(R"([{"raw": 5, "value": 1}, [5, 1]])") << false;
    }
    void pointArrays() {
        QFETCH(QByteArray, json);
        QFETCH(bool, accepted);
        const QJsonArray array = QJsonDocument::fromJson(json).array();
        if (!accepted) {
            QCOMPARE(messageOf<std::runtime_error>([&] { parseCalibrationPoints(array, kRawAbscissa); }),
                     QStringLiteral("Invalid calibration point metadata"));
            return;
        }
        const CalibrationPoints points = parseCalibrationPoints(array, kRawAbscissa);
        QCOMPARE(points.size(), std::size_t(array.size()));
        // Writing the parsed points must give back the same array, elements in the same order, so
        // reading neither reorders nor alters them.
        QCOMPARE(calibrationPointsJson(points, kRawAbscissa), array);
    }

    // Rates are tenths of a hertz, so 48000 means 4800 Hz. The extra keys are those expected on
    // top of the fixed set, which shows when an optional field is left out altogether.
    void bridgeBindings_data() {
        QTest::addColumn<uint>("bridgeType");
        QTest::addColumn<quint64>("rateNumerator"); // over denominator 10
        QTest::addColumn<QString>("rawCodeBasis");
        QTest::addColumn<QStringList>("extraKeys");
        QTest::addColumn<QString>("basis");
        QTest::addColumn<QString>("profile");
        // A full bridge writes no bridgeType at all, while types 1 and 2 do; a binding without the
        // key therefore stands for a full bridge.
        QTest::newRow("full bridge") << 0u << quint64(48000) << "" << QStringList{} << "" << "";
        QTest::newRow("half bridge") << 1u << quint64(48000) << "" << QStringList{"bridgeType"} << "" << "";
        QTest::newRow("quarter bridge") << 2u << quint64(48000) << "" << QStringList{"bridgeType"} << "" << "";
        QTest::newRow("one-part basis at 10 Hz") << 0u << quint64(100) << "adc-reset-offset-v1"
                                                 << QStringList{"rawCodeBasis"} << "adc-reset-offset-v1" << "";
        // The text before the slash becomes the basis and the text after it the filter profile.
        // The profile is kept at 500 / 10 = 50 Hz but dropped at 600 / 10 = 60 Hz in the next row,
        // where the basis alone remains.
        QTest::newRow("two-part basis at 50 Hz")
            << 0u << quint64(500) << "adc-reset-offset-v1/low-sinc1-chop-v1"
            << QStringList{"filterProfile", "rawCodeBasis"} << "adc-reset-offset-v1" << "low-sinc1-chop-v1";
        QTest::newRow("two-part basis at 60 Hz") << 0u << quint64(600) << "adc-reset-offset-v1/low-sinc1-chop-v1"
                                                 << QStringList{"rawCodeBasis"} << "adc-reset-offset-v1" << "";
        // Splitting at the last slash would give "a/b" and "c"; splitting at each would lose a
        // part. The expected result is "a" and "b/c".
        QTest::newRow("only the first slash splits") << 0u << quint64(10) << "a/b/c"
                                                     << QStringList{"filterProfile", "rawCodeBasis"} << "a" << "b/c";
    }
    void bridgeBindings() {
        QFETCH(uint, bridgeType);
        QFETCH(quint64, rateNumerator);
        QFETCH(QString, rawCodeBasis);
        QFETCH(QStringList, extraKeys);
        QFETCH(QString, basis);
        QFETCH(QString, profile);
        ChannelDescriptor channel = bridgeChannel("ch1", "SN-7");
        channel.bridgeType = bridgeType;
        channel.rate = {rateNumerator, 10};
        const QJsonObject binding = bridgeCalibrationBinding(channel, rawCodeBasis);
        // These ten keys are present whatever the bridge type, rate or basis. The optional ones
        // are added and the list sorted again, because the object returns its keys in sorted
        // order.
        QStringList keys{"channel", "direction", "gain", "range", "rate", "sensitivityMvPerV", "sensorSerial",
                         "sensorValid", "sixWire", "unitCode"};
        keys += extraKeys;
        keys.sort();
        QCOMPARE(keysOf(binding), keys);
        // An absent key reads as an empty text, so this comparison alone could not tell absent
        // from empty; the key list above settles that.
        QCOMPARE(binding.value("rawCodeBasis").toString(), basis);
        QCOMPARE(binding.value("filterProfile").toString(), profile);
        if (bridgeType != 0) {
            QCOMPARE(binding.value("bridgeType").toInt(), int(bridgeType));
        }
    }

    // First the binding of a channel whose bridge settings have not been filled in, then one where
    // the settings, direction, gain and wiring are changed, to see each value arrive under its own
    // key.
    void bridgeBindingOfTheSensor() {
        ChannelDescriptor channel = bridgeChannel("ch1", "SN-7");
        const QJsonObject bare = bridgeCalibrationBinding(channel, {});
        QCOMPARE(bare.value("unitCode").toInt(), 4);
        QCOMPARE(bare.value("sensitivityMvPerV").toDouble(), 0.0);
        QCOMPARE(bare.value("range").toDouble(), 0.0);
        // The default passed to toBool is the opposite of the expected value, so a missing key
        // would fail here instead of passing as false. The sixWire check further down does the
        // same.
        QCOMPARE(bare.value("sensorValid").toBool(true), false);

        channel.sensor.bridgeSettings = BridgeSettings{46, 1.9876, 500.0, true};
        channel.sensor.direction = 1;
        channel.gain = 64;
        channel.sixWire = false;
        const QJsonObject binding = bridgeCalibrationBinding(channel, {});
        QCOMPARE(binding.value("channel").toString(), QStringLiteral("ch1"));
        QCOMPARE(binding.value("sensorSerial").toString(), QStringLiteral("SN-7"));
        QCOMPARE(binding.value("unitCode").toInt(), 46);
        QCOMPARE(binding.value("sensitivityMvPerV").toDouble(), 1.9876);
        QCOMPARE(binding.value("range").toDouble(), 500.0);
        QCOMPARE(binding.value("sensorValid").toBool(), true);
        QCOMPARE(binding.value("direction").toInt(), 1);
        QCOMPARE(binding.value("gain").toInt(), 64);
        QCOMPARE(binding.value("sixWire").toBool(true), false);
        // The rate is stored in the same exact text form as elsewhere, numerator and denominator
        // apart, not as a floating-point frequency.
        QCOMPARE(binding.value("rate").toObject(), exactRateJson({4800, 1}));
    }

    void voltageBinding() {
        ChannelDescriptor channel = testsupport::voltageInput(InputKind::iepe, std::nullopt);
        QJsonObject binding = voltageCalibrationBinding(channel);
        QCOMPARE(keysOf(binding), (QStringList{"channelId", "deviceId", "gain", "inputCalibrationRevision", "rate",
                                               "sensorSerial", "voltageLimit"}));
        // A channel without a limit writes the number 0 and keeps the key. The default of -1 tells
        // that written 0 from a missing member.
        QCOMPARE(binding.value("voltageLimit").toDouble(-1), 0.0);
        QCOMPARE(binding.value("deviceId").toString(), QStringLiteral("dev1"));
        QCOMPARE(binding.value("channelId").toString(), QStringLiteral("dev1/ch1"));
        QCOMPARE(binding.value("inputCalibrationRevision").toString(), QStringLiteral("input-cal/3"));
        channel.voltageLimit = 5.0;
        QCOMPARE(voltageCalibrationBinding(channel).value("voltageLimit").toDouble(), 5.0);
    }

    // The document draws on two sources: the channel supplies its id and bridge type, the
    // instrument record the curve, the sensor identity and the settings.
    void voltageLoadingDocumentPresentsTheInstrumentRecord() {
        ChannelDescriptor channel = bridgeChannel("ch1", "SN-7");
        channel.bridgeType = 2;
        const QJsonObject document = voltageLoadingDocument(channel, portableRecord());
        QCOMPARE(keysOf(document),
                 (QStringList{"binding", "enabled", "format", "inputUnit", "mode", "points", "revision"}));
        QCOMPARE(document.value("format").toInt(), 2);
        QCOMPARE(document.value("enabled").toBool(), true);
        QCOMPARE(document.value("inputUnit").toString(), QStringLiteral("µV"));
        QCOMPARE(document.value("mode").toInt(), 3);
        // The points are stored under the microvolt abscissa, so they have to be read back with
        // that key; the raw-code key would be refused.
        QCOMPARE(parseCalibrationPoints(document.value("points").toArray(), kVoltageUvAbscissa),
                 portableRecord().points);
        const QJsonObject binding = document.value("binding").toObject();
        // Rate and raw-code basis appear in ordinary bridge bindings but must be absent here, so a
        // document of this form cannot be matched by comparing the two kinds of binding whole.
        QVERIFY(!binding.contains("rate") && !binding.contains("rawCodeBasis"));
        QCOMPARE(binding.value("channel").toString(), QStringLiteral("ch1"));
        QCOMPARE(binding.value("bridgeType").toInt(), 2);
        // The serial is the record's TEDS-42, not the channel's SN-7: the binding names the sensor
        // the curve was stored for.
        QCOMPARE(binding.value("sensorSerial").toString(), QStringLiteral("TEDS-42"));
        QCOMPARE(binding.value("unitCode").toInt(), 46);
        QCOMPARE(binding.value("direction").toInt(), 1);
        // The record's table sequence, 17, forms the tail, so a record with another sequence
        // yields a different electrical revision.
        QCOMPARE(binding.value("electricalRevision").toString(), QStringLiteral("firmware-electrical-v1/17"));
    }

    void nameplateFieldsCopyBetweenBindings() {
        QJsonObject target = bridgeCalibrationBinding(bridgeChannel(), {});
        const QJsonObject source{{"unitCode", 46}, {"range", 20.0}, {"sensitivityMvPerV", 1.0}, {"gain", 128}};
        // The target starts out with sensorValid, as bridge bindings carry it. The copy mirrors
        // absence too: it removes the key instead of leaving a stale value beside the new
        // nameplate fields.
        copyNameplateBindingFields(target, source);
        QCOMPARE(target.value("unitCode").toInt(), 46);
        QCOMPARE(target.value("range").toDouble(), 20.0);
        QCOMPARE(target.value("sensitivityMvPerV").toDouble(), 1.0);
        QVERIFY(!target.contains("sensorValid")); // absent in the source
        QCOMPARE(target.value("gain").toInt(), 32); // not a nameplate field
    }

    // The method is recognised by the start of the revision text, slash included and case
    // respected. A revision that is missing or not a text simply counts as not multipoint.
    void multipointRevisions_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("multipoint");
        QTest::newRow("multipoint") << QByteArray(R"({"revision": "multipoint/2024-01-01T00:00:00.000Z"})") << true;
        QTest::newRow("loading") << QByteArray(R"({"revision": "loading/2024-01-01T00:00:00.000Z"})") << false;
        QTest::newRow("case differs") << QByteArray(R"({"revision": "Multipoint/x"})") << false;
        QTest::newRow("no slash") << QByteArray(R"({"revision": "multipoint"})") << false;
        QTest::newRow("not a text") << QByteArray(R"({"revision": 1})") << false;
        QTest::newRow("missing") << QByteArray("{}") << false;
    }
    void multipointRevisions() {
        QFETCH(QByteArray, document);
        QFETCH(bool, multipoint);
        QCOMPARE(isMultipointRevision(objectOf(document)), multipoint);
    }

    void revisionsCarryTheUtcTimeWithMilliseconds() {
        const QDateTime utc(QDate(2024, 5, 6), QTime(7, 8, 9, 10), Qt::UTC);
        QCOMPARE(calibrationRevision(kMultipointMethod, utc), QStringLiteral("multipoint/2024-05-06T07:08:09.010Z"));
        // The same instant reads 15:08:09.010 at eight hours east, yet the revision must show
        // 07:08:09.010Z; otherwise the Z would label a local time. The 10 ms are padded to three
        // digits.
        const QDateTime shanghai = utc.toTimeZone(QTimeZone(8 * 3600));
        QCOMPARE(calibrationRevision(kIepeMethod, shanghai), QStringLiteral("iepe-ac-rms/2024-05-06T07:08:09.010Z"));
    }

    void bridgeLoadingDocumentMarksTheNaturalZero() {
        BridgeLoadingCurve curve;
        curve.binding = bridgeCalibrationBinding(bridgeChannel(), "adc-reset-offset-v1");
        curve.points = {{-100.0, -1.5}, {0.0, 0.0}, {100.0, 1.5}};
        curve.revision = "loading/2024-01-01T00:00:00.000Z";
        curve.mode = 2;
        QJsonObject document = bridgeLoadingDocument(curve);
        QCOMPARE(keysOf(document), (QStringList{"binding", "enabled", "format", "mode", "naturalZero", "points",
                                                "revision", "valueEncoding"}));
        // isNull is false for a missing key, so this demands an explicit null: a curve without a
        // natural zero says so in the document.
        QVERIFY(document.value("naturalZero").isNull());
        QCOMPARE(document.value("valueEncoding").toString(), QStringLiteral("milli-unit"));
        QCOMPARE(parseCalibrationPoints(document.value("points").toArray(), kRawAbscissa), curve.points);
        curve.naturalZero = -12.0;
        QCOMPARE(bridgeLoadingDocument(curve).value("naturalZero").toDouble(), -12.0);
    }

    void voltageInputDocumentsNameTheirMethod_data() {
        QTest::addColumn<int>("input");
        QTest::addColumn<bool>("directVoltage");
        QTest::addColumn<QString>("method");
        QTest::newRow("IEPE") << 1 << false << "iepe-ac-rms";
        QTest::newRow("direct voltage") << 2 << true << "direct-voltage";
        QTest::newRow("displacement") << 2 << false << "lvdt-voltage";
    }
    void voltageInputDocumentsNameTheirMethod() {
        QFETCH(int, input);
        QFETCH(bool, directVoltage);
        QFETCH(QString, method);
        const ChannelDescriptor channel =
            testsupport::voltageInput(static_cast<InputKind>(input), 5.0, directVoltage);
        VoltageInputCurve curve;
        curve.enabled = true;
        curve.unit = "m/s²";
        curve.points = {{0.1, 1.0}, {0.2, 2.0}};
        // The revision starts with the method name, but the document's method must follow from the
        // channel, which is what the rows vary.
        curve.revision = method + "/2024-01-01T00:00:00.000Z";
        // Reference frequency, unit code and range are still unset, and the key list proves that
        // they are left out, not written as null or 0. They are filled in afterwards and must then
        // appear.
        const QJsonObject plain = voltageInputCalibrationDocument(channel, curve);
        QCOMPARE(keysOf(plain), (QStringList{"binding", "enabled", "format", "method", "points", "revision", "unit"}));
        QCOMPARE(plain.value("method").toString(), method);
        QCOMPARE(plain.value("binding").toObject(), voltageCalibrationBinding(channel));
        curve.referenceFrequencyHz = 159.2;
        curve.unitCode = 7;
        curve.range = 50.0;
        const QJsonObject full = voltageInputCalibrationDocument(channel, curve);
        QCOMPARE(full.value("referenceFrequencyHz").toDouble(), 159.2);
        QCOMPARE(full.value("unitCode").toInt(), 7);
        QCOMPARE(full.value("range").toDouble(), 50.0);
    }

    void multipointSettingsHoldTheFrequencyOnlyForIepe() {
        // Passing no frequency omits the key entirely. The function goes by the argument it is
        // given, so it is the caller who decides whether a frequency belongs in the settings.
        QCOMPARE(keysOf(multipointSettingsDocument(4, 100.0, std::nullopt)), (QStringList{"range", "unitCode"}));
        QCOMPARE(multipointSettingsDocument(7, 50.0, 159.2).value("referenceFrequencyHz").toDouble(), 159.2);
    }
};

QTEST_GUILESS_MAIN(CalibrationDocumentsTest)
#include "test_calibration_documents.moc"
