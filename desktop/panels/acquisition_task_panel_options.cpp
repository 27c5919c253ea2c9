/*
 * Supplies the choices, fixed texts and field sizes that the acquisition-task panel is built from.
 * Each option list is made anew on every call, so its texts pass through desktop::tr at that
 * moment. taskModeLabel searches the same list that taskModeOptions returns, which keeps a mode's
 * label in step with its option. No state is held here; the remembered folder is read from the
 * application settings under the key that startWithCapture writes after a successful start.
 */
#include "desktop/panels/acquisition_task_panel_options.h"

#include "core/translation.h"
#include "desktop/controller/recording_folder.h"
#include "desktop/controller/settings_keys.h"

#include <QFormLayout>
#include <QWidget>

#include <algorithm>

namespace tovrin::desktop {

QList<CodeOption> taskModeOptions() {
    return {{desktop::tr("常规采集"), 0}, {desktop::tr("周期采集"), 1}, {desktop::tr("定时采集"), 2}, {desktop::tr("倒计时采集"), 3}, {desktop::tr("触发采集"), 4}};
}

// Position and code differ here: the first option carries 1 and the third carries 0. An option has
// to be found by its code, not by its index.
QList<CodeOption> triggerConditionOptions() {
    return {{desktop::tr("大于触发值"), 1},     {desktop::tr("小于触发值"), 2},     {desktop::tr("等于触发值"), 0},
            {desktop::tr("处于触发区间"), 3},   {desktop::tr("超出触发区间"), 4},   {desktop::tr("上升沿穿过阈值"), 5},
            {desktop::tr("下降沿穿过阈值"), 6}};
}

QList<CodeOption> triggerLogicOptions() {
    return {{desktop::tr("任意条件触发（或）"), 0},
            {desktop::tr("全部条件同时触发（与）"), 1},
            {desktop::tr("至少 N 个条件同时满足"), 2},
            {desktop::tr("条件组组合（组间或，组内与）"), 3},
            {desktop::tr("自定义逻辑表达式"), 4}};
}

QList<CodeOption> endConditionOptions() {
    return {{desktop::tr("不设置"), 0}, {desktop::tr("低于结束值"), 1}, {desktop::tr("大于结束值"), 2}, {desktop::tr("多通道组合结束条件"), 3}};
}

QString taskModeLabel(int code) {
    const QList<CodeOption> modes = taskModeOptions();
    for (const CodeOption& mode : modes) {
        if (mode.code == code) {
            return mode.text;
        }
    }
    // front() needs a non-empty list, which taskModeOptions guarantees with its fixed entries.
    return modes.front().text;
}

QString autoZeroExplanation() {
    return desktop::tr("自动调零时机说明：\n"
              "• 倒计时 / 定时采集：到点后先调零，调零完成后才正式记录（实际开录 = 设定时间 + 最长调零时长）\n"
              "• 周期采集：仅第一轮到点时调零一次，后续轮次沿用该零点\n"
              "• 触发采集：启动任务后先调零，完成后进入等待触发，多次触发沿用该零点\n"
              "• 多通道同时启用时，按最长调零时长同步等待");
}

void fitField(QWidget* field, int width, int least) {
    field->setFixedHeight(kFieldHeight);
    // The smaller value keeps the minimum from exceeding the maximum: width 300 with least 200
    // gives 200 to 300, while width 120 gives exactly 120.
    field->setMinimumWidth(std::min(width, least));
    field->setMaximumWidth(width);
    // Preferred lets the form's AllNonFixedFieldsGrow policy stretch the field up to its maximum
    // width; with a Fixed horizontal policy it would stay at its size hint.
    field->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void configureTaskForm(QFormLayout& form) {
    form.setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form.setLabelAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Each field grows to its greatest width where there is room for it.
    form.setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form.setRowWrapPolicy(QFormLayout::DontWrapRows);
    form.setHorizontalSpacing(12);
    form.setVerticalSpacing(8);
}

QString rememberedOutputFolder() {
    return applicationSettings().value(kOutputDirectoryKey.toString(), defaultRecordingFolder()).toString();
}

} // namespace tovrin::desktop
