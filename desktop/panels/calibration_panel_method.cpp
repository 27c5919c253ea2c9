// Adapting the method widgets to the selected channel: which rows show, what
// they are called, the ranges of the simulated inputs, the parameters saved
// for the channel, and captured rows that a new sample rate invalidates.

#include "desktop/panels/calibration_panel.h"

#include "core/runtime_text.h"
#include "core/sample_rate.h"
#include "core/translation.h"
#include "core/units.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/calibration_point_columns.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>

#include <algorithm>
#include <cmath>
#include <set>

namespace tovrin::desktop {

namespace {

// Span in volts, either side of zero, that the simulated inputs get when the channel states no
// voltage limit.
constexpr double kDefaultVoltageLimit = 10.0;
constexpr int kFewestPoints = 2;
// Also the most points for IEPE: restoreMethodParameters uses this bound for IEPE and the voltage
// methods, and the smaller one below for the rest.
constexpr int kMostVoltagePoints = 11;
constexpr int kMostBridgePointsPerDirection = 6;
constexpr double kMicro = 1e6;

// Leaves the form alone when the field has no label of its own or the label is not a QLabel:
// labelForField then gives null or another widget, and the cast yields null for both.
void setRowLabel(QFormLayout* form, QWidget* field, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(field))) {
        label->setText(text);
    }
}

// Compares the doubles exactly, so it works only when both ranges went through the same rounding.
// One side therefore comes from asEditorsHold and the other has its range read back from the
// editor.
bool sameParameters(const MultipointSettings& a, const MultipointSettings& b) {
    return a.unitCode == b.unitCode && a.range == b.range && a.referenceFrequencyHz == b.referenceFrequencyHz;
}

// The parameters as the editors hold them: the range to thousandths within
// the range editor's bounds.
MultipointSettings asEditorsHold(MultipointSettings settings, const QDoubleSpinBox* rangeEditor) {
    // Rounding through decimal text gives the double nearest the shown number, as the spin box
    // itself does. With three decimals, 12.34567 becomes 12.346. Rounding comes before clamping,
    // so the result cannot leave the bounds.
    const double rounded = QString::number(settings.range, 'f', rangeEditor->decimals()).toDouble();
    settings.range = std::clamp(rounded, rangeEditor->minimum(), rangeEditor->maximum());
    return settings;
}

struct MethodTexts {
    QString name;
    QString explanation;
    QString pointCount;
    QString upper;
    QString lower;
    QString generate;
};

// The labels of a method; a channel without a point table keeps the
// bridge's, hidden.
MethodTexts methodTexts(CalibrationMethod method) {
    switch (method) {
    case CalibrationMethod::iepe:
        // The name is empty here because applyMethodVisibility shows the method row only for the
        // voltage methods. The lower limit text is a filler too, as that row is hidden for IEPE.
        return {{},
                tr("用同一参考频率的正弦信号，逐点施加已知的 RMS 幅值。软件按多个幅值点拟合灵敏度，保留波形正负。模拟设备可在采点区调节交流电压。"),
                tr("标定点数"), tr("参考 RMS 上限"), tr("反向上限"), tr("生成标定点表")};
    case CalibrationMethod::voltage:
        return {tr("电压多点标定"), tr("逐点施加已知的参考电压，采集稳定读数后保存电压校正曲线。"), tr("标定点数"),
                tr("参考电压上限"), tr("参考电压下限"), tr("生成电压点表")};
    case CalibrationMethod::lvdt:
        return {tr("LVDT 电压 → 位移"),
                tr("设定位移范围，生成 2 至 11 个点。逐点输入参考位移并采集稳定电压。模拟时可手动调节模拟电压。"),
                tr("标定点数"), tr("位移上限"), tr("位移下限"), tr("生成位移点表")};
    case CalibrationMethod::voltageReference:
        return {tr("电压输入 → 参考值"), tr("设置参考范围和标定点数。逐点施加已知参考值，采集稳定电压后保存曲线。"),
                tr("标定点数"), tr("参考上限"), tr("参考下限"), tr("生成标定点表")};
    // These three leave the switch and share the return at the end; only their explanation
    // differs, and it stays empty for a channel without a method.
    case CalibrationMethod::bridge:
    case CalibrationMethod::engineering:
    case CalibrationMethod::none: break;
    }
    QString explanation;
    if (method == CalibrationMethod::bridge) {
        explanation = tr("1 设置 → 2 生成加载点表 → 3 逐点施加载荷并采集 → 4 保存参数 → 5 保存标定\n"
                         "建议先正向、后反向；可单独采集任意选中点。自然零点：无夹具、无载荷；零加载点：装好夹具但不施加载荷。");
    } else if (method == CalibrationMethod::engineering) {
        explanation = tr("此通道提供模拟测量值");
    }
    return {{}, explanation, tr("每方向点数"), tr("正向上限"), tr("反向上限"), tr("生成加载点表")};
}

