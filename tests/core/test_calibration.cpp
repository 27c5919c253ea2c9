// Calibration mathematics: nameplate validation and scales, loading and IEPE
// calibrations, the natural zero, the envelope reduction and the stand-alone
// calibration table, each at the boundaries of what it accepts.
#include "core/calibration.h"
#include "core/calibration_table.h"
#include "core/envelope.h"

#include <QtTest>

#include <cmath>
#include <limits>
#include <random>

using namespace tovrin;

namespace {

// NaN compares false with everything, so a limit check written as "value too small or value too
// large" would let it through. The rows that use this constant show that it is refused wherever a
// number is required.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Copies x and y in the given order and does not sort, so a row with unsorted points reaches the
// tested function as written. x is the measured input (raw code or voltage) and y the load or
// reference amplitude.
CalibrationPoints toPoints(const QList<QPointF>& list) {
    CalibrationPoints points;
    for (const QPointF& p : list) {
        points.emplace_back(p.x(), p.y());
    }
    return points;
}

// The reverse of toPoints, so that results can be compared with the QList<QPointF> data columns.
// Equality of QPointF is approximate in Qt, so these list comparisons tolerate rounding in the
// last digits but still detect a wrong order or length.
QList<QPointF> toList(const CalibrationPoints& points) {
    QList<QPointF> list;
    for (const auto& [x, y] : points) {
        list.append(QPointF(x, y));
    }
    return list;
}

// The message of the invalid_argument a call throws, or empty when it succeeds.
template <typename Call>
QString refusal(Call&& call) {
    // std::invalid_argument is the one type turned into text. Any other exception leaves this
    // helper and fails the test, so a function that changes its exception type is noticed even
    // when the message stays the same.
    try {
        call();
    } catch (const std::invalid_argument& error) {
        // The messages hold Chinese text encoded as UTF-8, so the conversion must not depend on
        // the local 8-bit encoding.
        return QString::fromUtf8(error.what());
    }
    // Returns a null QString, which compares equal to the "" that accepted rows use as their
    // expected message.
    return {};
}

// The arguments come in a different order from the fields of BridgeSettings, which starts with the
// unit. Sensitivity and range are both double, so swapping them at a call would compile without a
// warning. The defaults describe an entered nameplate with an accepted unit, so callers name just
// what they vary.
SensorInfo bridgeSensor(double sensitivity, double range, std::uint8_t unit = 4, bool valid = true) {
    SensorInfo sensor;
    sensor.bridgeSettings = BridgeSettings{unit, sensitivity, range, valid};
    return sensor;
}

// The last field marks the six-wire connection, which the nameplate scales require: the four-wire
// row of unusableNameplateGivesRawCodes falls back to raw codes.
InputConfiguration sixWireAtGain(std::uint16_t gain) {
    return InputConfiguration{SampleRate{4800, 1}, gain, true};
}

// Both flags default to clear. Callers also pass bool expressions, which become 0 or 1 in the
// 8-bit fields.
SeriesPoint point(double time, double value, std::uint8_t gap = 0, std::uint8_t overRange = 0) {
    return SeriesPoint{time, value, gap, overRange};
}

// The tests compare the complete text, so rewording a message in the calibration code means
// changing it here too. Because different checks have different messages, a row with several
// faults also shows which check runs first.
const QString kUnitMessage = QStringLiteral("请选择传感器单位");
const QString kSensitivityMessage = QStringLiteral("传感器灵敏度须为非零数，范围 -100 至 100 mV/V");
const QString kRangeMessage = QStringLiteral("量程须大于 0，最大为 16777.215（所选单位）");
const QString kCountMessage = QStringLiteral("标定需要 2 至 11 个有效加载点");
const QString kStorableMessage = QStringLiteral("标定点超出设备可保存的范围");
const QString kDuplicateMessage = QStringLiteral("加载点的原始码或载荷重复，无法建立标定曲线");
const QString kMonotonicMessage = QStringLiteral("载荷与原始码不单调，请检查加载方向和采集点");
const QString kIepeInputMessage = QStringLiteral("IEPE 标定需要 2 至 11 个有效的正 RMS 点和参考频率");
const QString kIepeOrderMessage = QStringLiteral("IEPE 标定的实测电压与参考幅值必须同向递增，且不能重复");
const QString kIepeFitMessage = QStringLiteral("IEPE 标定拟合的灵敏度无效");
const QString kVoltageNameplateMessage = QStringLiteral("Invalid voltage sensor nameplate");

} // namespace

