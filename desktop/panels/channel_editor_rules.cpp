/*
 * Works out which channel and nameplate editors are usable and which text explains the present
 * state. The functions keep no state: callers pass in the facts, and the result depends on those
 * and, for texts, on the translation. Row editors and their tooltip share the same calibration
 * condition, while the nameplate flags build on one another in order. Where several texts could
 * apply, the first matching test wins.
 */
#include "desktop/panels/channel_editor_rules.h"

#include "core/translation.h"
#include "desktop/panels/channel_model.h"

namespace tovrin::desktop {

namespace {

// The editors a calibration under way keeps still in its channel's row:
// the input editors, and the rate, whose change the calibration could not
// take.
bool heldByCalibration(int column) {
    // Columns 2, 3, 4, 5 and 7 are held; column 8, the low-pass filter, is not and stays editable
    // during a calibration.
    return (column >= 2 && column <= 5) || column == ChannelModel::SampleRateColumn;
}

} // namespace

bool rowEditorEnabled(int column, bool idle, bool selectedRow, bool calibrationBusy) {
    if (column == ChannelModel::SettingsColumn) {
        return true;
    }
    if (!idle) {
        return false;
    }
    // For column 4 while idle and calibrating, the selected row gives false and any other row
    // gives true.
    return !heldByCalibration(column) || !(selectedRow && calibrationBusy);
}

NameplateControls nameplateControls(const NameplateFacts& facts) {
    NameplateControls controls;
    controls.draftPending = facts.channelSelected && facts.draft;
    controls.unsaved = controls.draftPending;
    // A serial draft counts only for a channel without a local nameplate. Otherwise serialOk keeps
    // its default of true and cannot block saving.
    if (!facts.localNameplate && facts.serialDraft) {
        controls.unsaved = true;
        controls.serialOk = facts.serialParses;
    }
    // A negative sensitivity is accepted, zero is not; the range must be above zero.
    const bool localValuesUsable = facts.unitChosen && facts.sensitivity != 0.0 && facts.range > 0.0 &&
                                   !facts.calibrationBusy;
    controls.saveEnabled = controls.unsaved && facts.idle && controls.serialOk &&
                           (!facts.localNameplate || localValuesUsable);
    // Discarding needs no usable values: a local draft with range 0 cannot be saved but can still
    // be dropped.
    controls.discardEnabled = controls.unsaved && facts.idle;
    controls.editorsEnabled = facts.idle && facts.channelSelected &&
                              (facts.localNameplate ? !facts.calibrationBusy : !facts.calculated);
    controls.sensitivityUnitEnabled = controls.editorsEnabled && facts.sensitivityUnitChoices > 1;
    return controls;
}

QString rowEditorToolTip(int column, bool idle, bool selectedRow, bool calibrationBusy) {
    if (column == ChannelModel::SampleRateColumn && idle && selectedRow && calibrationBusy) {
        return desktop::tr("该通道正在标定：保存或取消标定后可修改采样率");
    }
    return {};
}

QString configurationHintText(bool idle, bool calibrationBusy) {
    if (!idle) {
        return desktop::tr("停止采集并等待记录保存后，可修改通道设置。");
    }
    return calibrationBusy ? desktop::tr("当前通道有未完成的标定。点击该通道的「设置」，保存或取消后即可修改输入。")
                           : desktop::tr("双击通道或点击“设置”打开标定。停止采集后可调整采样率，同组通道一起生效。");
}

// Pending settings are reported before a running acquisition, and the selected channel's own group
// before other groups. No selection, a calculated channel or a non-bridge input counts as in
// effect, since only bridge inputs are checked for sensor settings.
QString settingsStateText(bool groupPending, bool pendingSettings, bool running, const ChannelDescriptor* selected) {
    if (groupPending) {
        return desktop::tr("待应用，尚未改变设备配置");
    }
    if (pendingSettings) {
        return desktop::tr("其他采样组有待应用参数");
    }
    if (running) {
        return desktop::tr("采集中 · 输入参数已锁定");
    }
    if (selected == nullptr || selected->calculated || selected->input != InputKind::bridge) {
        return desktop::tr("已生效");
    }
    const auto& settings = selected->sensor.bridgeSettings;
    return settings && settings->valid ? desktop::tr("已生效") : desktop::tr("传感器参数尚未设置");
}

} // namespace tovrin::desktop