// Nine significant digits without trailing zeros: 2.0 reads "2" and 0.000001234 reads "1.234e-06".
QString formatGeneral(double value) {
    return QString::number(value, 'g', 9);
}

} // namespace

// Brings the widgets in line with the selected channel. Visibility and texts are set even without
// a selection. With one, the saved parameters are restored before rows are checked for a rate
// change, so a session that has just been reset is judged by its new state.
void CalibrationPanel::updateMethodUi() {
    refreshSensorTypeSelectors();
    std::set<std::string> listed;
    for (const ChannelDescriptor& channel : controller_->visibleChannels()) {
        listed.insert(channel.id);
    }
    // A serial number typed for a channel that is no longer visible is dropped before the editors
    // are synchronised, so they cannot show a draft without a channel.
    std::erase_if(serialDrafts_, [&listed](const auto& draft) { return listed.count(draft.first) == 0; });
    syncSerialEditors();

    const ChannelDescriptor* selected = controller_->selectedChannel();
    const CalibrationMethod method = calibrationMethodFor(selected);
    applyMethodVisibility(method);
    applyMethodTexts(method);
    if (!selected) {
        // Forgetting the key makes restoreMethodParameters treat the next selection as new, even
        // when the same channel is picked again.
        methodContextKey_.clear();
        resetCalibrationSession();
        headerLabel_->setText(tr("请先在左侧选择物理通道"));
        scaleMethodInfo_->clear();
        return;
    }
    // A copy, so the steps below keep reading the same values whatever their calls do to the
    // controller's channel list.
    const ChannelDescriptor channel = *selected;
    setUpSimulatedInputs(method, channel);
    restoreMethodParameters(method, channel);
    markRowsForRecapture(method, channel);

    QString header = tr("当前通道 %1　输出单位 %2")
                         .arg(translateCoreLabel(channel.name), QString::fromStdString(channel.sensor.unit));
    if (method == CalibrationMethod::bridge) {
        header += channel.sensor.direction != 0 ? tr("　正向：压缩（设备设置）") : tr("　正向：拉伸（设备设置）");
    }
    headerLabel_->setText(header);
    scaleMethodInfo_->setText(scaleMethodText(method, channel));
    // Comes last because the enable rules read pointRows_ and parametersSaved_, which the steps
    // above may have cleared.
    refresh();
}