// Qt Test runs each private slot, and a slot whose name ends in _data fills the table for the slot
// without that ending, which then runs once per row. The slots share no member data, so they can
// be run singly or in another order.
class CalibrationTest : public QObject {
    Q_OBJECT

private slots:
    // An empty message means the settings are accepted. The limits are tested on both sides: a
    // sensitivity of exactly 100 or -100 passes and 100.0001 beyond zero in either direction does
    // not, while 0 inside that interval is refused as well.
    void validateBridgeSensor_data() {
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("sensitivity");
        QTest::addColumn<double>("range");
        QTest::addColumn<QString>("message");
        QTest::newRow("typical") << true << 4 << 2.0 << 100.0 << "";
        QTest::newRow("sensitivity 100") << true << 4 << 100.0 << 100.0 << "";
        QTest::newRow("sensitivity -100") << true << 4 << -100.0 << 100.0 << "";
        QTest::newRow("sensitivity 100.0001") << true << 4 << 100.0001 << 100.0 << kSensitivityMessage;
        QTest::newRow("sensitivity -100.0001") << true << 4 << -100.0001 << 100.0 << kSensitivityMessage;
        QTest::newRow("sensitivity 0") << true << 4 << 0.0 << 100.0 << kSensitivityMessage;
        QTest::newRow("sensitivity NaN") << true << 4 << kNaN << 100.0 << kSensitivityMessage;
        QTest::newRow("range 16777.215") << true << 4 << 2.0 << 16777.215 << "";
        // 16777.215 is (2^24 - 1) / 1000, so this range is the next thousandth and the smallest
        // step that has to be refused.
        QTest::newRow("range above 16777.215") << true << 4 << 2.0 << 16777.216 << kRangeMessage;
        QTest::newRow("range 0") << true << 4 << 2.0 << 0.0 << kRangeMessage;
        QTest::newRow("range negative") << true << 4 << 2.0 << -5.0 << kRangeMessage;
        QTest::newRow("range infinite") << true << 4 << 2.0 << kInf << kRangeMessage;
        QTest::newRow("last host unit") << true << 58 << 2.0 << 100.0 << "";
        QTest::newRow("unknown unit") << true << 59 << 2.0 << 100.0 << kUnitMessage;
        // Unit 4 is accepted elsewhere, so the unit message here comes from the cleared valid flag
        // alone. Settings that were not entered and an unknown unit give the same message.
        QTest::newRow("not entered") << false << 4 << 2.0 << 100.0 << kUnitMessage;
        // This row and the next carry more than one fault to pin the order of the checks: valid
        // flag and unit first, then sensitivity, then range.
        QTest::newRow("unit checked before sensitivity") << false << 4 << 0.0 << 0.0 << kUnitMessage;
        QTest::newRow("sensitivity checked before range") << true << 4 << 0.0 << 0.0 << kSensitivityMessage;
    }
    void validateBridgeSensor() {
        QFETCH(bool, valid);
        QFETCH(int, unit);
        QFETCH(double, sensitivity);
        QFETCH(double, range);
        QFETCH(QString, message);
        const BridgeSettings settings{static_cast<std::uint8_t>(unit), sensitivity, range, valid};
        QCOMPARE(refusal([&] {
                     // The qualification is needed because the test slot has the same name, and
                     // inside the class an unqualified call would find the slot first. The other
                     // slots named after the function they test do the same.
                     const BridgeSettings back = tovrin::validateBridgeSensor(settings);
                     // A failing QCOMPARE returns from the lambda and not from the slot, but the
                     // failure is still recorded. On acceptance the function has to hand the range
                     // back unchanged.
                     QCOMPARE(back.range, settings.range);
                 }),
                 message);
    }

    // The expected factor is range × 1000 / (2^23 × gain × sensitivity). With range 100, gain 1
    // and 2 mV/V this is 100000 / 16777216, so code 16777.216 gives 100.
    void ratiometricScaleAtRatedOutput() {
        const ChannelScale scale = ratiometricScale(sixWireAtGain(1), bridgeSensor(2.0, 100.0));
        QCOMPARE(QString::fromStdString(scale.revision), QString("nameplate-ratiometric-adc24"));
        QVERIFY(scale.valid);
        QCOMPARE(scale.factor, 100000.0 / 16777216.0);
        QCOMPARE(scale.offset, 0.0);
        QVERIFY(!scale.voltageInput);
        QCOMPARE(scale.outputRange, std::optional<double>(100.0));
        QVERIFY(!scale.referenceFrequencyHz);
        // The code at the rated output maps to the full-scale range.
        QCOMPARE(applyScale(scale, 16777.216), 100.0);
        // At gain 32 the rated 2 mV/V is code 32 × 2^23 × 2 / 1000.
        const ChannelScale gain32 = ratiometricScale(sixWireAtGain(32), bridgeSensor(2.0, 100.0));
        // The code is 536870.912 and the factor 100000 / 536870912, which again gives 100. A
        // higher gain raises the code at the rated output, and the factor has to shrink by the
        // same ratio.
        QCOMPARE(applyScale(gain32, 32.0 * 8388608.0 * 2.0 / 1000.0), 100.0);
    }

    // The rows start from one usable set (six-wire, gain 32, nameplate present and valid, unit 4,
    // 2 mV/V, range 100) and spoil a single value, so a failing row names the requirement that is
    // no longer checked.
    void unusableNameplateGivesRawCodes_data() {
        QTest::addColumn<bool>("sixWire");
        QTest::addColumn<int>("gain");
        QTest::addColumn<bool>("hasNameplate");
        QTest::addColumn<bool>("nameplateValid");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("sensitivity");
        QTest::addColumn<double>("range");
        QTest::newRow("four-wire connection") << false << 32 << true << true << 4 << 2.0 << 100.0;
        QTest::newRow("gain 0") << true << 0 << true << true << 4 << 2.0 << 100.0;
        QTest::newRow("no nameplate") << true << 32 << false << true << 4 << 2.0 << 100.0;
        QTest::newRow("nameplate not valid") << true << 32 << true << false << 4 << 2.0 << 100.0;
        QTest::newRow("unknown unit") << true << 32 << true << true << 59 << 2.0 << 100.0;
        QTest::newRow("sensitivity 0") << true << 32 << true << true << 4 << 0.0 << 100.0;
        QTest::newRow("sensitivity NaN") << true << 32 << true << true << 4 << kNaN << 100.0;
        QTest::newRow("range 0") << true << 32 << true << true << 4 << 2.0 << 0.0;
        QTest::newRow("range infinite") << true << 32 << true << true << 4 << 2.0 << kInf;
    }
    void unusableNameplateGivesRawCodes() {
        QFETCH(bool, sixWire);
        QFETCH(int, gain);
        QFETCH(bool, hasNameplate);
        QFETCH(bool, nameplateValid);
        QFETCH(int, unit);
        QFETCH(double, sensitivity);
        QFETCH(double, range);
        const InputConfiguration configuration{SampleRate{4800, 1}, static_cast<std::uint16_t>(gain), sixWire};
        SensorInfo sensor = bridgeSensor(sensitivity, range, static_cast<std::uint8_t>(unit), nameplateValid);
        // Removes the nameplate altogether, which is a different state from one that is present
        // with its valid flag cleared.
        if (!hasNameplate) {
            sensor.bridgeSettings.reset();
        }
        // Both functions must fall back in the same way. The excitation of 5.0 is usable, so an
        // invalid electrical scale here results from the configuration or the nameplate and not
        // from the voltage.
        for (const ChannelScale& scale :
             {ratiometricScale(configuration, sensor), electricalScale(configuration, sensor, 5.0)}) {
            QCOMPARE(QString::fromStdString(scale.revision), QString("raw-unconfigured"));
            QVERIFY(!scale.valid);
            QCOMPARE(scale.factor, 1.0);
            // An unusable nameplate does not throw, unlike in validateBridgeSensor. The scale is
            // marked invalid but can still be applied and returns the code itself, so callers have
            // to look at valid to know whether the result is in engineering units.
            QCOMPARE(applyScale(scale, 1234.0), 1234.0);
        }
    }

