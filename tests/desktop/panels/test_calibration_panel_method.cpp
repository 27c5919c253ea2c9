// The calibration panel set up for the selected channel: the method's rows,
// labels and texts, the header and method information, the configuration
// key that starts a new session, and a sample-rate change under a table.
#include "calibration_panel_rig.h"
#include "desktop/panels/calibration_method.h"
#include "stored_calibration_probe.h"

#include <QCheckBox>
#include <QListView>
#include <QSignalSpy>
#include <QtTest>

using namespace testsupport;
using tovrin::ChannelDescriptor;
using tovrin::InputKind;
using tovrin::desktop::CalibrationPanelProbe;

namespace {

// The order of this list matters: shownFormRows walks it, and QCOMPARE on string lists compares
// position by position, so the expected rows in methodWidgets_data must keep the same order.
// simulatedCalibrationVoltage is in no expected list, so the test also proves that its row stays
// out of sight for each method.
const QStringList kFormRows{"loadingSensorUnitField",      "loadingSensorRange",          "loadingCalibrationMethod",
                            "calibrationPointCount",       "calibrationDecimals",         "positiveCalibrationCapacity",
                            "negativeCalibrationCapacity", "calibrationReferenceFrequency", "simulatedCalibrationVoltage"};

// Asks the form layout for row visibility instead of asking the field, because a field's own
// isVisible() is also false while the window around it is not shown.
QStringList shownFormRows(PanelRig& rig) {
    QStringList shown;
    for (const QString& name : kFormRows) {
        auto* field = rig.p().findChild<QWidget*>(name);
        if (CalibrationPanelProbe::loadingForm(rig.p())->isRowVisible(field)) {
            shown.append(name);
        }
    }
    return shown;
}

// Finds the label through its field, since the label has no name to search for here. A row without
// a QLabel gives an empty string. Hidden rows have labels too, which is why methodWidgets can
// compare both limit labels even for inputs that show no rows.
QString rowLabel(PanelRig& rig, const char* field) {
    auto* label = qobject_cast<QLabel*>(
        CalibrationPanelProbe::loadingForm(rig.p())->labelForField(rig.p().findChild<QWidget*>(QLatin1String(field))));
    return label ? label->text() : QString();
}

// Differs from the engineering input in its measurement types alone, so any difference between the
// TTL and engineering rows of methodWidgets comes from them.
ChannelDescriptor ttlInput() {
    ChannelDescriptor channel = benchVoltageInput(InputKind::engineering);
    channel.measurementType = tovrin::ChannelMeasurementTypes{
        tovrin::MeasurementType::ttl, {tovrin::MeasurementType::voltage, tovrin::MeasurementType::ttl}};
    return channel;
}

// Reloads the bench channel as the device now reports it.
void reportChannel(PanelRig& rig, const ChannelDescriptor& changed) {
    // The device state has to change before the controller applies the configuration, so that the
    // new descriptor is what it finds. The first channel is overwritten, so the channel under test
    // must be the first one given to the rig.
    rig.bench.state->channels.front() = changed;
    // The request repeats the values already in the descriptor, so request and report agree. A
    // failing QVERIFY returns from this helper only: the failure is recorded, but the calling test
    // goes on with its own checks.
    QVERIFY(rig.controller().applyInputConfiguration({changed.rate, changed.gain, changed.sixWire}));
}

} // namespace

// QTest::addColumn and QFETCH carry the descriptor through the meta-type system, which needs this
// declaration. It must stand at global scope, outside the unnamed namespace, and before the first
// test that uses it.
Q_DECLARE_METATYPE(ChannelDescriptor)

class CalibrationPanelMethodTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so settings left
    // by one row cannot shape the panel of the next.
    void init() { PrivateStorage::clearSettings(); }

    void methodWidgets_data() {
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<QString>("quantity"); // empty: none stored
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("texts"); // method name, upper, lower, generate button
        // Zero marks an input without a point table; methodWidgets then skips the checks of the
        // point count's maximum and label.
        QTest::addColumn<int>("mostPoints");
        QTest::addColumn<QString>("explanation"); // its start
        QTest::addColumn<bool>("nameplate");      // host and its apply button shown
        QTest::addColumn<bool>("pointTable");     // the card of the point table shown
        // Shared by the bridge and IEPE. Each appends one more row, which works because both
        // additions come after the positive capacity in kFormRows.
        const QStringList tableRows{"loadingSensorUnitField", "loadingSensorRange", "calibrationPointCount",
                                    "calibrationDecimals", "positiveCalibrationCapacity"};
        QTest::newRow("bridge") << benchBridge() << ""
                                << (tableRows + QStringList{"negativeCalibrationCapacity"})
                                << QStringList{"", "正向上限", "反向上限", "生成加载点表"} << 6 << "1 设置 → 2 生成加载点表"
                                << true << true;
        // The negative capacity row is hidden here, yet its label is still compared and keeps the
        // bridge's wording.
        QTest::newRow("IEPE") << benchVoltageInput(InputKind::iepe) << ""
                              << (tableRows + QStringList{"calibrationReferenceFrequency"})
                              << QStringList{"", "参考 RMS 上限", "反向上限", "生成标定点表"} << 11
                              << "用同一参考频率的正弦信号" << true << true;
        // Written out in full because the method row sits in the middle, between range and point
        // count, where appending to tableRows could not put it.
        const QStringList voltageRows{"loadingSensorUnitField", "loadingSensorRange", "loadingCalibrationMethod",
                                      "calibrationPointCount", "calibrationDecimals", "positiveCalibrationCapacity",
                                      "negativeCalibrationCapacity"};
        QTest::newRow("voltage") << benchVoltageInput(InputKind::voltage, true) << "" << voltageRows
                                 << QStringList{"电压多点标定", "参考电压上限", "参考电压下限", "生成电压点表"} << 11
                                 << "逐点施加已知的参考电压" << true << true;
        QTest::newRow("LVDT") << benchVoltageInput(InputKind::voltage, false) << "" << voltageRows
                              << QStringList{"LVDT 电压 → 位移", "位移上限", "位移下限", "生成位移点表"} << 11
                              << "设定位移范围" << true << true;
        // The same channel as the "voltage" row. Only the stored quantity differs, and it changes
        // the method name, both limit labels, the button and the explanation, while the visible
        // rows and the maximum of 11 stay.
        QTest::newRow("voltage to a reference") << benchVoltageInput(InputKind::voltage, true) << "force"
                                                << voltageRows
                                                << QStringList{"电压输入 → 参考值", "参考上限", "参考下限", "生成标定点表"}
                                                << 11 << "设置参考范围和标定点数" << true << true;
        // No form rows and no point table, but the nameplate host stays visible. The TTL row below
        // expects the same texts with the nameplate hidden as well.
        QTest::newRow("engineering") << benchVoltageInput(InputKind::engineering) << "" << QStringList{}
                                     << QStringList{"", "正向上限", "反向上限", "生成加载点表"} << 0
                                     << "此通道提供模拟测量值" << true << false;
        QTest::newRow("TTL") << ttlInput() << "" << QStringList{}
                             << QStringList{"", "正向上限", "反向上限", "生成加载点表"} << 0 << "此通道提供模拟测量值"
                             << false << false;
    }
    void methodWidgets() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(QString, quantity);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, texts);
        QFETCH(int, mostPoints);
        QFETCH(QString, explanation);
        QFETCH(bool, nameplate);
        QFETCH(bool, pointTable);
        PanelRig rig({channel});
        // The quantity is stored after the rig is built, so the texts must follow a change made
        // through the controller and not just the channel's first state.
        if (!quantity.isEmpty()) {
            QVERIFY(rig.controller().setChannelQuantity(kBench, quantity, {}, false));
        }
        QCOMPARE(shownFormRows(rig), rows);
        QCOMPARE(rig.find<QLabel>("loadingCalibrationMethod")->text(), texts[0]);
        QCOMPARE(rowLabel(rig, "positiveCalibrationCapacity"), texts[1]);
        QCOMPARE(rowLabel(rig, "negativeCalibrationCapacity"), texts[2]);
        QCOMPARE(rig.find<QPushButton>("generateCalibration")->text(), texts[3]);
        // Only the beginning is fixed, so the rest of the explanation can be reworded freely. On
        // failure the whole text is printed.
        QVERIFY2(CalibrationPanelProbe::explanation(rig.p())->text().startsWith(explanation),
                 qPrintable(CalibrationPanelProbe::explanation(rig.p())->text()));
        if (mostPoints > 0) {
            QCOMPARE(rig.find<QSpinBox>("calibrationPointCount")->maximum(), mostPoints);
            // The maximum also tells how points are counted: 6 belongs to the bridge, where the
            // label speaks of points per direction, and 11 to the other methods, where it speaks
            // of calibration points.
            QCOMPARE(rowLabel(rig, "calibrationPointCount"), mostPoints == 6 ? QStringLiteral("每方向点数")
                                                                              : QStringLiteral("标定点数"));
        }
        const bool bridge = channel.input == InputKind::bridge;
        // isHidden() reports whether the widget itself was hidden, whatever its parents do.
        // isVisible() would also depend on the window being shown, so these checks use the former
        // throughout.
        QCOMPARE(!rig.host.widget->isHidden(), nameplate);
        QCOMPARE(!rig.find<QPushButton>("applyNameplateScale")->isHidden(), nameplate);
        QCOMPARE(!rig.find<QWidget>("loadingPoints")->isHidden(), pointTable);
        QCOMPARE(!rig.find<QLabel>("calibrationStorageHint")->isHidden(), pointTable);
        QCOMPARE(!rig.find<QPushButton>("saveCalibrationParameters")->isHidden(), pointTable);
        QCOMPARE(!rig.find<QLabel>("loadingCalibrationStep")->isHidden(), channel.input == InputKind::iepe);
        for (const char* bridgeOnly : {"calibrationBothDirections", "useNaturalZero", "captureNaturalZero",
                                       "saveLoadingSensorSerial"}) {
            QCOMPARE(!rig.p().findChild<QWidget*>(QLatin1String(bridgeOnly))->isHidden(), bridge);
        }
        QCOMPARE(!CalibrationPanelProbe::shuntNote(rig.p())->isHidden(), bridge);
    }

    // The device of an instrument stores only the units of its own table.
    void displayOnlyUnits_data() {
        QTest::addColumn<bool>("real");
        QTest::addColumn<bool>("bridge");
        QTest::addColumn<bool>("hidden");
        // Each of the other two rows changes one condition of this one, either the instrument or
        // the bridge, and either change alone brings the units back.
        QTest::newRow("instrument bridge") << true << true << true;
        QTest::newRow("simulated bridge") << false << true << false;
        QTest::newRow("instrument voltage input") << true << false << false;
    }
    void displayOnlyUnits() {
        QFETCH(bool, real);
        QFETCH(bool, bridge);
        QFETCH(bool, hidden);
        PanelOptions options;
        options.real = real;
        PanelRig rig({bridge ? benchBridge(!real) : benchVoltageInput(InputKind::voltage), benchCompanion()}, options);
        auto* units = rig.find<QComboBox>("loadingSensorUnit");
        // Units are hidden as rows of the popup list, not removed from the combo box, so count()
        // still includes them and indexes do not shift. Row hiding belongs to QListView, hence the
        // cast from the general item view.
        auto* view = qobject_cast<QListView*>(units->view());
        for (int row = 0; row < units->count(); ++row) {
            // On an instrument bridge rows 0 to 50 stay and those from 51 on are hidden. In the
            // other cases the expected value is false for each row.
            QCOMPARE(view->isRowHidden(row), hidden && row > 50);
        }
    }

    // Qt Test converts these narrow literals to QString as UTF-8. The comparison is exact,
    // including the full-width spaces between the parts. The direction part is expected for
    // bridges only.
    void header_data() {
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<QString>("header");
        ChannelDescriptor compression = benchBridge();
        compression.sensor.direction = 1;
        QTest::newRow("bridge, tension positive") << benchBridge() << "当前通道 AI1　输出单位 N　正向：拉伸（设备设置）";
        QTest::newRow("bridge, compression positive")
            << compression << "当前通道 AI1　输出单位 N　正向：压缩（设备设置）";
        QTest::newRow("IEPE") << benchVoltageInput(InputKind::iepe) << "当前通道 AI1　输出单位 g(acc)";
    }
    void header() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(QString, header);
        PanelRig rig({channel});
        QCOMPARE(CalibrationPanelProbe::headerLabel(rig.p())->text(), header);
    }

    void noChannel() {
        PanelRig rig({benchBridge()});
        // The rig starts with a selected bridge, so there is content to clear. The selection is
        // emptied through the probe and updateMethodUi is called directly, which keeps the test
        // independent of any selection signal.
        tovrin::desktop::StoredCalibrationProbe::setSelected(rig.controller(), {});
        rig.p().updateMethodUi();
        QCOMPARE(CalibrationPanelProbe::headerLabel(rig.p())->text(), QStringLiteral("请先在左侧选择物理通道"));
        QVERIFY(rig.find<QLabel>("scaleMethodInfo")->text().isEmpty());
        QVERIFY(rig.find<QWidget>("loadingPoints")->isHidden());
    }

    void bridgeMethodInformation_data() {
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<QString>("figures");
        QTest::addColumn<QString>("conversion");
        // Without a valid scale the conversion falls back to raw codes, while the nameplate
        // figures remain because the sensor data is untouched.
        ChannelDescriptor raw = benchBridge();
        raw.scale.valid = false;
        ChannelDescriptor curve = benchBridge();
        curve.scale.points = {{0.0, 0.0}, {1000.0, 10.0}};
        ChannelDescriptor voltageCurve = curve;
        voltageCurve.scale.voltageInput = true;
        // Built on raw, so both the scale and the nameplate are absent; the figures then read 0
        // and do not disappear.
        ChannelDescriptor noNameplate = raw;
        noNameplate.sensor.bridgeSettings.reset();
        QTest::newRow("nameplate") << benchBridge() << "灵敏度：2 mV/V　量程：1000 N" << "当前换算：灵敏度换算";
        QTest::newRow("parameters missing") << raw << "灵敏度：2 mV/V　量程：1000 N" << "当前换算：参数未齐，原始码";
        // The trailing line break is needed: the calibration-voltage text begins with the same
        // words, and without the break this check would accept it too. With it, nothing may follow
        // on that line.
        QTest::newRow("curve") << curve << "灵敏度：2 mV/V　量程：1000 N" << "当前换算：已应用多点标定\n";
        QTest::newRow("calibration-voltage curve") << voltageCurve << "灵敏度：2 mV/V　量程：1000 N"
                                                   << "当前换算：已应用多点标定（固件校准电压 → 载荷）";
        QTest::newRow("no nameplate") << noNameplate << "灵敏度：0 mV/V　量程：0 N" << "当前换算：参数未齐，原始码";
    }
    void bridgeMethodInformation() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(QString, figures);
        QFETCH(QString, conversion);
        PanelRig rig({channel});
        const QString info = rig.find<QLabel>("scaleMethodInfo")->text();
        QVERIFY2(info.contains(figures), qPrintable(info));
        QVERIFY2(info.contains(conversion), qPrintable(info));
        QVERIFY(info.startsWith(QStringLiteral("灵敏度换算使用上方保存的满量程灵敏度和量程")));
    }

    // Switching to a channel of another method starts over with its limits.
    void anotherChannelStartsOver() {
        // The second channel needs its own id, because selectChannel picks by id.
        ChannelDescriptor iepe = benchVoltageInput(InputKind::iepe);
        iepe.id = "bench/ch2";
        PanelRig rig({benchBridge(), iepe});
        QCOMPARE(rig.find<QSpinBox>("calibrationPointCount")->maximum(), 6);
        // Unit 4 and three points are deliberately foreign to the IEPE channel's own setup, whose
        // unit code is 8. If the parameters survived the switch, the checks below would show it.
        rig.setParameters(4, 1000.0, 3, 100.0, 100.0);
        rig.click("generateCalibration");
        QCOMPARE(rig.table()->rowCount(), 3);

        rig.controller().selectChannel("bench/ch2");

        QCOMPARE(rig.find<QSpinBox>("calibrationPointCount")->maximum(), 11);
        QCOMPARE(rig.table()->rowCount(), 0);
        QVERIFY(!rig.p().isBusy());
        // QCOMPARE needs both sides to have the same type, so the literal is spelled as
        // std::uint8_t.
        QCOMPARE(rig.p().calibrationParameters().unitCode, std::uint8_t{8});
        QCOMPARE(rig.headers().at(1), QStringLiteral("参考 RMS（g(acc)）"));
    }

    // Each name must match a branch in contextKey exactly. A name without a branch changes
    // nothing, so a row that expects an equal key would pass without testing anything.
    void contextKey_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("differs");
        QTest::newRow("sensor serial") << "serial" << true;
        QTest::newRow("gain") << "gain" << true;
        QTest::newRow("six-wire") << "sixWire" << true;
        QTest::newRow("bridge type") << "bridgeType" << true;
        QTest::newRow("sensor direction") << "direction" << true;
        QTest::newRow("voltage limit") << "voltageLimit" << true;
        QTest::newRow("input calibration") << "inputCalibration" << true;
        QTest::newRow("quantity") << "quantity" << true;
        QTest::newRow("companion calibration") << "companion" << true;
        QTest::newRow("channel name") << "name" << false;
        QTest::newRow("sample rate") << "rate" << false;
    }
    void contextKey() {
        QFETCH(QString, change);
        QFETCH(bool, differs);
        ChannelDescriptor channel = benchBridge(false);
        // The vector holds a copy of the channel. Later edits to channel do not reach that copy,
        // so a differing key must come from the first argument; only the companion case edits the
        // vector.
        std::vector<ChannelDescriptor> channels{channel, benchCompanion()};
        const std::string before = tovrin::desktop::methodContextKey(channel, channels);
        if (change == QLatin1String("serial")) {
            channel.sensor.serial = "78";
        } else if (change == QLatin1String("gain")) {
            channel.gain = 8;
        } else if (change == QLatin1String("sixWire")) {
            // A new value has to differ from the one benchBridge sets, or the key has no reason to
            // change.
            channel.sixWire = false;
        } else if (change == QLatin1String("bridgeType")) {
            channel.bridgeType = tovrin::BridgeType::half;
        } else if (change == QLatin1String("direction")) {
            channel.sensor.direction = 1;
        } else if (change == QLatin1String("voltageLimit")) {
            channel.voltageLimit = 5.0;
        } else if (change == QLatin1String("inputCalibration")) {
            channel.inputCalibrationRevision = "input-cal/2";
        } else if (change == QLatin1String("quantity")) {
            channel.physicalQuantity = tovrin::PhysicalQuantity{"force", {}, false};
        } else if (change == QLatin1String("companion")) {
            // This revision belongs to the other channel, and the bench channel stays as it was.
            // The key still has to change, so it must cover the companion's calibration as well.
            channels.back().scale.revision = "electrical-2";
        } else if (change == QLatin1String("name")) {
            channel.name = "Load";
        } else if (change == QLatin1String("rate")) {
            channel.rate = tovrin::SampleRate{2400, 1};
        }
        QCOMPARE(tovrin::desktop::methodContextKey(channel, channels) != before, differs);
    }

    // A device that reports another sensor under the same channel starts a
    // new session.
    void changedConfigurationStartsOver() {
        PanelRig rig({benchBridge()});
        rig.setParameters(4, 1000.0, 3, 100.0, 100.0);
        rig.click("generateCalibration");
        // Two of the three points are captured, so an unfinished session with readings is under
        // way when the sensor changes.
        rig.captureAll({1.0, 2.0});
        // A fresh copy of the same bridge with a new serial. Nothing else differs, so the restart
        // can only come from the serial, which contextKey shows to be part of the key.
        ChannelDescriptor changed = benchBridge();
        changed.sensor.serial = "78";

        reportChannel(rig, changed);

        QCOMPARE(rig.table()->rowCount(), 0);
        QVERIFY(!rig.p().isBusy());
    }

    // The range a voltage nameplate proposes has more decimals than the range
    // editor keeps; the channel's next updates are still no new setting.
    void unroundedRangeKeepsTheSession() {
        ChannelDescriptor channel = benchVoltageInput(InputKind::voltage, true);
        channel.sensor.voltageNameplate = tovrin::VoltageNameplate{1000.0, 0.0, 41, 12.3456};
        PanelRig rig({channel});
        // The two values differ on purpose: the settings keep 12.3456 while the editor rounds to
        // three decimals, 12.346. Comparing one with the other on each update would look like a
        // changed range and drop the table.
        QCOMPARE(rig.controller().multipointSettings().range, 12.3456);
        QCOMPARE(rig.find<QDoubleSpinBox>("loadingSensorRange")->value(), 12.346);
        rig.find<QSpinBox>("calibrationPointCount")->setValue(2);
        rig.click("generateCalibration");
        rig.captureAll({1.0, 2.0});

        // The signals are emitted by hand with nothing changed behind them. Repeating them also
        // catches a setting that only drifts after a first update has passed.
        for (int update = 0; update < 3; ++update) {
            emit rig.controller().channelsChanged();
            emit rig.controller().selectionChanged();
        }

        QCOMPARE(rig.table()->rowCount(), 2);
        // The row count alone would not notice a table rebuilt with the same two rows, so the
        // readings are checked too.
        QVERIFY(CalibrationPanelProbe::points(rig.p())[0].has_value());
        QVERIFY(CalibrationPanelProbe::points(rig.p())[1].has_value());
        QVERIFY(rig.p().isBusy());
    }

    void sampleRateChange_data() {
        QTest::addColumn<ChannelDescriptor>("channel");
        QTest::addColumn<bool>("real");
        // When true, the rate change empties the captured points and the status column names the
        // changed rate. On the instrument bridge the points keep their values and the column shows
        // the plain waiting text.
        QTest::addColumn<bool>("marked");
        QTest::newRow("simulated bridge") << benchBridge() << false << true;
        QTest::newRow("instrument bridge") << benchBridge(false) << true << false;
        QTest::newRow("voltage input") << benchVoltageInput(InputKind::voltage, true) << false << true;
    }
    void sampleRateChange() {
        QFETCH(ChannelDescriptor, channel);
        QFETCH(bool, real);
        QFETCH(bool, marked);
        PanelOptions options;
        options.real = real;
        PanelRig rig({channel, benchCompanion()}, options);
        const bool bridge = channel.input == InputKind::bridge;
        // Unit and range suit the input, 4 and 1000 for the bridge or 41 and 10 for voltage. The
        // limits 2 and 1 fit within either range, so both can share them.
        rig.setParameters(bridge ? 4 : 41, bridge ? 1000.0 : 10.0, 3, 2.0, 1.0);
        rig.click("generateCalibration");
        rig.captureAll({1.0, 2.0, 3.0});
        // Taken before the change, so the comparison below proves that the target values survived
        // and not just the number of rows.
        const QStringList targets = rig.column(1);
        channel.rate = tovrin::SampleRate{2400, 1};
        // The new rate is added to the supported ones so that the channel lists the rate it is
        // asked to use.
        channel.supportedRates.push_back(channel.rate);

        reportChannel(rig, channel);

        QCOMPARE(rig.column(1), targets);
        const QString status = marked ? QStringLiteral("采样率已变，待重采") : QStringLiteral("待采集");
        QCOMPARE(rig.column(4), (QStringList{status, status, status}));
        for (const auto& point : CalibrationPanelProbe::points(rig.p())) {
            QCOMPARE(point.has_value(), !marked);
        }
        if (marked) {
            QCOMPARE(rig.status(), QStringLiteral("采样率已变化，点表和读数已保留。新标定的各点需按当前采样率重新采集；"
                                                  "已保存曲线可单独读取或启用。"));
        }
        // The session stays open in each case, marked or not, because the sample rate is not part
        // of the configuration key.
        QVERIFY(rig.p().isBusy());
    }

    void referenceFrequencyBelowHalfTheRate_data() {
        QTest::addColumn<qulonglong>("numerator");
        QTest::addColumn<qulonglong>("denominator");
        QTest::addColumn<double>("maximum");
        // The limit must lie strictly below half the rate at three decimals. Half of 4800 is 2400,
        // which gives 2399.999. Half of 1000/3 is 166.6667, where rounding to the nearest would
        // give 166.667, already above the half, so 166.666 is expected. The fraction keeps 1000/3
        // exact, which a decimal rate could not.
        QTest::newRow("4800 Hz") << 4800ULL << 1ULL << 2399.999;
        QTest::newRow("1000/3 Hz") << 1000ULL << 3ULL << 166.666;
    }
    void referenceFrequencyBelowHalfTheRate() {
        QFETCH(qulonglong, numerator);
        QFETCH(qulonglong, denominator);
        QFETCH(double, maximum);
        ChannelDescriptor channel = benchVoltageInput(InputKind::iepe);
        channel.rate = tovrin::SampleRate{numerator, denominator};
        channel.supportedRates = {channel.rate};
        PanelRig rig({channel});
        QCOMPARE(rig.find<QDoubleSpinBox>("calibrationReferenceFrequency")->maximum(), maximum);
    }
};

// Creates the application object that widgets need before any test runs. The moc output is
// included after it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(CalibrationPanelMethodTest)
#include "test_calibration_panel_method.moc"