void CalibrationPanel::applyMethodVisibility(CalibrationMethod method) {
    const ChannelDescriptor* channel = controller_->selectedChannel();
    const bool bridge = method == CalibrationMethod::bridge;
    const bool iepe = method == CalibrationMethod::iepe;
    const bool voltage = isVoltageMethod(method);
    const bool table = hasPointTable(method);
    // The channel is dereferenced only for the engineering method. This relies on
    // calibrationMethodFor not returning that method when nothing is selected.
    const bool nameplate = table || (method == CalibrationMethod::engineering && !isTtlInput(*channel));
    if (host_) {
        host_->setVisible(nameplate);
    }
    applyNameplateScale_->setVisible(nameplate);
    shuntNote_->setVisible(bridge);
    saveLoadingSensorSerial_->setVisible(bridge);
    loadingForm_->setRowVisible(loadingSensorUnitField_, table);
    loadingForm_->setRowVisible(loadingSensorRange_, table);
    // An instrument stores only the units of the device table.
    const bool deviceUnitsOnly = bridge && controller_->realDevices();
    // Units are hidden in the popup, not removed, so the indices that findData returns stay right
    // and a hidden unit can still be the current one. Each row is set both ways, which brings the
    // units back when the channel or the device kind changes.
    if (auto* units = qobject_cast<QListView*>(loadingSensorUnit_->view())) {
        for (int row = 0; row < loadingSensorUnit_->count(); ++row) {
            const auto code = static_cast<std::uint32_t>(loadingSensorUnit_->itemData(row).toInt());
            units->setRowHidden(row, deviceUnitsOnly && code > kLastDeviceUnitCode);
        }
    }
    loadingForm_->setRowVisible(loadingCalibrationMethod_, voltage);
    loadingCalibrationStep_->setVisible(iepe);
    loadingForm_->setRowVisible(calibrationPointCount_, table);
    loadingForm_->setRowVisible(calibrationDecimals_, table);
    loadingForm_->setRowVisible(positiveCalibrationCapacity_, table);
    // IEPE has no lower limit, since its points are RMS amplitudes and cannot be negative.
    loadingForm_->setRowVisible(negativeCalibrationCapacity_, bridge || voltage);
    loadingForm_->setRowVisible(calibrationReferenceFrequency_, iepe);
    calibrationBothDirections_->setVisible(bridge);
    useNaturalZero_->setVisible(bridge);
    captureNaturalZero_->setVisible(bridge);
    // A simulated editor needs both the fitting method and a value from the controller.
    // setUpSimulatedInputs tests the same pair before it fills the editor.
    loadingForm_->setRowVisible(simulatedCalibrationVoltage_, voltage && controller_->simulatedVoltage().has_value());
    simulatedAcRow_->setVisible(iepe && controller_->simulatedIepe().has_value());
    loadingPointsCard_->setVisible(table);
    calibrationStorageHint_->setVisible(table);
    saveCalibrationParameters_->setVisible(table);
}

void CalibrationPanel::applyMethodTexts(CalibrationMethod method) {
    const MethodTexts texts = methodTexts(method);
    loadingCalibrationMethod_->setText(texts.name);
    loadingCalibrationExplanation_->setText(texts.explanation);
    setRowLabel(loadingForm_, calibrationPointCount_, texts.pointCount);
    // Kept in a member because applyToolTips replaces this tip with the lock message while the
    // channel is not idle and puts it back afterwards.
    pointCountTip_ = method == CalibrationMethod::bridge ? tr("每方向加载点数（含零点）") : QString();
    calibrationPointCount_->setToolTip(pointCountTip_);
    setRowLabel(loadingForm_, positiveCalibrationCapacity_, texts.upper);
    setRowLabel(loadingForm_, negativeCalibrationCapacity_, texts.lower);
    generateCalibration_->setText(texts.generate);

    // Only a bridge curve on a real device goes into the instrument; the other methods are
    // described as stored on this computer, even with real hardware.
    const bool intoInstrument = method == CalibrationMethod::bridge && controller_->realDevices();
    saveLoadingCalibration_->setText(intoInstrument ? tr("保存标定到采集器") : tr("保存标定"));
    saveLoadingCalibration_->setToolTip(intoInstrument
                                            ? tr("曲线、单位和传感器信息一起保存在采集器，换电脑无需匹配文件；需要固件 0.17.13。")
                                            : tr("多点标定保存在本机。"));
    calibrationStorageHint_->setText(
        intoInstrument ? tr("保存位置：采集器。完整标定随设备保存，换电脑自动读取；本机档案仅作备份。需要固件 0.17.13，旧点表保留。")
                       : tr("多点标定保存在本机。"));
}