    void electricalScaleOnMicrovolts() {
        // The configuration has gain 32, yet the full range is expected at 10000 µV, a factor of
        // 0.01. The gain therefore has no part in this scale, unlike in the ratiometric one.
        const ChannelScale scale = electricalScale(sixWireAtGain(32), bridgeSensor(2.0, 100.0), 5.0);
        QCOMPARE(QString::fromStdString(scale.revision), QString("nameplate-electrical-uv-v1"));
        QVERIFY(scale.valid);
        QVERIFY(scale.voltageInput);
        QCOMPARE(scale.outputRange, std::optional<double>(100.0));
        // 5 V × 2 mV/V = 10 mV = 10000 µV is the full-scale range.
        QCOMPARE(applyScale(scale, 10000.0), 100.0);
        // An excitation that is zero, negative, NaN or infinite gives a scale that is not valid.
        // No exception is expected, because one would escape the loop and fail the test.
        for (const double excitation : {0.0, -5.0, kNaN, kInf}) {
            QVERIFY(!electricalScale(sixWireAtGain(32), bridgeSensor(2.0, 100.0), excitation).valid);
        }
    }

    // The kind column is cast to InputKind: 0 is the bridge, 1 IEPE, 2 voltage and 3 engineering
    // input. Kinds 1 and 2 give the sensitivity in mV per unit, so the factor is 1000 /
    // sensitivity; kind 3 gives it in V per unit, so the factor is 1 / sensitivity. The offset is
    // -zeroVolts × factor. In rows with a message, the last three columns are fillers.
    void voltageNameplateScale_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("sensitivity");
        QTest::addColumn<double>("zeroVolts");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("range");
        QTest::addColumn<QString>("message");
        QTest::addColumn<double>("factor");
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("outputRange"); // 0: absent
        // 1000 / 10 gives a factor of 100 units per volt, and the zero voltage of 0.5 V gives the
        // offset -0.5 × 100 = -50. The range 0 is accepted and means that no output range is set,
        // whereas validateBridgeSensor refuses 0.
        QTest::newRow("displacement 10 mV/mm, zero 0.5 V") << 2 << 10.0 << 0.5 << 17 << 0.0 << "" << 100.0
                                                           << -50.0 << 0.0;
        QTest::newRow("with range") << 2 << 10.0 << 0.5 << 17 << 25.0 << "" << 100.0 << -50.0 << 25.0;
        QTest::newRow("largest range") << 2 << 10.0 << 0.0 << 17 << 16777.215 << "" << 100.0 << 0.0
                                       << 16777.215;
        QTest::newRow("negative sensitivity on voltage") << 2 << -10.0 << 0.0 << 17 << 0.0 << "" << -100.0
                                                         << 0.0 << 0.0;
        QTest::newRow("IEPE 100 mV/g") << 1 << 100.0 << 0.0 << 8 << 0.0 << "" << 10.0 << 0.0 << 0.0;
        // Here the sensitivity is 2 V per unit: the factor is 1 / 2 = 0.5 and the offset -1.0 ×
        // 0.5 = -0.5. With the millivolt rule of the other kinds the factor would be 500.
        QTest::newRow("engineering in V per unit") << 3 << 2.0 << 1.0 << 4 << 0.0 << "" << 0.5 << -0.5 << 0.0;
        QTest::newRow("bridge input") << 0 << 10.0 << 0.0 << 4 << 0.0 << kVoltageNameplateMessage << 0.0
                                      << 0.0 << 0.0;
        // IEPE is stricter than the plain voltage kind: a zero voltage and a negative sensitivity
        // are both refused here, although the rows for kind 2 accept them.
        QTest::newRow("IEPE with zero voltage") << 1 << 100.0 << 0.1 << 8 << 0.0 << kVoltageNameplateMessage
                                                << 0.0 << 0.0 << 0.0;
        QTest::newRow("IEPE negative sensitivity") << 1 << -100.0 << 0.0 << 8 << 0.0
                                                   << kVoltageNameplateMessage << 0.0 << 0.0 << 0.0;
        QTest::newRow("sensitivity 0") << 2 << 0.0 << 0.0 << 17 << 0.0 << kVoltageNameplateMessage << 0.0
                                       << 0.0 << 0.0;
        // 1e-320 is a nonzero double, so a test for zero lets it pass, but 1000 / 1e-320 exceeds
        // the largest double of about 1.8e308 and becomes infinite. The computed factor has to be
        // checked as well as the input.
        QTest::newRow("sensitivity so small the factor overflows")
            << 2 << 1e-320 << 0.0 << 17 << 0.0 << kVoltageNameplateMessage << 0.0 << 0.0 << 0.0;
        // The factor 1000 / 1e-300 = 1e303 is still finite. Its product with the zero voltage
        // 1e300 is not, so the offset needs a check of its own.
        QTest::newRow("zero voltage so large the offset overflows")
            << 2 << 1e-300 << 1e300 << 17 << 0.0 << kVoltageNameplateMessage << 0.0 << 0.0 << 0.0;
        QTest::newRow("zero voltage NaN") << 2 << 10.0 << kNaN << 17 << 0.0 << kVoltageNameplateMessage << 0.0
                                          << 0.0 << 0.0;
        QTest::newRow("unknown unit") << 2 << 10.0 << 0.0 << 59 << 0.0 << kVoltageNameplateMessage << 0.0
                                      << 0.0 << 0.0;
        QTest::newRow("range above storable") << 2 << 10.0 << 0.0 << 17 << 16777.216
                                              << kVoltageNameplateMessage << 0.0 << 0.0 << 0.0;
        QTest::newRow("negative range") << 2 << 10.0 << 0.0 << 17 << -1.0 << kVoltageNameplateMessage << 0.0
                                        << 0.0 << 0.0;
    }
    void voltageNameplateScale() {
        QFETCH(int, kind);
        QFETCH(double, sensitivity);
        QFETCH(double, zeroVolts);
        QFETCH(int, unit);
        QFETCH(double, range);
        QFETCH(QString, message);
        QFETCH(double, factor);
        QFETCH(double, offset);
        QFETCH(double, outputRange);
        const VoltageNameplate nameplate{sensitivity, zeroVolts, static_cast<std::uint8_t>(unit), range};
        // Declared outside the lambda so that the result is still available after refusal()
        // returns. When the call throws, the scale keeps its default state and the slot ends
        // before reading it.
        ChannelScale scale;
        QCOMPARE(refusal([&] { scale = tovrin::voltageNameplateScale(static_cast<InputKind>(kind), nameplate); }),
                 message);
        if (!message.isEmpty()) {
            return;
        }
        QCOMPARE(QString::fromStdString(scale.revision), QString("voltage-nameplate-v1"));
        QVERIFY(scale.valid);
        QVERIFY(!scale.voltageInput);
        QCOMPARE(scale.factor, factor);
        // Adding 0.0 turns a negative zero into a plain zero. Negating a product such as 0.0 × 100
        // gives -0.0, which the table writes as 0.0.
        QCOMPARE(scale.offset + 0.0, offset);
        // A new scale starts with its base offset equal to its offset.
        QCOMPARE(scale.baseOffset + 0.0, offset);
        // The column uses 0 for an absent range, so presence is compared first and the value is
        // read only when there is one.
        QCOMPARE(scale.outputRange.has_value(), outputRange > 0.0);
        if (scale.outputRange) {
            QCOMPARE(*scale.outputRange, outputRange);
        }
    }

    // x is the raw code and y the load. The rows cover the count of 2 to 11 points, the storable
    // limits, the sorting by raw code, and which fault is reported when points have several.
    // Refused rows have an empty sorted list, which the slot does not read.
    void loadingCalibration_data() {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<QPointF>>("sorted");
        const QList<QPointF> none;
        QList<QPointF> eleven;
        for (int i = 0; i < 11; ++i) {
            eleven.append(QPointF(1000.0 * i, 10.0 * i));
        }
        // The twelfth point is not storable either; the count decides first.
        const QList<QPointF> twelve = eleven + QList<QPointF>{QPointF(8388608.0, 1e12)};

        QTest::newRow("two points") << QList<QPointF>{{0, 0}, {1000, 10}} << "" << QList<QPointF>{{0, 0}, {1000, 10}};
        QTest::newRow("eleven points") << eleven << "" << eleven;
        QTest::newRow("twelve points fail before their values are checked") << twelve << kCountMessage << none;
        QTest::newRow("one point") << QList<QPointF>{{0, 0}} << kCountMessage << none;
        QTest::newRow("no points") << none << kCountMessage << none;
        QTest::newRow("descending raw codes are sorted")
            << QList<QPointF>{{2000, 20}, {1000, 10}, {0, 0}} << "" << QList<QPointF>{{0, 0}, {1000, 10}, {2000, 20}};
        QTest::newRow("negative-going loads")
            << QList<QPointF>{{0, 0}, {1000, -10}, {2000, -20}} << "" << QList<QPointF>{{0, 0}, {1000, -10}, {2000, -20}};
        // The two codes are -2^23 and 2^23 - 1, the ends of a signed 24-bit number. Rows further
        // down go one code beyond at either end and are refused.
        QTest::newRow("rail codes are storable")
            << QList<QPointF>{{-8388608, -1}, {8388607, 1}} << "" << QList<QPointF>{{-8388608, -1}, {8388607, 1}};
        // 2147483.647 is (2^31 - 1) / 1000, the largest count of thousandths that fits a signed
        // 32-bit integer.
        QTest::newRow("largest storable load")
            << QList<QPointF>{{0, 0}, {1000, 2147483.647}} << "" << QList<QPointF>{{0, 0}, {1000, 2147483.647}};
        QTest::newRow("code 8388608") << QList<QPointF>{{0, 0}, {8388608, 10}} << kStorableMessage << none;
        QTest::newRow("code -8388609") << QList<QPointF>{{-8388609, 0}, {0, 10}} << kStorableMessage << none;
        // -2^31 thousandths would still fit a signed 32-bit integer, but the load is refused all
        // the same, so the lower limit is not simply the smallest value of that type.
        QTest::newRow("load beyond 31 bits of thousandths")
            << QList<QPointF>{{0, 0}, {1000, -2147483.648}} << kStorableMessage << none;
        QTest::newRow("infinite load") << QList<QPointF>{{0, 0}, {1000, kInf}} << kStorableMessage << none;
        // NaN has no place in an ordering, so it has to be found before the points are sorted and
        // compared. That is why it wins over the equal codes that come earlier in the list.
        QTest::newRow("NaN code is reported before a duplicate")
            << QList<QPointF>{{0, 0}, {0, 5}, {kNaN, 10}} << kStorableMessage << none;
        QTest::newRow("NaN load") << QList<QPointF>{{0, 0}, {1000, kNaN}} << kStorableMessage << none;
        QTest::newRow("equal raw codes") << QList<QPointF>{{0, 0}, {1000, 10}, {1000, 20}} << kDuplicateMessage
                                         << none;
        QTest::newRow("equal loads") << QList<QPointF>{{0, 0}, {1000, 10}, {2000, 10}} << kDuplicateMessage << none;
        QTest::newRow("direction change") << QList<QPointF>{{0, 0}, {1000, 10}, {2000, 5}} << kMonotonicMessage
                                          << none;
        // A finite load beyond the limit behaves differently from NaN: the points are judged in
        // order of raw code, and the first fault met is reported. Here the fall from 10 to 5 comes
        // before 1e10; in the next row 1e10 comes first and the storable message is expected.
        QTest::newRow("direction change before an unstorable point")
            << QList<QPointF>{{0, 0}, {1000, 10}, {2000, 5}, {3000, 1e10}} << kMonotonicMessage << none;
        QTest::newRow("unstorable point before a direction change")
            << QList<QPointF>{{0, 0}, {1000, 10}, {2000, 1e10}, {3000, 5}} << kStorableMessage << none;
        QTest::newRow("duplicate before a direction change")
            << QList<QPointF>{{0, 0}, {1000, 10}, {2000, 10}, {3000, 5}} << kDuplicateMessage << none;
    }
    void loadingCalibration() {
        QFETCH(QList<QPointF>, points);
        QFETCH(QString, message);
        QFETCH(QList<QPointF>, sorted);
        ChannelScale scale;
        QCOMPARE(refusal([&] { scale = tovrin::loadingCalibration(toPoints(points), "user-loading-1"); }), message);
        if (!message.isEmpty()) {
            return;
        }
        QCOMPARE(QString::fromStdString(scale.revision), QString("user-loading-1"));
        QVERIFY(scale.valid);
        // Factor 1 and offset 0 leave the mapping to the points alone. A nameplate scale works the
        // other way round, with a factor and an offset.
        QCOMPARE(scale.factor, 1.0);
        QCOMPARE(scale.offset, 0.0);
        QVERIFY(!scale.outputRange && !scale.referenceFrequencyHz && !scale.voltageInput);
        QCOMPARE(toList(scale.points), sorted);
        // The scale interpolates raw code to load.
        const auto& [x0, y0] = scale.points[0];
        const auto& [x1, y1] = scale.points[1];
        // Halfway between the first two codes the load must be halfway too: for (0, 0) and (1000,
        // 10), code 500 gives 5. For the rail codes the middle is code -0.5 with load 0, where
        // QCOMPARE has no tolerance because its margin is relative.
        QCOMPARE(applyScale(scale, (x0 + x1) / 2), (y0 + y1) / 2);
    }

    // x is the measured RMS voltage and y the reference amplitude. Both must be positive, and the
    // reference frequency must be finite and at least 1 Hz. Count, sign and frequency faults share
    // one message, while wrong order and duplicates have another.
    void iepeCalibration_data() {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("message");
        QList<QPointF> twelve;
        for (int i = 1; i <= 12; ++i) {
            twelve.append(QPointF(0.1 * i, 1.0 * i));
        }
        QTest::newRow("two points") << QList<QPointF>{{0.1, 1}, {0.2, 2}} << 159.2 << "";
        QTest::newRow("unsorted") << QList<QPointF>{{0.2, 2}, {0.1, 1}} << 159.2 << "";
        QTest::newRow("frequency 1 Hz") << QList<QPointF>{{0.1, 1}, {0.2, 2}} << 1.0 << "";
        QTest::newRow("frequency 0.5 Hz") << QList<QPointF>{{0.1, 1}, {0.2, 2}} << 0.5 << kIepeInputMessage;
        QTest::newRow("frequency infinite") << QList<QPointF>{{0.1, 1}, {0.2, 2}} << kInf << kIepeInputMessage;
        QTest::newRow("frequency NaN") << QList<QPointF>{{0.1, 1}, {0.2, 2}} << kNaN << kIepeInputMessage;
        QTest::newRow("one point") << QList<QPointF>{{0.1, 1}} << 159.2 << kIepeInputMessage;
        QTest::newRow("twelve points") << twelve << 159.2 << kIepeInputMessage;
        QTest::newRow("zero voltage") << QList<QPointF>{{0, 0.5}, {0.2, 2}} << 159.2 << kIepeInputMessage;
        QTest::newRow("negative amplitude") << QList<QPointF>{{0.1, -1}, {0.2, 2}} << 159.2 << kIepeInputMessage;
        QTest::newRow("NaN voltage") << QList<QPointF>{{kNaN, 1}, {0.2, 2}} << 159.2 << kIepeInputMessage;
        QTest::newRow("equal voltages") << QList<QPointF>{{0.1, 1}, {0.1, 2}} << 159.2 << kIepeOrderMessage;
        QTest::newRow("amplitude falls") << QList<QPointF>{{0.1, 2}, {0.2, 1}} << 159.2 << kIepeOrderMessage;
        // The points are positive and increasing, so they pass the input and order checks. Their
        // squares, around 1e-400, become zero, and a slope formed from sums of products would be 0
        // / 0. In the next row the squares become infinite instead; both must end in the fit
        // message and not in a NaN factor.
        QTest::newRow("squares underflow") << QList<QPointF>{{1e-200, 1e-200}, {2e-200, 2e-200}} << 159.2
                                           << kIepeFitMessage;
        QTest::newRow("squares overflow") << QList<QPointF>{{1e200, 1e200}, {2e200, 2e200}} << 159.2
                                          << kIepeFitMessage;
    }
    void iepeCalibration() {
        QFETCH(QList<QPointF>, points);
        QFETCH(double, frequency);
        QFETCH(QString, message);
        ChannelScale scale;
        QCOMPARE(refusal([&] { scale = tovrin::iepeCalibration(toPoints(points), "iepe-1", frequency); }), message);
        if (!message.isEmpty()) {
            return;
        }
        QCOMPARE(QString::fromStdString(scale.revision), QString("iepe-1"));
        QVERIFY(scale.valid);
        QCOMPARE(scale.referenceFrequencyHz, std::optional<double>(frequency));
        // A straight line through the origin has the slope Σxy / Σx² = (0.1 × 1 + 0.2 × 2) / (0.01
        // + 0.04) = 10. The tolerance is there because 0.1 and 0.2 are not exact in binary.
        QVERIFY(std::fabs(scale.factor - 10.0) < 1e-12);
        // The accepted rows all hold these two points, one of them in reverse, so a single
        // expected list also checks the sorting. The extra parentheses keep the commas in the
        // braces from splitting the macro arguments.
        QCOMPARE(toList(scale.points), (QList<QPointF>{{0.1, 1}, {0.2, 2}}));
        // The points document the calibration; the scale itself is linear.
        QCOMPARE(applyScale(scale, 0.3), scale.factor * 0.3);
    }

    // The natural zero replaces the code of the first point, and the other codes move by the same
    // amount. The loads stay as they are, so the slope of the curve is kept.
    void naturalZero_data() {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<double>("zero");
        QTest::addColumn<bool>("apply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QList<QPointF>>("result");
        const QList<QPointF> loading{{100, 0}, {1100, 10}, {2100, 20}};
        // The shift is 40 - 100 = -60, which turns 1100 into 1040 and 2100 into 2040.
        QTest::newRow("moved to the natural zero") << loading << 40.0 << true << ""
                                                   << QList<QPointF>{{40, 0}, {1040, 10}, {2040, 20}};
        QTest::newRow("not applied") << loading << 40.0 << false << "" << loading;
        QTest::newRow("not applied ignores an invalid zero") << loading << kNaN << false << "" << loading;
        QTest::newRow("invalid zero") << loading << kNaN << true << "自然零点无效" << QList<QPointF>{};
        // The first point must have load 0 even when the zero is not applied, whereas the zero
        // itself is checked only when it is. An empty list fails the same first-point check.
        QTest::newRow("first point loaded, not applied")
            << QList<QPointF>{{100, 5}, {1100, 10}} << 40.0 << false << "首个加载点必须是零加载点，目标载荷为 0"
            << QList<QPointF>{};
        QTest::newRow("first point checked before the zero")
            << QList<QPointF>{{100, 5}, {1100, 10}} << kNaN << true << "首个加载点必须是零加载点，目标载荷为 0"
            << QList<QPointF>{};
        QTest::newRow("no points") << QList<QPointF>{} << 40.0 << true << "首个加载点必须是零加载点，目标载荷为 0"
                                   << QList<QPointF>{};
    }
    void naturalZero() {
        QFETCH(QList<QPointF>, points);
        QFETCH(double, zero);
        QFETCH(bool, apply);
        QFETCH(QString, message);
        QFETCH(QList<QPointF>, result);
        CalibrationPoints moved;
        QCOMPARE(refusal([&] { moved = applyNaturalZero(toPoints(points), zero, apply); }), message);
        if (message.isEmpty()) {
            QCOMPARE(toList(moved), result);
        }
    }

    void envelopeRefusesFewerThanFourPoints() {
        const std::vector<SeriesPoint> series{point(0, 1), point(1, 2)};
        // The limit of output points is what must be at least four, not the length of the series.
        // Limit 3 is refused although the two points would fit, and limit 4 accepts two points or
        // none.
        QCOMPARE(refusal([&] { minMaxEnvelope(series, 3); }), QString("Envelope needs at least four points"));
        QCOMPARE(minMaxEnvelope(series, 4).size(), std::size_t{2});
        QCOMPARE(minMaxEnvelope({}, 4).size(), std::size_t{0});
    }

    void envelopeKeepsShortSeries() {
        std::vector<SeriesPoint> series;
        for (int i = 0; i < 10; ++i) {
            // The values (i × 3) % 7 go up and down, so a reduction would drop some points. With
            // the limit equal to the length of 10, the points and their flags at indices 4 and 6
            // must come back in place.
            series.push_back(point(i, i * 3 % 7, i == 4, i == 6));
        }
        const auto kept = minMaxEnvelope(series, 10);
        QCOMPARE(kept.size(), series.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            QCOMPARE(kept[i].value, series[i].value);
            QCOMPARE(kept[i].gap, series[i].gap);
            QCOMPARE(kept[i].overRange, series[i].overRange);
        }
    }

    // One bucket of indices 1 to 8: its maximum (index 3) and minimum (index 4)
    // in index order between the first and last points. The columns give the
    // indices that carry a gap or a range alarm and the expected flags of the
    // four emitted points (indices 0, 3, 4, 9).
    void envelopeCarriesDroppedFlags_data() {
        QTest::addColumn<QList<int>>("gaps");
        QTest::addColumn<QList<int>>("alarms");
        QTest::addColumn<QList<int>>("expectedGaps");
        QTest::addColumn<QList<int>>("expectedAlarms");
        QTest::newRow("no flags") << QList<int>{} << QList<int>{} << QList<int>{0, 0, 0, 0} << QList<int>{0, 0, 0, 0};
        // Index 2 is not emitted, so its gap moves to index 3, the second output point. For index
        // 8 in the next row, the next emitted point is the last one, index 9.
        QTest::newRow("dropped gap moves to the next point")
            << QList<int>{2} << QList<int>{} << QList<int>{0, 1, 0, 0} << QList<int>{0, 0, 0, 0};
        QTest::newRow("dropped gap before the last point")
            << QList<int>{8} << QList<int>{} << QList<int>{0, 0, 0, 1} << QList<int>{0, 0, 0, 0};
        QTest::newRow("own flags stay") << QList<int>{0, 4} << QList<int>{3} << QList<int>{1, 0, 1, 0}
                                        << QList<int>{0, 1, 0, 0};
        QTest::newRow("dropped alarm moves to the next point")
            << QList<int>{} << QList<int>{6} << QList<int>{0, 0, 0, 0} << QList<int>{0, 0, 0, 1};
        // Alarms differ from gaps here. Index 6 is dropped, but the emitted point before it, index
        // 4, already shows an alarm, so nothing is passed on to index 9. Without the alarm at
        // index 4, as in the row above, it moves on.
        QTest::newRow("dropped alarm already shown by the previous point")
            << QList<int>{} << QList<int>{4, 6} << QList<int>{0, 0, 0, 0} << QList<int>{0, 0, 1, 0};
        QTest::newRow("dropped alarm after the first point")
            << QList<int>{} << QList<int>{1, 2} << QList<int>{0, 0, 0, 0} << QList<int>{0, 1, 0, 0};
    }
    void envelopeCarriesDroppedFlags() {
        QFETCH(QList<int>, gaps);
        QFETCH(QList<int>, alarms);
        QFETCH(QList<int>, expectedGaps);
        QFETCH(QList<int>, expectedAlarms);
        const double values[] = {0, 5, 3, 9, -2, 4, 4, 1, 6, 0};
        std::vector<SeriesPoint> series;
        for (int i = 0; i < 10; ++i) {
            series.push_back(point(0.1 * i, values[i], gaps.contains(i), alarms.contains(i)));
        }
        // A limit of 4 leaves room for the first and last points and one bucket with two extremes,
        // here 9 at index 3 and -2 at index 4.
        const auto envelope = minMaxEnvelope(series, 4);
        QCOMPARE(envelope.size(), std::size_t{4});
        const int indices[] = {0, 3, 4, 9};
        for (int k = 0; k < 4; ++k) {
            QCOMPARE(envelope[k].time, series[indices[k]].time);
            QCOMPARE(envelope[k].value, series[indices[k]].value);
            QCOMPARE(int(envelope[k].gap), expectedGaps[k]);
            QCOMPARE(int(envelope[k].overRange), expectedAlarms[k]);
        }
    }

    void envelopeTakesFirstExtremaAndMergesEqualOnes() {
        // All values equal: minimum and maximum are the bucket's first point.
        std::vector<SeriesPoint> flat;
        for (int i = 0; i < 20; ++i) {
            flat.push_back(point(i, 1.0));
        }
        const auto envelope = minMaxEnvelope(flat, 6); // two buckets: 1..9 and 10..18
        // Six points are allowed, but in each bucket the maximum and the minimum are the same
        // point, which is emitted once. That makes first + 1 + 1 + last = 4.
        QCOMPARE(envelope.size(), std::size_t{4});
        QCOMPARE(envelope[1].time, 1.0);
        QCOMPARE(envelope[2].time, 10.0);
        QCOMPARE(envelope[3].time, 19.0);
    }

    // A long series with random flags: the reduction keeps its bounds, the
    // extremes and the order, and no dropped gap or alarm disappears.
    void envelopeLosesNoFlagOfALongSeries() {
        // The fixed seed makes a run repeatable with the same compiler and library. The
        // distributions may give other numbers elsewhere, so the checks below are properties of
        // any such series and not recorded values.
        std::mt19937 random(620);
        std::uniform_real_distribution<double> value(-1.0, 1.0);
        std::bernoulli_distribution rare(0.02);
        std::vector<SeriesPoint> series;
        for (int i = 0; i < 5000; ++i) {
            series.push_back(point(i * 0.001, value(random), rare(random), rare(random)));
        }
        // The two end points plus pairs of extremes make an even count, so an odd limit cannot be
        // filled: 49 buckets give at most 2 + 98 = 100 points.
        const std::uint64_t limit = 101;
        const auto envelope = minMaxEnvelope(series, limit);
        QVERIFY(envelope.size() <= limit);
        QCOMPARE(envelope.front().time, series.front().time);
        QCOMPARE(envelope.back().time, series.back().time);

        std::vector<std::size_t> emitted;
        for (const auto& p : envelope) {
            // The output carries no source index, so it is recovered from the time, which was
            // index × 0.001. Rounding absorbs the small error of the division; truncating could
            // give the index below.
            emitted.push_back(static_cast<std::size_t>(std::lround(p.time / 0.001)));
        }
        QVERIFY(std::is_sorted(emitted.begin(), emitted.end()));
        // Sorted with no equal neighbours means strictly rising, so no source point was emitted
        // twice.
        QVERIFY(std::adjacent_find(emitted.begin(), emitted.end()) == emitted.end());

        double lowest = series[1].value;
        double highest = series[1].value;
        // The first and last points are left out because they are emitted whatever their values;
        // the extremes to be found are those of the points in between. Writing i + 1 < size avoids
        // subtracting from an unsigned size.
        for (std::size_t i = 1; i + 1 < series.size(); ++i) {
            lowest = std::min(lowest, series[i].value);
            highest = std::max(highest, series[i].value);
        }
        const auto hasValue = [&](double v) {
            // Exact comparison is right here, since the reduction must pick existing samples and
            // not compute new values.
            return std::any_of(envelope.begin(), envelope.end(), [v](const SeriesPoint& p) { return p.value == v; });
        };
        QVERIFY(hasValue(lowest));
        QVERIFY(hasValue(highest));

        for (std::size_t k = 0; k < series.size(); ++k) {
            // Finds the first emitted index that is not before k, which is k itself if that point
            // was kept. It exists for each k because the last point of the series is emitted, as
            // checked above, so both next and at can be used without an end test.
            const auto next = std::lower_bound(emitted.begin(), emitted.end(), k);
            const std::size_t at = static_cast<std::size_t>(next - emitted.begin());
            if (series[k].gap) {
                QVERIFY2(envelope[at].gap, qPrintable(QString("gap at %1 lost").arg(k)));
            }
            if (series[k].overRange) {
                // A kept point must show its own alarm. For a dropped one, the emitted point
                // before it may show the alarm instead, which is the rule of the rows in
                // envelopeCarriesDroppedFlags_data. A gap has no such alternative.
                const bool shown = envelope[at].overRange || (at > 0 && *next != k && envelope[at - 1].overRange);
                QVERIFY2(shown, qPrintable(QString("alarm at %1 lost").arg(k)));
            }
        }
    }

    // The table takes its points as they are: inputs must already rise strictly, and falling ones
    // are refused, while loadingCalibration would sort them. Too few points and a missing identity
    // share one message.
    void calibrationTableConstruction_data() {
        QTest::addColumn<QList<QPointF>>("points");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<qulonglong>("rateDenominator");
        QTest::addColumn<QString>("message");
        const QList<QPointF> good{{0, 0}, {10, 100}, {20, 150}};
        QTest::newRow("valid") << good << "S1" << 1ull << "";
        QTest::newRow("one point") << QList<QPointF>{{0, 0}} << "S1" << 1ull
                                   << "Calibration needs points and a sensor identity";
        QTest::newRow("no identity") << good << "" << 1ull << "Calibration needs points and a sensor identity";
        QTest::newRow("rate with zero part") << good << "S1" << 0ull << "Invalid sample rate";
        QTest::newRow("equal inputs") << QList<QPointF>{{0, 0}, {0, 1}} << "S1" << 1ull << "Invalid calibration points";
        QTest::newRow("falling inputs") << QList<QPointF>{{10, 0}, {0, 1}} << "S1" << 1ull
                                        << "Invalid calibration points";
        QTest::newRow("NaN value") << QList<QPointF>{{0, 0}, {10, kNaN}} << "S1" << 1ull << "Invalid calibration points";
        QTest::newRow("infinite input") << QList<QPointF>{{0, 0}, {kInf, 1}} << "S1" << 1ull
                                        << "Invalid calibration points";
    }
    void calibrationTableConstruction() {
        QFETCH(QList<QPointF>, points);
        QFETCH(QString, identity);
        QFETCH(qulonglong, rateDenominator);
        QFETCH(QString, message);
        const InputConfiguration conditions{SampleRate{4800, rateDenominator}, 32, true};
        // The temporary table is dropped at once, since the test is about what the constructor
        // accepts.
        QCOMPARE(refusal([&] { CalibrationTable(toPoints(points), conditions, identity.toStdString()); }), message);
    }

    // The conditions in a row are compared with those of the table built in the slot: 4800 Hz,
    // gain 32, six-wire, sensor S1. A difference in one of them makes the calibration stale, and
    // both ends of the input range belong to it.
    void calibrationTableEvaluate_data() {
        QTest::addColumn<qulonglong>("rateNumerator");
        QTest::addColumn<qulonglong>("rateDenominator");
        QTest::addColumn<int>("gain");
        QTest::addColumn<bool>("sixWire");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<double>("input");
        QTest::addColumn<QString>("failure"); // "stale", "range" or empty
        QTest::addColumn<double>("value");
        QTest::newRow("first point") << 4800ull << 1ull << 32 << true << "S1" << 0.0 << "" << 0.0;
        // 15 lies halfway between 10 and 20, so the result is 100 + 0.5 × (150 - 100) = 125. The
        // segment below has another slope: input 5 gives 50.
        QTest::newRow("interpolated") << 4800ull << 1ull << 32 << true << "S1" << 15.0 << "" << 125.0;
        QTest::newRow("inner point") << 4800ull << 1ull << 32 << true << "S1" << 10.0 << "" << 100.0;
        QTest::newRow("last point") << 4800ull << 1ull << 32 << true << "S1" << 20.0 << "" << 150.0;
        // 9600 / 2 and 4800 / 1 are the same rate, so the fractions must be compared by value and
        // not part by part.
        QTest::newRow("same rate, other fraction") << 9600ull << 2ull << 32 << true << "S1" << 5.0 << "" << 50.0;
        QTest::newRow("other rate") << 2400ull << 1ull << 32 << true << "S1" << 5.0 << "stale" << 0.0;
        QTest::newRow("other gain") << 4800ull << 1ull << 64 << true << "S1" << 5.0 << "stale" << 0.0;
        QTest::newRow("four-wire") << 4800ull << 1ull << 32 << false << "S1" << 5.0 << "stale" << 0.0;
        QTest::newRow("other sensor") << 4800ull << 1ull << 32 << true << "S2" << 5.0 << "stale" << 0.0;
        // The input 500 is outside the range too, so this row fixes the order: the conditions are
        // checked before the input.
        QTest::newRow("stale before range") << 4800ull << 1ull << 64 << true << "S1" << 500.0 << "stale" << 0.0;
        QTest::newRow("below") << 4800ull << 1ull << 32 << true << "S1" << -0.001 << "range" << 0.0;
        QTest::newRow("above") << 4800ull << 1ull << 32 << true << "S1" << 20.001 << "range" << 0.0;
        QTest::newRow("NaN") << 4800ull << 1ull << 32 << true << "S1" << kNaN << "range" << 0.0;
    }
    void calibrationTableEvaluate() {
        QFETCH(qulonglong, rateNumerator);
        QFETCH(qulonglong, rateDenominator);
        QFETCH(int, gain);
        QFETCH(bool, sixWire);
        QFETCH(QString, identity);
        QFETCH(double, input);
        QFETCH(QString, failure);
        QFETCH(double, value);
        const CalibrationTable table({{0, 0}, {10, 100}, {20, 150}}, InputConfiguration{SampleRate{4800, 1}, 32, true},
                                     "S1");
        const InputConfiguration conditions{SampleRate{rateNumerator, rateDenominator},
                                            static_cast<std::uint16_t>(gain), sixWire};
        QString caught;
        double result = 0.0;
        // The two exception types are unrelated branches of the standard hierarchy, so the order
        // of the handlers does not matter. An exception of another kind is not caught and fails
        // the test.
        try {
            result = table.evaluate(conditions, identity.toStdString(), input);
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString(error.what()), QString("Calibration conditions are stale"));
            caught = "stale";
        } catch (const std::out_of_range& error) {
            QCOMPARE(QString(error.what()), QString("Outside calibrated range"));
            caught = "range";
        }
        // Comparing the kind of failure covers both directions: a missing refusal leaves caught
        // empty, and an unexpected one fills it.
        QCOMPARE(caught, failure);
        if (failure.isEmpty()) {
            QCOMPARE(result, value);
        }
    }
};

// Runs the slots without creating an application object. They are plain calculations, so a test
// added here that needs an event loop would require a different main macro.
QTEST_APPLESS_MAIN(CalibrationTest)
#include "test_calibration.moc"
