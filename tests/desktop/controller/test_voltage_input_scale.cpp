// The scale of an IEPE or voltage input's curve: its points must lie on the
// input's calibrated voltage range, and an IEPE curve needs a reference
// frequency the input's rate can carry.
#include "archive_channels.h"
#include "desktop/controller/voltage_input_scale.h"

#include <QtTest>

#include <limits>
#include <optional>
#include <stdexcept>

using namespace tovrin;
using namespace tovrin::desktop;
using testsupport::voltageInput;

// Each table row is one call to voltageInputCalibrationScale, and the refusal column says which
// way it must go. With an empty refusal the returned scale is checked; otherwise a
// std::invalid_argument must arrive with exactly that text. Qt Test keeps row values in QVariant,
// so the column types are declared as metatypes before the table uses them.
Q_DECLARE_METATYPE(tovrin::ChannelDescriptor)
Q_DECLARE_METATYPE(tovrin::CalibrationPoints)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Both texts are compared in full with the exception's what() read as UTF-8, so rewording a
// message in the controller means changing it here too.
const char* const kOutsideRange = "标定点必须在已校准的电压输入量程内";
const char* const kReferenceFrequency = "参考频率须至少为 1 Hz，且低于采样率的一半。";

// Keeps the 10 V range, so the cleared revision is the only reason left for a refusal.
ChannelDescriptor withoutRevision() {
    ChannelDescriptor channel = voltageInput(InputKind::voltage, 10.0);
    channel.inputCalibrationRevision.clear();
    return channel;
}

} // namespace

class VoltageInputScaleTest : public QObject {
    Q_OBJECT

private slots:
    void scales_data() {
        QTest::addColumn<ChannelDescriptor>("channel"); // 4800 S/s
        QTest::addColumn<CalibrationPoints>("points");
        QTest::addColumn<std::optional<double>>("referenceFrequencyHz");
        QTest::addColumn<QString>("refusal");   // empty: accepted
        QTest::addColumn<double>("firstInput"); // accepted: points sorted

        // Listed in descending order on purpose: firstInput expects -10.0 at the front, which only
        // holds if the result is sorted. Both points sit exactly on the limits, so the range
        // includes its ends.
        const CalibrationPoints voltagePoints{{10.0, 5.0}, {-10.0, -5.0}};
        const CalibrationPoints rmsPoints{{0.4, 40.0}, {0.1, 10.0}};
        const ChannelDescriptor direct = voltageInput(InputKind::voltage, 10.0);
        const ChannelDescriptor iepe = voltageInput(InputKind::iepe, 5.0);
        QTest::newRow("voltage curve to the range's edge")
            << direct << voltagePoints << std::optional<double>() << QString() << -10.0;
        QTest::newRow("IEPE curve") << iepe << rmsPoints << std::optional(159.2) << QString() << 0.1;
        // One point outside is enough: -1.0 fits the 10 V range, 10.0001 does not.
        QTest::newRow("just beyond the range") << direct << CalibrationPoints{{-1.0, 0.0}, {10.0001, 1.0}}
                                               << std::optional<double>() << QString(kOutsideRange) << 0.0;
        // NaN compares false with both limits, so a check that only looks for values below or
        // above the range would let it through.
        QTest::newRow("input not a number")
            << direct << CalibrationPoints{{std::numeric_limits<double>::quiet_NaN(), 0.0}, {1.0, 1.0}}
            << std::optional<double>() << QString(kOutsideRange) << 0.0;
        QTest::newRow("no calibrated range")
            << voltageInput(InputKind::voltage, std::nullopt) << voltagePoints << std::optional<double>()
            << QString(kOutsideRange) << 0.0;
        QTest::newRow("no input calibration revision")
            << withoutRevision() << voltagePoints << std::optional<double>() << QString(kOutsideRange) << 0.0;
        // A range of 10 V does not help an input of the wrong kind; it gets the same message as a
        // point outside the range.
        QTest::newRow("bridge input") << voltageInput(InputKind::bridge, 10.0) << voltagePoints
                                      << std::optional<double>() << QString(kOutsideRange) << 0.0;
        QTest::newRow("IEPE at 0.5 Hz")
            << iepe << rmsPoints << std::optional(0.5) << QString(kReferenceFrequency) << 0.0;
        QTest::newRow("IEPE without frequency")
            << iepe << rmsPoints << std::optional<double>() << QString(kReferenceFrequency) << 0.0;
        // Half of 4800 S/s is 2400 Hz, and that exact value is refused: the upper limit is
        // exclusive.
        QTest::newRow("IEPE at half the rate")
            << iepe << rmsPoints << std::optional(2400.0) << QString(kReferenceFrequency) << 0.0;
    }

    void scales() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(CalibrationPoints, points);
        QFETCH(std::optional<double>, referenceFrequencyHz);
        QFETCH(QString, refusal);
        QFETCH(double, firstInput);
        try {
            const ChannelScale scale =
                voltageInputCalibrationScale(channel, points, "curve/1", referenceFrequencyHz);
            // Reached only when nothing was thrown, so a row that expects a refusal fails here.
            QVERIFY2(refusal.isEmpty(), "accepted");
            QCOMPARE(scale.revision, std::string("curve/1"));
            QVERIFY(scale.valid);
            QCOMPARE(scale.points.front().first, firstInput);
            // The frequency is passed on unchanged, and for the voltage curve it stays unset.
            QCOMPARE(scale.referenceFrequencyHz, referenceFrequencyHz);
        } catch (const std::invalid_argument& error) {
            // A throw in a row that should be accepted also lands here and fails, because its
            // refusal is empty; the report then shows the message.
            QCOMPARE(QString::fromUtf8(error.what()), refusal);
        }
    }
};

QTEST_GUILESS_MAIN(VoltageInputScaleTest)
#include "test_voltage_input_scale.moc"