// The simulated signal editors span what the input can take.
void CalibrationPanel::setUpSimulatedInputs(CalibrationMethod method, const ChannelDescriptor& channel) {
    const double limit = channel.voltageLimit.value_or(kDefaultVoltageLimit);
    if (isVoltageMethod(method)) {
        if (const std::optional<double> volts = controller_->simulatedVoltage()) {
            // Setting the range can clamp the old value and so change it. With signals blocked,
            // neither that nor the new value looks like the user turning the simulated voltage.
            const QSignalBlocker block(simulatedCalibrationVoltage_);
            simulatedCalibrationVoltage_->setRange(-limit, limit);
            simulatedCalibrationVoltage_->setValue(*volts);
        }
    } else if (method == CalibrationMethod::iepe) {
        if (const std::optional<double> rms = controller_->simulatedIepe()) {
            // The largest RMS whose peak still fits the input, to the microvolt.
            const QSignalBlocker block(simulatedCalibrationIepeRms_);
            // For a limit of 10 V, 10 / √2 is 7.0710678, which is cut to 7.071067 V with a peak
            // just under 10 V. Rounding to the nearest microvolt would give 7.071068 V, whose peak
            // exceeds the limit.
            simulatedCalibrationIepeRms_->setRange(0.0, std::floor(limit * kMicro / std::sqrt(2.0)) / kMicro);
            simulatedCalibrationIepeRms_->setValue(*rms);
        }
    }
}

// A new channel configuration, or parameters saved elsewhere, start a new
// session with the channel's saved parameters.
void CalibrationPanel::restoreMethodParameters(CalibrationMethod method, const ChannelDescriptor& channel) {
    const std::string key = methodContextKey(channel, controller_->channels());
    const MultipointSettings settings = controller_->multipointSettings();
    if (method == CalibrationMethod::iepe) {
        const QSignalBlocker block(calibrationReferenceFrequency_);
        // Half the rate, rounded up to a millihertz; one millihertz less is then the highest
        // setting strictly below it. A rate of 1000 Hz gives 500 and a maximum of 499.999;
        // 333.3333 Hz gives 166.667 and a maximum of 166.666. This runs before the early return,
        // so the maximum follows the rate even when nothing else changed.
        const double nyquistHz = std::ceil(sampleRateHz(channel.rate) * 500.0) / 1000.0;
        calibrationReferenceFrequency_->setMaximum(nyquistHz - 0.001);
    }
    // Compared as the editors hold them: a range the editor rounds or clamps
    // is no new setting.
    if (key == methodContextKey_ && sameParameters(asEditorsHold(settings, loadingSensorRange_), savedParameters_)) {
        // The controller's settings are compared with those last loaded, not with the current
        // editor contents. Values the user has typed but not saved therefore survive the updates
        // that end here.
        return;
    }
    methodContextKey_ = key;
    savedParameters_ = settings;
    {
        const QSignalBlocker blockUnit(loadingSensorUnit_);
        const QSignalBlocker blockRange(loadingSensorRange_);
        const QSignalBlocker blockCount(calibrationPointCount_);
        const QSignalBlocker blockFrequency(calibrationReferenceFrequency_);
        const bool manyPoints = method == CalibrationMethod::iepe || isVoltageMethod(method);
        // A count outside the new range is clamped: 11 voltage points become 6 when a bridge
        // channel is selected.
        calibrationPointCount_->setRange(kFewestPoints, manyPoints ? kMostVoltagePoints : kMostBridgePointsPerDirection);
        if (method == CalibrationMethod::iepe) {
            calibrationReferenceFrequency_->setValue(settings.referenceFrequencyHz);
        }
        // A unit code missing from the list gives index -1, which leaves the box without a
        // selection.
        loadingSensorUnit_->setCurrentIndex(loadingSensorUnit_->findData(static_cast<int>(settings.unitCode)));
        loadingSensorRange_->setValue(settings.range);
        // The editor may have rounded or clamped the range, so the value it really holds is
        // remembered. If 12.34567 were kept while the comparison above yields 12.346, each update
        // would look like a new setting and reset the session.
        savedParameters_.range = loadingSensorRange_->value();
    }
    resetCalibrationSession();
    // With the signals blocked above, no slot reacts to the new unit and range, so the limits and
    // suffixes are updated here directly.
    updateRangeEditors();
}

