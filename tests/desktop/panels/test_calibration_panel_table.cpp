// A multi-point session of the calibration panel on the real controller:
// the point table generated from the parameters, the curve saved along each
// road, a saved curve recalled, the session abandoned, and the sensor serial
// number written to a bridge.
#include "calibration_panel_rig.h"
#include "core/units.h"
#include "stored_calibration_probe.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using tovrin::CalibrationPoints;
using tovrin::ChannelDescriptor;
using tovrin::InputKind;
using tovrin::desktop::CalibrationPanelProbe;
using tovrin::desktop::Controller;
using tovrin::desktop::MultipointSettings;

namespace {

// Kinds of channel a session can run on. The two bridge roads share load points and need saved
// parameters; the other three take reference values. displacementVoltage serves the header checks
// alone.
enum class Road { simulatedBridge, instrumentBridge, iepe, directVoltage, displacementVoltage };

// The channel under test comes first in the list: tests that alter the descriptor or pass it to
// the panel take front(). The instrument bridge adds a companion channel behind it.
std::vector<ChannelDescriptor> channelsOf(Road road) {
    switch (road) {
    case Road::simulatedBridge: return {benchBridge()};
    case Road::instrumentBridge: return {benchBridge(false), benchCompanion()};
    case Road::iepe: return {benchVoltageInput(InputKind::iepe)};
    case Road::directVoltage: return {benchVoltageInput(InputKind::voltage, true)};
    case Road::displacementVoltage: return {benchVoltageInput(InputKind::voltage, false)};
    }
    // Reached only by a value outside the enumeration, since each enumerator returns above.
    return {};
}

// Only the instrument bridge sets the real flag. Tests that never use that road leave these
// options out and build the rig with its defaults.
PanelOptions optionsOf(Road road) {
    PanelOptions options;
    options.real = road == Road::instrumentBridge;
    return options;
}

bool isBridge(Road road) {
    return road == Road::simulatedBridge || road == Road::instrumentBridge;
}

// Parameters every road accepts: N for bridges, g for IEPE, V or mm for
// voltage inputs, range 10 (bridges 1000).
void setUsableParameters(PanelRig& rig, Road road, int points, double upper, double lower) {
    // Unit codes as the header checks show them: 4 reads N, 8 reads g(acc), 41 reads V and 17
    // reads mm. Each road needs a code that fits its quantity.
    const int unit = isBridge(road) ? 4 : road == Road::iepe ? 8 : road == Road::directVoltage ? 41 : 17;
    rig.setParameters(unit, isBridge(road) ? 1000.0 : 10.0, points, upper, lower);
}

// Text is the first argument of the latest emission. With no emission the result is an empty
// string, so a comparison fails normally instead of reading past an empty list.
QString lastMessage(const QSignalSpy& messages) {
    return messages.isEmpty() ? QString() : messages.last().first().toString();
}

// The first target of the table, typed by the user.
void typeTarget(PanelRig& rig, int row, const QString& text) {
    // Column 1 holds the targets and row counts from zero. The item must already exist, so
    // generate the table first. Setting the text makes the table report an item change, as an edit
    // in the cell does.
    rig.table()->item(row, 1)->setText(text);
}

} // namespace

// Lets QVariant carry the type, which addColumn, newRow and QFETCH rely on. It has to stand at
// global scope, ahead of the first test that uses the type as a column.
Q_DECLARE_METATYPE(Road)
Q_DECLARE_METATYPE(CalibrationPoints)

class CalibrationPanelTableTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every test function and again before each data row, so settings
    // stored by one row cannot shape the next.
    void init() { PrivateStorage::clearSettings(); }

    // Expected tables for each rule of spacing. Bridges start at zero load and step by upper /
    // (points - 1); voltage inputs run from lower to upper with both ends included; IEPE divides
    // upper by the point count and has no zero row.
    void generatedRows_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("both");
        QTest::addColumn<int>("points");
        QTest::addColumn<double>("upper");
        QTest::addColumn<double>("lower");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("status");
        const QString bridgeStart = "先开始预览。按表中载荷逐点加载，稳定后点击采集或按 Enter；每点采集约 1 秒的原始数据。";
        // Six points per direction give 11 rows, not 12, because both directions share the zero.
        // Forward steps are 100 / 5 = 20; reverse steps are 50 / 5 = 10 and carry a minus sign.
        QTest::newRow("bridge, both directions, 6 each")
            << Road::simulatedBridge << true << 6 << 100.0 << 50.0 << 3
            << QStringList{"共用零点（正 / 反）", "正向 1", "正向 2", "正向 3", "正向 4", "正向 5",
                           "反向 1", "反向 2", "反向 3", "反向 4", "反向 5"}
            << QStringList{"0.000", "20.000", "40.000", "60.000", "80.000", "100.000",
                           "-10.000", "-20.000", "-30.000", "-40.000", "-50.000"}
            << bridgeStart;
        // With one direction the lower limit of 50 leaves no trace in the table: the step is 100 /
        // 2 = 50. One decimal is requested, hence 0.0 and 50.0.
        QTest::newRow("bridge, one direction")
            << Road::simulatedBridge << false << 3 << 100.0 << 50.0 << 1
            << QStringList{"零加载点", "正向 1", "正向 2"} << QStringList{"0.0", "50.0", "100.0"} << bridgeStart;
        // Two points are just the zero and the full load, and zero decimals drop the decimal
        // point.
        QTest::newRow("instrument bridge")
            << Road::instrumentBridge << false << 2 << 10.0 << 10.0 << 0 << QStringList{"零加载点", "正向 1"}
            << QStringList{"0", "10"}
            << "稳定后采集固件校准电压。设备需具备斩波开、关两组电气表，加载曲线可用于各采样档。";
        const QString voltageStart = "开始预览后逐点采集稳定电压。采齐后停止预览，再保存标定。";
        // The step is (5 - (-5)) / 2 = 5, so the middle point falls on zero. Voltage rows carry
        // plain numbers, with no zero row or direction in the label.
        QTest::newRow("voltage across zero") << Road::directVoltage << false << 3 << 5.0 << -5.0 << 3
                                             << QStringList{"1", "2", "3"}
                                             << QStringList{"-5.000", "0.000", "5.000"} << voltageStart;
        // The step is (2 - 1) / 4 = 0.25, and the table starts at the lower limit instead of zero.
        QTest::newRow("voltage above zero") << Road::directVoltage << false << 5 << 2.0 << 1.0 << 3
                                            << QStringList{"1", "2", "3", "4", "5"}
                                            << QStringList{"1.000", "1.250", "1.500", "1.750", "2.000"}
                                            << voltageStart;
        // Targets are 1 x i / 4 for i from 1 to 4. The decimals setting of 3 does not pad them, so
        // the last one reads 1 and not 1.000.
        QTest::newRow("IEPE") << Road::iepe << false << 4 << 1.0 << 1.0 << 3 << QStringList{"1", "2", "3", "4"}
                              << QStringList{"0.25", "0.5", "0.75", "1"}
                              << "开始标定预览，按表逐点施加稳定的参考 RMS。采齐后停止预览，再保存标定。";
    }
    void generatedRows() {
        QFETCH(Road, road);
        QFETCH(bool, both);
        QFETCH(int, points);
        QFETCH(double, upper);
        QFETCH(double, lower);
        QFETCH(int, decimals);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, targets);
        QFETCH(QString, status);
        PanelRig rig(channelsOf(road), optionsOf(road));
        // Direction and decimals are set before the click because the rows and the text of their
        // targets are made from them at generation.
        rig.find<QCheckBox>("calibrationBothDirections")->setChecked(both);
        rig.find<QSpinBox>("calibrationDecimals")->setValue(decimals);
        setUsableParameters(rig, road, points, upper, lower);

        rig.click("generateCalibration");

        QCOMPARE(rig.column(0), labels);
        QCOMPARE(rig.column(1), targets);
        QCOMPARE(rig.status(), status);
        // The session holds one slot per row. A slot stays without a value until its row is
        // captured, so the count matches the table even though nothing has been measured.
        QCOMPARE(CalibrationPanelProbe::points(rig.p()).size(), static_cast<std::size_t>(labels.size()));
        // Generating a table already marks the session as unsaved, except on the IEPE road.
        QCOMPARE(CalibrationPanelProbe::sessionDirty(rig.p()), road != Road::iepe);
        QCOMPARE(rig.table()->currentRow(), 0);
        // Mean, noise and state columns hold placeholders until a capture, and only the target
        // column accepts typing.
        for (int row = 0; row < rig.table()->rowCount(); ++row) {
            QCOMPARE(rig.cell(row, 2), QStringLiteral("—"));
            QCOMPARE(rig.cell(row, 3), QStringLiteral("—"));
            QCOMPARE(rig.cell(row, 4), QStringLiteral("待采集"));
            for (int column = 0; column < 5; ++column) {
                QCOMPARE(rig.table()->item(row, column)->flags().testFlag(Qt::ItemIsEditable), column == 1);
            }
        }
    }

    // The heading of the reference column depends on the quantity, the unit and the road. An empty
    // category leaves the channel's own descriptor as it is, so the heading follows the kind of
    // input.
    void headers_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<QString>("category"); // empty: no quantity
        QTest::addColumn<int>("unit");          // 255: none chosen
        QTest::addColumn<QStringList>("headers");
        QTest::newRow("simulated bridge")
            << Road::simulatedBridge << "" << 4
            << QStringList{"方向 / 加载点", "目标载荷（N）", "ADC 原始码均值", "噪声 σ（count）", "样本数 / 状态"};
        QTest::newRow("bridge without a unit")
            << Road::simulatedBridge << "" << 255
            << QStringList{"方向 / 加载点", "目标载荷", "ADC 原始码均值", "噪声 σ（count）", "样本数 / 状态"};
        // An instrument bridge reports calibration voltage in µV, where the simulated one reports
        // raw ADC codes in counts.
        QTest::newRow("instrument bridge")
            << Road::instrumentBridge << "" << 4
            << QStringList{"方向 / 加载点", "目标载荷（N）", "校准电压均值（µV）", "噪声 σ（µV）", "样本数 / 状态"};
        // For IEPE the third column is the AC RMS and the fourth the DC part, so what counts as
        // the measurement differs from the mean and noise of the other roads.
        QTest::newRow("IEPE") << Road::iepe << "" << 8
                              << QStringList{"标定点", "参考 RMS（g(acc)）", "实测交流电压（V RMS）", "直流分量（V）",
                                             "样本数 / 状态"};
        QTest::newRow("direct voltage")
            << Road::directVoltage << "" << 41
            << QStringList{"标定点", "参考电压（V）", "实测电压均值（V）", "噪声 σ（V）", "样本数 / 状态"};
        QTest::newRow("voltage sensor") << Road::displacementVoltage << "" << 17
                                        << QStringList{"标定点", "参考位移（mm）", "实测电压均值（V）", "噪声 σ（V）",
                                                       "样本数 / 状态"};
        // A quantity set on the channel wins over its input: a displacement input whose quantity
        // is voltage is headed as reference voltage. The next row checks the opposite pairing.
        QTest::newRow("voltage, quantity voltage") << Road::displacementVoltage << "voltage" << 41
                                                   << QStringList{"标定点", "参考电压（V）", "实测电压均值（V）",
                                                                  "噪声 σ（V）", "样本数 / 状态"};
        QTest::newRow("voltage, quantity displacement")
            << Road::directVoltage << "displacement" << 17
            << QStringList{"标定点", "参考位移（mm）", "实测电压均值（V）", "噪声 σ（V）", "样本数 / 状态"};
        // A quantity that is neither voltage nor displacement gets the general heading for a
        // reference value, followed by the unit.
        QTest::newRow("voltage, quantity force") << Road::directVoltage << "force" << 4
                                                 << QStringList{"标定点", "参考值（N）", "实测电压均值（V）",
                                                                "噪声 σ（V）", "样本数 / 状态"};
        QTest::newRow("voltage without a unit")
            << Road::directVoltage << "" << 255
            << QStringList{"标定点", "参考电压（）", "实测电压均值（V）", "噪声 σ（V）", "样本数 / 状态"};
    }
    void headers() {
        QFETCH(Road, road);
        QFETCH(QString, category);
        QFETCH(int, unit);
        QFETCH(QStringList, headers);
        PanelRig rig(channelsOf(road), optionsOf(road));
        // A copy is changed and handed straight to the panel. The channel inside the rig keeps its
        // own quantity, so the check covers the descriptor passed in, not the selected one.
        ChannelDescriptor channel = channelsOf(road).front();
        if (!category.isEmpty()) {
            channel.physicalQuantity = tovrin::PhysicalQuantity{category.toStdString(), {}, false};
        }
        if (unit == 255) {
            // Index -1 clears the selection of a combo box, which is how the panel sees that no
            // unit is chosen.
            rig.find<QComboBox>("loadingSensorUnit")->setCurrentIndex(-1);
        } else {
            rig.chooseUnit(unit);
        }
        // Headers are set directly, without generating a table, so unit and quantity pairs can be
        // checked that would otherwise need valid parameters as well.
        rig.p().setPointTableHeaders(&channel, QString());
        QCOMPARE(rig.headers(), headers);
    }

    // Equal limits are the boundary case: 2.0 against 2.0 is refused, so the comparison is strict.
    // The refusal comes before anything is stored, which the missing settings file shows.
    void voltageLimitsMustBeOrdered() {
        PanelRig rig(channelsOf(Road::directVoltage));
        setUsableParameters(rig, Road::directVoltage, 3, 2.0, 2.0);
        rig.click("generateCalibration");
        QCOMPARE(rig.status(), QStringLiteral("请检查电压输入量程和参考范围，下限必须小于上限。"));
        QCOMPARE(rig.table()->rowCount(), 0);
        QVERIFY(!QFile::exists(tovrin::desktop::multipointSettingsFilePath(rig.bench.channel())));
    }

    // A range the controller refuses stops the generation with its reason.
    void refusedParametersGiveNoTable() {
        PanelRig rig(channelsOf(Road::instrumentBridge), optionsOf(Road::instrumentBridge));
        setUsableParameters(rig, Road::instrumentBridge, 3, 100.0, 100.0);
        // Has to follow setUsableParameters, which chooses unit 4 for bridges and would overwrite
        // this choice.
        rig.chooseUnit(51); // a display unit the instrument cannot store
        rig.click("generateCalibration");
        QCOMPARE(rig.table()->rowCount(), 0);
        QCOMPARE(rig.status(), QStringLiteral("请填写有效的传感器单位和量程。"));
        QVERIFY(CalibrationPanelProbe::points(rig.p()).empty());
    }

    // Both roads refuse the same text, each with its own wording: load for bridges, reference
    // value for voltage inputs.
    void unparsableTargetSavesNothing_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("bridge") << Road::simulatedBridge << "目标载荷必须是有效数字";
        QTest::newRow("voltage") << Road::directVoltage << "参考值必须是有效数字";
    }
    void unparsableTargetSavesNothing() {
        QFETCH(Road, road);
        QFETCH(QString, refusal);
        PanelRig rig(channelsOf(road));
        setUsableParameters(rig, road, 3, 2.0, 1.0);
        rig.click("generateCalibration");
        // The text starts with a valid number, so the check shows that the whole cell must parse
        // and that 1.5x is not cut down to 1.5.
        typeTarget(rig, 1, QStringLiteral("1.5x"));
        // Every row is captured and, for the bridge, the parameters are saved, so that the bad
        // target is the one reason left to refuse the save.
        rig.captureAll({1.0, 2.0, 3.0});
        rig.click("saveCalibrationParameters");
        QVERIFY(!isBridge(road) || CalibrationPanelProbe::parametersSaved(rig.p()));

        rig.click("saveLoadingCalibration");

        QCOMPARE(rig.status(), refusal);
        // A refusal must leave no trace: no curve on disk, no write to the device, and a session
        // still marked unsaved so that the user can correct the cell and save again.
        QVERIFY(!QFile::exists(tovrin::desktop::calibrationFilePath(rig.bench.channel())));
        QCOMPARE(rig.bench.state->calibrationWrites, 0);
        QVERIFY(CalibrationPanelProbe::sessionDirty(rig.p()));
    }

    // A bridge save needs the natural zero when the box is on, and the saved
    // parameters; without them the button does nothing.
    void bridgeSaveNeedsItsPrerequisites_data() {
        QTest::addColumn<bool>("naturalZeroBox");
        QTest::addColumn<bool>("saveParameters");
        // Each row leaves out exactly one prerequisite. The first saves the parameters but has no
        // natural zero; the second turns the box off, so only the parameters are lacking.
        QTest::newRow("natural zero not captured") << true << true;
        QTest::newRow("parameters not saved") << false << false;
    }
    void bridgeSaveNeedsItsPrerequisites() {
        QFETCH(bool, naturalZeroBox);
        QFETCH(bool, saveParameters);
        PanelRig rig(channelsOf(Road::simulatedBridge));
        rig.find<QCheckBox>("useNaturalZero")->setChecked(naturalZeroBox);
        setUsableParameters(rig, Road::simulatedBridge, 3, 100.0, 100.0);
        rig.click("generateCalibration");
        rig.captureAll({100.0, 200.0, 300.0});
        if (saveParameters) {
            rig.click("saveCalibrationParameters");
        }
        // Taken after the optional parameter save, which reports a status of its own. The spy
        // below starts here for the same reason: both must show only what the curve save does.
        const QString before = rig.status();
        QSignalSpy messages(&rig.controller(), &Controller::message);

        rig.click("saveLoadingCalibration");

        QCOMPARE(rig.status(), before);
        QVERIFY(messages.isEmpty());
        QCOMPARE(rig.bench.state->calibrationWrites, 0);
    }

    // The rule on the first target holds whether or not a natural zero is in use; a captured zero
    // shifts the measured codes and does not replace the zero load point.
    void firstTargetMustBeZero_data() {
        QTest::addColumn<bool>("naturalZeroBox");
        QTest::newRow("with natural zero") << true;
        QTest::newRow("without natural zero") << false;
    }
    void firstTargetMustBeZero() {
        QFETCH(bool, naturalZeroBox);
        PanelRig rig(channelsOf(Road::simulatedBridge));
        rig.find<QCheckBox>("useNaturalZero")->setChecked(naturalZeroBox);
        setUsableParameters(rig, Road::simulatedBridge, 3, 100.0, 100.0);
        rig.click("generateCalibration");
        typeTarget(rig, 0, QStringLiteral("5"));
        rig.captureAll({100.0, 200.0, 300.0});
        // Without this value the row with the box on would stop at the missing natural zero, where
        // the button does nothing, and the message about the first target would never appear.
        CalibrationPanelProbe::setNaturalZero(rig.p(), 40.0);
        rig.click("saveCalibrationParameters");

        rig.click("saveLoadingCalibration");

        QCOMPARE(rig.status(), QStringLiteral("首个加载点必须是零加载点，目标载荷为 0"));
        QCOMPARE(rig.bench.state->calibrationWrites, 0);
    }

    // The mode is 3 when both directions are calibrated. With one direction it follows the sensor:
    // direction 1 gives 2 and direction 0 gives 1.
    void bridgeDirectionCodes_data() {
        QTest::addColumn<bool>("both");
        QTest::addColumn<int>("sensorDirection");
        QTest::addColumn<int>("mode");
        QTest::newRow("both directions") << true << 1 << 3;
        QTest::newRow("compression positive") << false << 1 << 2;
        QTest::newRow("tension positive") << false << 0 << 1;
    }
    void bridgeDirectionCodes() {
        QFETCH(bool, both);
        QFETCH(int, sensorDirection);
        QFETCH(int, mode);
        ChannelDescriptor channel = benchBridge();
        // The direction goes into the descriptor before the rig is built, because the rig is
        // constructed from that descriptor.
        channel.sensor.direction = static_cast<std::uint8_t>(sensorDirection);
        PanelRig rig({channel});
        rig.find<QCheckBox>("calibrationBothDirections")->setChecked(both);
        setUsableParameters(rig, Road::simulatedBridge, 2, 100.0, 100.0);
        rig.click("generateCalibration");
        // Two points per direction make two rows, zero and forward. Both directions add one
        // reverse row, hence the third value, with the opposite sign.
        rig.captureAll(both ? std::vector<double>{0.0, 1000.0, -1000.0} : std::vector<double>{0.0, 1000.0});
        rig.click("saveCalibrationParameters");

        rig.click("saveLoadingCalibration");

        // Device and local file must carry the same code, or the curve would mean different
        // directions depending on where it is read.
        QCOMPARE(rig.bench.state->storedMode, static_cast<std::uint32_t>(mode));
        QCOMPARE(readJsonFile(tovrin::desktop::calibrationFilePath(rig.bench.channel())).value("mode").toInt(), mode);
    }

    // The panel applies the natural zero only when the box is on, and hands
    // the controller the value it applied: none when the box is off, even
    // after one was captured.
    void naturalZeroFollowsTheBox_data() {
        QTest::addColumn<bool>("boxOn");
        QTest::addColumn<CalibrationPoints>("stored");
        QTest::addColumn<QJsonValue>("recorded");
        // The first captured code, 100, moves to the natural zero of 40, and the others move by
        // the same -60: 200 becomes 140 and 300 becomes 240. The loads stay as they are.
        QTest::newRow("box on: shifted to the natural zero")
            << true << CalibrationPoints{{40.0, 0.0}, {140.0, 50.0}, {240.0, 100.0}} << QJsonValue(40.0);
        // A default QJsonValue is null, while a missing key reads as undefined, and the two do not
        // compare equal. The file must therefore hold the key with an explicit null.
        QTest::newRow("box off: as captured, nothing recorded")
            << false << CalibrationPoints{{100.0, 0.0}, {200.0, 50.0}, {300.0, 100.0}} << QJsonValue();
    }
    void naturalZeroFollowsTheBox() {
        QFETCH(bool, boxOn);
        QFETCH(CalibrationPoints, stored);
        QFETCH(QJsonValue, recorded);
        PanelRig rig(channelsOf(Road::simulatedBridge));
        rig.find<QCheckBox>("useNaturalZero")->setChecked(true);
        setUsableParameters(rig, Road::simulatedBridge, 3, 100.0, 100.0);
        rig.click("generateCalibration");
        rig.captureAll({100.0, 200.0, 300.0});
        CalibrationPanelProbe::setNaturalZero(rig.p(), 40.0);
        // The box changes only after the zero is in place. In the second row a captured value
        // therefore exists and must still be ignored.
        rig.find<QCheckBox>("useNaturalZero")->setChecked(boxOn);
        rig.click("saveCalibrationParameters");

        rig.click("saveLoadingCalibration");

        QCOMPARE(rig.bench.state->storedPoints, stored);
        const QJsonObject file = readJsonFile(tovrin::desktop::calibrationFilePath(rig.bench.channel()));
        QCOMPARE(file.value("naturalZero"), recorded);
        QVERIFY(!CalibrationPanelProbe::sessionDirty(rig.p()));
    }

    // IEPE points are the AC RMS (σ) against the reference amplitude, with no
    // direction and no natural zero.
    void iepeSavesTheRms() {
        PanelRig rig(channelsOf(Road::iepe));
        setUsableParameters(rig, Road::iepe, 2, 2.0, 2.0);
        rig.click("generateCalibration");
        // The last two arguments are the mean and the noise. They differ tenfold, so the stored
        // points 0.1 and 0.2 prove that the noise was taken and not the mean.
        CalibrationPanelProbe::capture(rig.p(), 0, 0.01, 0.1);
        CalibrationPanelProbe::capture(rig.p(), 1, 0.02, 0.2);

        rig.click("saveLoadingCalibration");

        QCOMPARE(rig.status(), QStringLiteral("标定点表已保存，可单独启用多点标定。"));
        QVERIFY(rig.controller().savedCalibration());
        // Each point pairs the measurement with its target. For two points up to 2.0 the targets
        // are 2 x 1 / 2 = 1 and 2 x 2 / 2 = 2.
        QCOMPARE(rig.controller().savedCalibrationView()->points, (CalibrationPoints{{0.1, 1.0}, {0.2, 2.0}}));
        QCOMPARE(rig.controller().savedCalibrationView()->referenceFrequencyHz, std::optional<double>(100.0));
    }

    // The outcome depends on whether the channel already reads through a curve. If it does, the
    // new curve is enabled at once; if not, it is only kept and can be enabled separately. Status
    // is the panel's text and message the controller's last one, and the two may differ.
    void savedAlongEachRoad_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("onCurve");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("message");
        const QString kept = "标定点表已保存，可单独启用多点标定。";
        const QString enabled =
            "多点标定已保存并启用。重新开始预览即可查看传感器单位下的读数。测量页的“调零”可扣除夹具读数，“恢复”可撤销调零。";
        QTest::newRow("simulated bridge") << Road::simulatedBridge << false << kept << "模拟多点标定已保存";
        QTest::newRow("simulated bridge on a curve") << Road::simulatedBridge << true << enabled << "模拟多点标定已保存";
        QTest::newRow("instrument bridge") << Road::instrumentBridge << false << kept << kept;
        QTest::newRow("instrument bridge on a curve")
            << Road::instrumentBridge << true << enabled
            << "标定已写入采集器并读回确认，换电脑连接后自动使用，无需本机档案";
        QTest::newRow("voltage") << Road::directVoltage << false << kept << kept;
        QTest::newRow("voltage on a curve") << Road::directVoltage << true << "多点标定已保存到本机并启用"
                                            << "多点标定已保存到本机并启用";
    }
    void savedAlongEachRoad() {
        QFETCH(Road, road);
        QFETCH(bool, onCurve);
        QFETCH(QString, status);
        QFETCH(QString, message);
        std::vector<ChannelDescriptor> channels = channelsOf(road);
        if (onCurve) {
            // Points in the scale put the channel on a curve before the panel opens. Their values
            // do not matter here, as the save replaces them.
            channels.front().scale.points = {{-1.0, -1.0}, {1.0, 1.0}};
        }
        PanelRig rig(channels, optionsOf(road));
        setUsableParameters(rig, road, 2, 10.0, 1.0);
        rig.click("generateCalibration");
        rig.captureAll(isBridge(road) ? std::vector<double>{0.0, 1000.0} : std::vector<double>{1.0, 2.0});
        // Only a bridge save requires the parameters to be saved first; the voltage road saves its
        // curve directly.
        if (isBridge(road)) {
            rig.click("saveCalibrationParameters");
        }
        QSignalSpy messages(&rig.controller(), &Controller::message);

        rig.click("saveLoadingCalibration");

        QCOMPARE(rig.status(), status);
        QCOMPARE(lastMessage(messages), message);
        // After a successful save the panel must be neither unsaved nor busy, otherwise the
        // finished session would still count as open.
        QVERIFY(!CalibrationPanelProbe::sessionDirty(rig.p()));
        QVERIFY(!rig.p().isBusy());
    }

    // Saving the parameters of a complete table ends the preview; an
    // incomplete table keeps it running.
    void completeTableStopsThePreview_data() {
        QTest::addColumn<bool>("complete");
        QTest::newRow("complete") << true;
        QTest::newRow("one row missing") << false;
    }
    void completeTableStopsThePreview() {
        QFETCH(bool, complete);
        PanelRig rig(channelsOf(Road::simulatedBridge));
        setUsableParameters(rig, Road::simulatedBridge, 3, 100.0, 100.0);
        rig.click("generateCalibration");
        QVERIFY(rig.bench.rig->startPreview());
        rig.controller().refreshAcquisition();
        // Values fill the rows from the top, so two values leave the third row of the table
        // without a point.
        rig.captureAll(complete ? std::vector<double>{1.0, 2.0, 3.0} : std::vector<double>{1.0, 2.0});
        rig.bench.rig->script().release();

        rig.p().saveTableParameters();

        // The engine stops only for the complete table. With a row missing the preview has to go
        // on, since that row still needs data.
        QCOMPARE(tovrin::desktop::ControllerProbe::engineRunning(rig.controller()), !complete);
        if (complete) {
            QVERIFY(CalibrationPanelProbe::parametersSaved(rig.p()));
            QCOMPARE(rig.status(), QStringLiteral("多点标定参数已保存。"));
        }
        // Needed for the incomplete row, where the preview is still running at this point.
        rig.bench.rig->stopPreview();
    }

    // Points are pairs of measurement and target, shown in swapped columns. Formats differ by
    // road: six decimals for volts, whole numbers for ADC codes, three decimals for µV. IEPE
    // targets are not padded, so 1.5 stays 1.5 while a bridge load of 50 reads 50.000.
    void recall_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<CalibrationPoints>("points");
        QTest::addColumn<QStringList>("headers");
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QStringList>("measured");
        QTest::addColumn<QString>("status");
        QTest::newRow("IEPE") << Road::iepe << CalibrationPoints{{0.1, 1.5}, {0.2, 3.25}}
                              << QStringList{"标定点", "参考 RMS（g(acc)）", "实测交流电压（V RMS）", "直流分量（V）",
                                             "样本数 / 状态"}
                              << QStringList{"1.5", "3.25"} << QStringList{"0.100000", "0.200000"} << "本机标定";
        QTest::newRow("voltage") << Road::directVoltage << CalibrationPoints{{-2.0, -5.0}, {2.0, 5.0}}
                                 << QStringList{"标定点", "参考电压（V）", "实测电压均值（V）", "噪声 σ（V）",
                                                "样本数 / 状态"}
                                 << QStringList{"-5.000", "5.000"} << QStringList{"-2.000000", "2.000000"}
                                 << "本机曲线";
        // Recalled bridge tables have headings of their own: the load is called saved instead of
        // target, and the last column shows only a state, because no sample count comes with a
        // stored curve.
        QTest::newRow("simulated bridge")
            << Road::simulatedBridge << CalibrationPoints{{0.0, 0.0}, {100000.0, 50.0}}
            << QStringList{"方向 / 加载点", "保存载荷（N）", "ADC 原始码", "噪声 σ（count）", "状态"}
            << QStringList{"0.000", "50.000"} << QStringList{"0", "100000"} << "已读回 / 修正码";
        QTest::newRow("instrument bridge")
            << Road::instrumentBridge << CalibrationPoints{{0.0, 0.0}, {1500.5, 50.0}}
            << QStringList{"方向 / 加载点", "保存载荷（N）", "校准电压（µV）", "噪声 σ（µV）", "状态"}
            << QStringList{"0.000", "50.000"} << QStringList{"0.000", "1500.500"} << "设备曲线";
    }
    void recall() {
        QFETCH(Road, road);
        QFETCH(CalibrationPoints, points);
        QFETCH(QStringList, headers);
        QFETCH(QStringList, targets);
        QFETCH(QStringList, measured);
        QFETCH(QString, status);
        PanelRig rig(channelsOf(road), optionsOf(road));
        // The unit must match the road, as in setUsableParameters. Only IEPE carries a reference
        // frequency, 100; the other roads pass 0.
        const MultipointSettings settings{static_cast<std::uint8_t>(isBridge(road) ? 4 : road == Road::iepe ? 8 : 41),
                                          100.0, road == Road::iepe ? 100.0 : 0.0};
        // Saved through the controller and not the panel, so the panel holds no session and
        // whatever the table shows must come from the recall.
        QVERIFY(rig.controller().saveMultipointCalibration(points, isBridge(road) ? 1 : 0, std::nullopt, settings));

        rig.click("recallLoadingCalibration");

        QCOMPARE(rig.headers(), headers);
        QCOMPARE(rig.column(0), (QStringList{"已保存 1", "已保存 2"}));
        QCOMPARE(rig.column(1), targets);
        QCOMPARE(rig.column(2), measured);
        QCOMPARE(rig.column(3), (QStringList{"—", "—"}));
        QCOMPARE(rig.column(4), (QStringList{status, status}));
        // Unlike a generated table, a recalled one is read-only in the target column too.
        for (int row = 0; row < 2; ++row) {
            for (int column = 0; column < 5; ++column) {
                QVERIFY(!rig.table()->item(row, column)->flags().testFlag(Qt::ItemIsEditable));
            }
        }
        // The hint follows the message with one full stop, whether or not
        // the message ends its own sentence.
        QString message = rig.controller().savedCalibrationView()->message;
        if (message.endsWith(QStringLiteral("。"))) {
            message.chop(1);
        }
        QCOMPARE(rig.status(), message + QStringLiteral("。若需重新标定，请重新生成标定点表。"));
        QVERIFY(!rig.status().contains(QStringLiteral("。。")));
        // Recalled rows are for display only. Two rows are visible but the session has no points,
        // so a new calibration has to begin with generating a table.
        QVERIFY(CalibrationPanelProbe::points(rig.p()).empty());
        QVERIFY(!rig.p().isBusy());
    }

    // Nothing has been saved for this channel, so the recall is refused. It must not clear the
    // table first: the targets, the captured points and the open session all survive.
    void refusedRecallChangesNothing() {
        PanelRig rig(channelsOf(Road::directVoltage));
        setUsableParameters(rig, Road::directVoltage, 3, 2.0, 1.0);
        rig.click("generateCalibration");
        rig.captureAll({1.0, 2.0});

        rig.click("recallLoadingCalibration");

        QCOMPARE(rig.status(), QStringLiteral("当前通道和传感器类型还没有保存标定"));
        QCOMPARE(rig.column(1), (QStringList{"1.000", "1.500", "2.000"}));
        QCOMPARE(CalibrationPanelProbe::points(rig.p()).size(), std::size_t{3});
        QVERIFY(CalibrationPanelProbe::points(rig.p())[1].has_value());
        QVERIFY(rig.p().isBusy());
    }

    // The hint after a reset fits the selected channel. With no channel selected the panel falls
    // back to the bridge wording, even though the session was on a voltage input.
    void resetTexts_data() {
        QTest::addColumn<Road>("road");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("status");
        QTest::newRow("voltage") << Road::directVoltage << true << "请设置参考范围和点数，再生成标定点表。";
        QTest::newRow("IEPE") << Road::iepe << true << "请设置单位、量程、参考频率和点数，再生成标定点表。";
        QTest::newRow("bridge") << Road::simulatedBridge << true << "请设置加载点数、方向和满量程，再生成加载点表。";
        QTest::newRow("no channel") << Road::directVoltage << false << "请设置加载点数、方向和满量程，再生成加载点表。";
    }
    void resetTexts() {
        QFETCH(Road, road);
        QFETCH(bool, selected);
        QFETCH(QString, status);
        PanelRig rig(channelsOf(road));
        setUsableParameters(rig, road, 3, 2.0, 1.0);
        rig.click("generateCalibration");
        // One captured row and a natural zero give the reset something to discard; the checks
        // below would prove little on an untouched session.
        rig.captureAll({1.0});
        CalibrationPanelProbe::setNaturalZero(rig.p(), 3.0);
        if (!selected) {
            // The selection is dropped only after the table exists, so cancelling must also clear
            // a session whose channel is gone.
            tovrin::desktop::StoredCalibrationProbe::setSelected(rig.controller(), {});
        }

        rig.click("cancelCalibration");

        QCOMPARE(rig.status(), status);
        QCOMPARE(rig.table()->rowCount(), 0);
        QVERIFY(CalibrationPanelProbe::points(rig.p()).empty());
        QVERIFY(!CalibrationPanelProbe::naturalZero(rig.p()));
        QVERIFY(!rig.p().isBusy());
    }

    // The number must fit in 32 unsigned bits: 4294967295 is 2^32 - 1 and is written, and one more
    // is refused. The 77 in the refused row is the number the device keeps. An empty draft is
    // valid and stores 0.
    void sensorSerialSave_data() {
        QTest::addColumn<QString>("draft");
        QTest::addColumn<QString>("serial"); // on the device afterwards
        QTest::addColumn<bool>("written");
        QTest::newRow("empty draft clears the number") << "" << "0" << true;
        QTest::newRow("largest number") << "4294967295" << "4294967295" << true;
        QTest::newRow("beyond 32 bits") << "4294967296" << "77" << false;
    }
    void sensorSerialSave() {
        QFETCH(QString, draft);
        QFETCH(QString, serial);
        QFETCH(bool, written);
        PanelRig rig(channelsOf(Road::simulatedBridge));
        CalibrationPanelProbe::setSerialDraft(rig.p(), testsupport::kBench, draft);
        // Created after the draft is set, so it counts only the change caused by the save.
        QSignalSpy drafts(&rig.p(), &tovrin::desktop::CalibrationPanel::sensorSerialDraftChanged);

        rig.click("saveLoadingSensorSerial");

        QCOMPARE(QString::fromStdString(rig.bench.state->channels.front().sensor.serial), serial);
        // A written number uses up its draft and announces that once. A refused one keeps the
        // draft for correction and emits nothing.
        QCOMPARE(rig.p().hasSerialDraft(), !written);
        QCOMPARE(drafts.count(), written ? 1 : 0);
    }
};

// Supplies main() with an application object, which the widgets need. The moc include after it is
// required because the test class with Q_OBJECT is defined in a source file and not in a header.
QTEST_MAIN(CalibrationPanelTableTest)
#include "test_calibration_panel_table.moc"
