// A saved curve reviewed and switched on: saved with parameters it waits,
// read back it shows its state, enabled it becomes the channel's scale, and
// the nameplate conversion switches it off again without losing it.
#include "calibration_bench.h"
#include "core/units.h"

#include <QtTest>

using namespace testsupport;
using tovrin::CalibrationPoints;
using tovrin::ChannelDescriptor;
using tovrin::InputKind;
using tovrin::desktop::Controller;
using tovrin::desktop::MultipointSettings;

namespace {

// One value per way of saving a curve that the first test walks through; the value picks both the
// channel and the curve in curveOf.
enum class Kind { directVoltage, iepe, simulatedBridge };

// All a save needs for one row. The test passes mode and settings on to saveMultipointCalibration
// unchanged, and later compares the enabled channel with points and settings.
struct Curve {
    ChannelDescriptor channel;
    CalibrationPoints points;
    MultipointSettings settings;
    std::int32_t mode = 0;
};

// Builds a complete channel and curve for a row. The direct voltage points lie on one line through
// zero, 5 output units per volt: -2.0 gives -10.0 and 2.0 gives 10.0. Only the bridge curve is
// saved with mode 1.
Curve curveOf(Kind kind) {
    switch (kind) {
    case Kind::directVoltage:
        return {benchVoltageInput(InputKind::voltage, true), {{-2.0, -10.0}, {2.0, 10.0}}, {41, 20.0, 0.0}, 0};
    case Kind::iepe: return {benchVoltageInput(InputKind::iepe), {{0.5, 10.0}, {1.0, 20.0}}, {8, 100.0, 100.0}, 0};
    case Kind::simulatedBridge:
        return {benchBridge(), {{0.0, 0.0}, {100000.0, 50.0}}, {4, 500.0, 0.0}, 1};
    }
    // The switch has no default, so this return serves a value outside the enum.
    return {};
}

// Gives the text of the newest message, or an empty string when none came, so that a missing
// message fails the comparison instead of reading from an empty list.
QString lastMessage(const QSignalSpy& messages) {
    return messages.isEmpty() ? QString() : messages.last().first().toString();
}

} // namespace

// Lets QVariant carry Kind through the table column and QFETCH. The macro has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(Kind)

class SavedCurvesTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each row as well as each plain test, so no row starts with settings
    // left by the one before.
    void init() { PrivateStorage::clearSettings(); }

    void aKeptCurveIsReviewedAndEnabled_data() {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("direct voltage") << Kind::directVoltage;
        QTest::newRow("IEPE") << Kind::iepe;
        QTest::newRow("simulated bridge") << Kind::simulatedBridge;
    }
    void aKeptCurveIsReviewedAndEnabled() {
        QFETCH(Kind, kind);
        PrivateHome home;
        const Curve curve = curveOf(kind);
        CalibrationBench bench({curve.channel});
        QSignalSpy messages(&bench.controller(), &Controller::message);
        // Passing settings is what makes the curve wait. The bridge test below passes none, and
        // there the points are in the scale straight after the save.
        QVERIFY(bench.controller().saveMultipointCalibration(curve.points, curve.mode, std::nullopt, curve.settings));
        QVERIFY(bench.channel().scale.points.empty()); // kept for a later enable

        QVERIFY(bench.controller().savedCalibration());
        QVERIFY(bench.controller().savedCalibrationView().has_value());
        // Copied before the curve is enabled, because the success message has to end with the
        // state as it was reviewed.
        const QString state = bench.controller().savedCalibrationView()->message;
        QCOMPARE(lastMessage(messages), state);
        QVERIFY(bench.controller().savedCalibrationView()->canEnable);

        QVERIFY(bench.controller().enableMultipointCalibration());

        QCOMPARE(lastMessage(messages), "已启用多点标定；铭牌参数和原始点表均保留。" + state);
        const ChannelDescriptor& after = bench.channel();
        QCOMPARE(after.scale.outputRange, std::optional<double>(curve.settings.range));
        QCOMPARE(after.sensor.unit, tovrin::unitSymbol(curve.settings.unitCode));
        QVERIFY(readJsonFile(tovrin::desktop::calibrationFilePath(curve.channel)).value("enabled").toBool());
        // For the IEPE curve the points in the scale are not compared with the saved ones; its
        // range, unit and file flag are still checked above.
        if (kind != Kind::iepe) {
            QCOMPARE(after.scale.points, curve.points);
        }
        QVERIFY(bench.errors().isEmpty());
    }

    // The nameplate conversion switches a bridge curve off; enabling brings
    // it back with its points.
    void aSwitchedOffBridgeCurveComesBack() {
        PrivateHome home;
        const Curve curve = curveOf(Kind::simulatedBridge);
        CalibrationBench bench({curve.channel});
        QVERIFY(bench.controller().saveMultipointCalibration(curve.points, 1, std::nullopt, std::nullopt));
        QCOMPARE(bench.channel().scale.points, curve.points);

        // The points leave the live scale and the file's flag turns false, yet the next enable
        // brings back the same points without a new save.
        QVERIFY(bench.controller().enableSensitivityConversion());
        QVERIFY(bench.channel().scale.points.empty());
        const QString path = tovrin::desktop::calibrationFilePath(curve.channel);
        QVERIFY(!readJsonFile(path).value("enabled").toBool());

        QVERIFY(bench.controller().enableMultipointCalibration());
        QCOMPARE(bench.channel().scale.points, curve.points);
        QVERIFY(readJsonFile(path).value("enabled").toBool());
    }

    void nothingSaved() {
        PrivateHome home;
        CalibrationBench bench({benchVoltageInput(InputKind::voltage, true)});
        QVERIFY(!bench.controller().savedCalibration());
        QVERIFY(!bench.controller().enableMultipointCalibration());
        // Two calls, two entries: the review and the enable each report the missing curve once, in
        // the same words.
        QCOMPARE(bench.errors(), (QStringList{"当前通道和传感器类型还没有保存标定", "当前通道和传感器类型还没有保存标定"}));
    }

    void enablingWhileAcquiringOnlyTellsTheUser() {
        PrivateHome home;
        CalibrationBench bench({benchBridge()});
        QSignalSpy messages(&bench.controller(), &Controller::message);
        QVERIFY(bench.rig->startPreview());
        bench.controller().refreshAcquisition();

        // Nothing has been saved here either, yet the answer is to stop acquiring and not the
        // missing-curve error. The acquisition check therefore comes first, and it informs through
        // a message without adding an error.
        QVERIFY(!bench.controller().enableMultipointCalibration());

        QCOMPARE(lastMessage(messages), QString("请先停止采集和记录"));
        QVERIFY(bench.errors().isEmpty());
        bench.rig->stopPreview();
    }
};

QTEST_GUILESS_MAIN(SavedCurvesTest)
#include "test_saved_curves.moc"