// Points captured at another sample rate are taken again; targets and the
// readings shown stay. An instrument's bridge points are calibration
// voltages, valid at every rate.
void CalibrationPanel::markRowsForRecapture(CalibrationMethod method, const ChannelDescriptor& channel) {
    // A bridge counts as rate dependent only without real devices.
    const bool rateMatters = method == CalibrationMethod::iepe || isVoltageMethod(method) || !controller_->realDevices();
    if (!rateMatters || !tableRate_ || sameSampleRate(tableRate_->rate, channel.rate)) {
        return;
    }
    // Noting the new rate makes this happen once per change. Otherwise the next update would find
    // the old rate again and discard points captured since.
    tableRate_ = InputConfiguration{channel.rate, channel.gain, channel.sixWire};
    naturalZero_.reset();
    parametersSaved_ = false;
    // Each entry is emptied but the vector keeps its length, so the table still counts as
    // generated and its targets can be captured again.
    for (std::optional<CapturedPoint>& point : pointRows_) {
        point.reset();
    }
    // Changing a cell's text emits the table's change signals, which would pass for an edit.
    const QSignalBlocker blockTable(calibrationPoints_);
    for (int row = 0; row < calibrationPoints_->rowCount(); ++row) {
        if (QTableWidgetItem* cell = calibrationPoints_->item(row, kStatusColumn)) {
            cell->setText(tr("采样率已变，待重采"));
        }
    }
    showLoadingStatus(
        tr("采样率已变化，点表和读数已保留。新标定的各点需按当前采样率重新采集；已保存曲线可单独读取或启用。"));
}

QString CalibrationPanel::scaleMethodText(CalibrationMethod method, const ChannelDescriptor& channel) const {
    if (method == CalibrationMethod::iepe) {
        return tr("按界面显示的灵敏度单位填写，软件将交流电压换算为所选单位。");
    }
    if (isVoltageMethod(method)) {
        return tr("按灵敏度和零位电压线性换算为所选单位。可在灵敏度换算和多点标定之间切换。");
    }
    if (method != CalibrationMethod::bridge) {
        return {};
    }
    const std::optional<BridgeSettings>& stored = channel.sensor.bridgeSettings;
    QString conversion;
    // The order decides: a point table wins over the sensitivity conversion, and the simulator's
    // own scale is named only when neither applies.
    if (!channel.scale.points.empty()) {
        conversion = channel.scale.voltageInput ? tr("已应用多点标定（固件校准电压 → 载荷）") : tr("已应用多点标定");
    } else if (onSensitivityConversion(channel)) {
        conversion = tr("灵敏度换算");
    } else if (channel.simulated && channel.scale.valid) {
        // The simulator converts with its own scale: neither the nameplate's
        // conversion nor raw codes.
        conversion = tr("模拟数据专用");
    } else {
        conversion = tr("参数未齐，原始码");
    }
    // By the stated formula, code 2097152 at PGA 128 is 1.953125 mV/V; with a sensitivity of 2
    // mV/V and a range of 100 that is a load of 97.65625. Missing bridge settings show as 0. The
    // four texts are passed to one arg call, so a percent sign in the unit is not taken for a
    // placeholder.
    return tr("灵敏度换算使用上方保存的满量程灵敏度和量程，并与传感器单位联动。\n\n灵敏度：%1 mV/V　量程：%2 %3\n\n"
              "比例换算：mV/V = 原始码 × 1000 ÷ (2²³ × PGA)；载荷 = mV/V ÷ 灵敏度 × 量程。\n\n当前换算：%4\n"
              "多点标定可修正零点和多点非线性。测量条件报警时，换算值不代表有效标定结果。")
        .arg(formatGeneral(stored ? stored->sensitivityMvPerV : 0.0), formatGeneral(stored ? stored->range : 0.0),
             QString::fromStdString(channel.sensor.unit), conversion);
}

} // namespace tovrin::desktop
