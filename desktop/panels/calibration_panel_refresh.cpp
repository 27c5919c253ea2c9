// The refresh on every controller update: a finished capture is taken over,
// then every enable state, tool tip and text follows the controller. Each
// setter touches a widget only when its value differs.

#include "desktop/panels/calibration_panel.h"

#include "core/physical_quantities.h"
#include "core/translation.h"
#include "core/units.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel_updates.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

namespace tovrin::desktop {

namespace {

// A valid scale without points is a plain linear conversion, so validity alone does not mean that
// a curve is in use.
bool onMultipointCurve(const ChannelDescriptor& channel) {
    return channel.scale.valid && !channel.scale.points.empty();
}

} // namespace

// The capture is followed first because it can change the captured rows and captureRow_, which the
// facts are drawn from. The facts are then gathered once, so the rules, tips and texts of one pass
// agree with each other. They hold a pointer to the controller's channel and are not meant to
// outlive the pass.
void CalibrationPanel::refresh() {
    followCapture();
    const RefreshFacts facts = refreshFacts();
    applyEnableRules(facts);
    applyToolTips(facts);
    const bool multipointActive = showActiveMethod(facts);
    if (facts.iepe) {
        showIepeStep(facts, multipointActive);
    }
    refreshTedsCard(facts);
    showLiveReading(facts);
}

CalibrationPanel::RefreshFacts CalibrationPanel::refreshFacts() const {
    RefreshFacts facts;
    facts.channel = controller_->selectedChannel();
    // A calculated channel counts as having no physical input. The three kind flags and kindOk are
    // then false, which locks the editors and buttons that depend on them.
    const ChannelDescriptor* physical = facts.channel && !facts.channel->calculated ? facts.channel : nullptr;
    facts.bridge = physical && physical->input == InputKind::bridge;
    facts.iepe = physical && physical->input == InputKind::iepe;
    facts.voltage = physical && physical->input == InputKind::voltage;
    facts.kindOk = facts.bridge || facts.iepe || facts.voltage;
    const MultipointSettings parameters = calibrationParameters();
    facts.paramsValid = parameters.range > 0.0 && unitInfo(parameters.unitCode).has_value();
    // Voltage and IEPE points build on a calibrated voltage input, so a limit and a calibration
    // revision must both be present. A bridge instead needs its typed serial number saved or
    // dropped first.
    if (facts.iepe || facts.voltage) {
        facts.prereq = physical->voltageLimit.has_value() && !physical->inputCalibrationRevision.empty();
    } else if (facts.bridge) {
        facts.prereq = !hasSerialDraft();
    }
    facts.ready = facts.paramsValid && facts.prereq;
    facts.idle = controller_->isIdle();
    const AcquisitionSnapshot& snapshot = controller_->snapshot();
    // A recording that is stopping still counts, because its file is not finished yet.
    facts.recording = snapshot.recording.state == RecordingWriter::State::Recording ||
                      snapshot.recording.state == RecordingWriter::State::Stopping;
    facts.running = snapshot.running;
    facts.taskActive = controller_->taskSummary().running;
    // Any value other than -1 means that a capture is under way.
    facts.capturing = captureRow_ != -1;
    // Stricter than idle: an unsaved session also locks the parameters, so its points cannot end
    // up under another unit or range.
    facts.free = facts.idle && !sessionDirty_ && !facts.capturing;
    // For IEPE, unsaved points block generating or recalling a table until they are saved or
    // cancelled. For the other inputs this is true and has no effect.
    facts.ivGate = !facts.iepe || (!sessionDirty_ && !facts.capturing);
    facts.complete = isCaptureComplete();
    facts.bridgeSettingsUsable = facts.bridge && usableBridgeSettings(*physical);
    facts.real = controller_->realDevices();
    return facts;
}

void CalibrationPanel::applyEnableRules(const RefreshFacts& f) {
    setEnabledIfChanged(nameplateSensorSerial_, f.bridge && f.free);
    setEnabledIfChanged(loadingSensorSerial_, f.bridge && f.free);
    setEnabledIfChanged(loadingSensorUnit_, f.kindOk && f.free);
    setEnabledIfChanged(loadingSensorRange_, f.kindOk && f.free);
    setEnabledIfChanged(calibrationReferenceFrequency_, f.iepe && f.free);
    // Needs stored bridge settings, no pending nameplate edits and a draft that reads as a number.
    setEnabledIfChanged(saveLoadingSensorSerial_, f.free && f.bridgeSettingsUsable && !nameplateDraftPending_ &&
                                                      serialDraftValue().has_value());
    for (QComboBox* selector : {nameplateSensorType_, loadingSensorType_}) {
        setEnabledIfChanged(selector, f.free && selector->count() > 0);
    }
    setEnabledIfChanged(calibrationPoints_, !f.capturing);
    setEnabledIfChanged(generateCalibration_, f.ready && f.idle && !f.capturing && f.ivGate);
    // A running preview can be stopped even when the parameters are no longer valid. Starting one
    // needs valid parameters, and for IEPE a generated table as well. Recordings and tasks block
    // both.
    setEnabledIfChanged(calibrationPreview_, !f.recording && !f.taskActive &&
                                                 (f.running || (f.ready && (!f.iepe || !pointRows_.empty()))));
    setTextIfChanged(calibrationPreview_, f.running ? tr("停止标定预览") : tr("开始标定预览"));
    const bool canCapture = f.ready && !f.taskActive && !f.recording && f.running && !f.capturing;
    setEnabledIfChanged(captureCalibrationPoint_, canCapture && !pointRows_.empty());
    setEnabledIfChanged(captureNaturalZero_, canCapture && f.bridge && useNaturalZero_->isChecked());
    // A complete bridge table is let through although its unsaved session makes free false.
    // Without that exception the save below could not be reached, since for a bridge it waits for
    // parametersSaved_.
    setEnabledIfChanged(saveCalibrationParameters_, f.kindOk && !f.recording && f.paramsValid && !f.capturing &&
                                                        (f.free || (f.bridge && f.complete)));
    setEnabledIfChanged(saveLoadingCalibration_,
                        f.complete && f.idle && !f.capturing && (!f.bridge || parametersSaved_));
    setEnabledIfChanged(recallLoadingCalibration_, f.idle && f.kindOk && !f.capturing && f.ivGate);
    // An IEPE session without rows has nothing to cancel, while the other inputs can cancel
    // whenever no capture runs.
    setEnabledIfChanged(cancelCalibration_, !f.capturing && (!f.iepe || !pointRows_.empty()));
    const bool tableEditable = f.idle && !f.capturing && f.ivGate;
    // The list type is spelled out because the editors are of different classes and no common type
    // could be deduced.
    for (QWidget* editor : std::initializer_list<QWidget*>{calibrationPointCount_, calibrationDecimals_,
                                                           positiveCalibrationCapacity_, calibrationBothDirections_,
                                                           useNaturalZero_}) {
        setEnabledIfChanged(editor, tableEditable);
    }
    // The lower limit matters for voltage, and for a bridge only when both directions are
    // calibrated.
    setEnabledIfChanged(negativeCalibrationCapacity_,
                        f.idle && !f.capturing && (f.voltage || calibrationBothDirections_->isChecked()));
    // There is no idle test here, so the simulated signal can be adjusted during the preview. It
    // is held still during a capture or a recording, where a change would end up in the data.
    const bool simulatedInputFree =
        !f.capturing && !controller_->snapshot().capture.active && !f.recording;
    setEnabledIfChanged(simulatedCalibrationVoltage_, f.voltage && simulatedInputFree);
    setEnabledIfChanged(simulatedCalibrationIepeRms_, f.iepe && simulatedInputFree);
}

void CalibrationPanel::applyToolTips(const RefreshFacts& f) {
    QString serialTip = tr("将传感器 SN 保存到所选设备。");
    // Missing settings are named before a bad number, as the button stays disabled until they are
    // saved, whatever the serial number.
    if (!f.bridgeSettingsUsable || nameplateDraftPending_) {
        serialTip = tr("请先在灵敏度换算中保存单位、灵敏度和量程，可一并保存 SN。");
    } else if (hasSerialDraft() && !serialDraftValue()) {
        // A draft exists but gives no value; the limit in the text is the largest unsigned 32-bit
        // number.
        serialTip = tr("传感器 SN 最大为 4294967295。");
    }
    setToolTipIfChanged(saveLoadingSensorSerial_, serialTip);
    QString typeTip;
    // An open session is reported before a running acquisition when both apply, so the user sees
    // one step at a time.
    if (isBusy()) {
        typeTip = tr("请先保存或取消当前标定，再切换传感器类型。");
    } else if (!f.idle) {
        typeTip = tr("请先停止采集和记录再切换传感器类型。");
    }
    setToolTipIfChanged(nameplateSensorType_, typeTip);
    setToolTipIfChanged(loadingSensorType_, typeTip);
    // While the channel acquires, the calibration's parameters are locked;
    // the fields say so, as the step line below them still asks for them.
    const QString lockTip = f.idle ? QString() : tr("采集或记录进行中，标定参数已锁定：请先停止预览或记录。");
    for (QWidget* editor : std::initializer_list<QWidget*>{
             loadingSensorUnit_, loadingSensorRange_, calibrationDecimals_,
             positiveCalibrationCapacity_, negativeCalibrationCapacity_, calibrationBothDirections_, useNaturalZero_,
             calibrationReferenceFrequency_}) {
        setToolTipIfChanged(editor, lockTip);
    }
    // Outside the loop above because this editor has a tip of its own to return to when idle; the
    // others go back to none.
    setToolTipIfChanged(calibrationPointCount_, f.idle ? pointCountTip_ : lockTip);
}

// Which conversion the channel runs on, shown on the tabs and the two enable
// buttons.
bool CalibrationPanel::showActiveMethod(const RefreshFacts& f) {
    bool nameplateActive = false;
    bool multipointActive = false;
    bool nameplateUsable = false;
    if (const ChannelDescriptor* channel = f.channel) {
        multipointActive = onMultipointCurve(*channel);
        // For a bridge, pending nameplate edits or an unsaved serial number make the conversion
        // unusable, but a conversion already in force still shows as active.
        if (f.bridge) {
            nameplateActive = onSensitivityConversion(*channel);
            nameplateUsable = f.bridgeSettingsUsable && !nameplateDraftPending_ && !hasSerialDraft();
        } else if (channel->sensor.voltageNameplate) {
            // The nameplate fits only while its unit is the channel's unit. After a change of unit
            // it is neither usable nor active, even if the scale is still valid. A scale with
            // points belongs to the multipoint curve instead.
            nameplateUsable = channel->sensor.voltageNameplate->unitCode == channelUnitCodeOrDefault(*channel);
            nameplateActive = nameplateUsable && channel->scale.valid && channel->scale.points.empty();
        }
    }
    updateActiveMethodBadges(nameplateActive, multipointActive);
    setTextIfChanged(applyNameplateScale_, nameplateActive ? tr("灵敏度换算已启用") : tr("启用灵敏度换算"));
    // Disabled once active, so the button then serves as a status display, like the multipoint
    // button below.
    setEnabledIfChanged(applyNameplateScale_, nameplateUsable && f.idle && !f.capturing && !nameplateDraftPending_ &&
                                                  !nameplateActive);
    setTextIfChanged(enableLoadingCalibration_, multipointActive ? tr("多点标定已启用") : tr("启用多点标定"));
    setEnabledIfChanged(enableLoadingCalibration_,
                        f.idle && f.kindOk && !f.capturing && !sessionDirty_ && !multipointActive);
    return multipointActive;
}

// The next step of an IEPE calibration, the first that applies.
void CalibrationPanel::showIepeStep(const RefreshFacts& f, bool multipointActive) {
    // Either a table is shown without working rows, or every working row is captured, and in both
    // cases nothing is unsaved. An empty table does not count as saved.
    const bool tableSaved = !sessionDirty_ && calibrationPoints_->rowCount() > 0 && (pointRows_.empty() || f.complete);
    QString step;
    // States that block the work come first, since advice about the table would be of no use until
    // they are cleared.
    if (f.recording) {
        step = tr("请先停止记录，等待文件保存完成。");
    } else if (f.capturing) {
        step = tr("正在采集选中点。可用「停止标定预览」中止采集。");
    } else if (!f.prereq) {
        step = tr("IEPE 多点标定需要已校准的电压输入。");
    } else if (!f.paramsValid) {
        step = tr("请先填写传感器单位、量程和参考频率。");
    } else if (tableSaved) {
        step = multipointActive ? tr("多点标定已启用") : tr("标定已保存。可点击「启用多点标定」。");
    } else if (pointRows_.empty()) {
        // Generating needs an idle controller, so a running preview has to be stopped first.
        step = f.running ? tr("请先停止预览，再生成标定点表。") : tr("点击「生成标定点表」，当前参数会一并保存。");
    } else if (f.complete) {
        // Saving also needs an idle controller, although the last point was captured with the
        // preview running.
        step = f.running ? tr("标定点已齐。请停止预览，再保存标定。") : tr("标定点已齐。请保存标定，再启用多点标定。");
    } else {
        step = f.running ? tr("施加参考信号后，点击「采集选中点」。") : tr("点击「开始标定预览」，再逐点采集。");
    }
    setTextIfChanged(loadingCalibrationStep_, step);
}

} // namespace tovrin::desktop
