// The plot editor's second tab: the shown frame's time axis, the acquisition
// clock the main window fills in, and the display options every curve shares.
#include "core/translation.h"
#include "desktop/displays/plot_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

const double kDisplaySeconds[] = {0.1, 0.2, 0.5, 1, 2, 5, 10, 20, 30, 60};

// The 'g' format drops trailing zeros, so 0.5 and 10 appear as "0.5 秒" and "10 秒" before
// translation.
QString secondsText(double seconds) {
    return tr("%1 秒").arg(seconds, 0, 'g', -1);
}

} // namespace

// Creates controls with two different lifetimes. The time axis controls belong to the shown frame
// and stay unset here until showFrame fills them. The scrolling, type and statistics controls are
// set once from the options and read back by waveformOptions, whichever frame is shown.
QWidget* PlotEditor::buildDisplayTab(const WaveformDisplayOptions& options) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* xAxis = new QGroupBox(tr("X轴（当前图框）"), page);
    auto* xForm = new QFormLayout(xAxis);
    autoX_ = new QCheckBox(tr("自动缩放：显示本次采集全部时间"), xAxis);
    autoX_->setObjectName(QStringLiteral("autoScaleX"));
    xForm->addRow(autoX_);
    displaySeconds_ = new QComboBox(xAxis);
    displaySeconds_->setObjectName(QStringLiteral("waveformDisplaySeconds"));
    for (const double seconds : kDisplaySeconds) {
        // The number travels as item data, so storing a frame reads the exact double back and does
        // not parse the translated text.
        displaySeconds_->addItem(secondsText(seconds), seconds);
    }
    xForm->addRow(tr("显示时间"), displaySeconds_);
    auto* clock = new QLabel(xAxis);
    clock->setObjectName(QStringLiteral("acquisitionClockStatus"));
    xForm->addRow(clock);
    layout->addWidget(xAxis);

    bufferedScrolling_ = new QCheckBox(tr("连续滚动（缓冲显示）"), page);
    bufferedScrolling_->setObjectName(QStringLiteral("bufferedScrolling"));
    bufferedScrolling_->setChecked(options.bufferedScrolling);
    bufferedScrolling_->setToolTip(
        tr("开启后延迟约一个实际样点间隔，让已收到的波形连续滚动；关闭后最新显示点对齐右边界。"));
    layout->addWidget(bufferedScrolling_);

    auto* typeBox = new QGroupBox(tr("显示类型（全部曲线共用）"), page);
    auto* typeForm = new QFormLayout(typeBox);
    displayType_ = new QComboBox(typeBox);
    displayType_->setObjectName(QStringLiteral("waveformDisplayType"));
    displayType_->addItems({tr("实时值"), tr("平均值"), QStringLiteral("RMS"), tr("最大值"), tr("最小值")});
    // The item's position is the mode number: 0 is the live value, 2 is RMS. waveformOptions
    // returns the index as the mode, so inserting or reordering items would change what a stored
    // mode means.
    displayType_->setCurrentIndex(options.displayMode);
    typeForm->addRow(tr("显示类型"), displayType_);
    statisticsSeconds_ = new QDoubleSpinBox(typeBox);
    statisticsSeconds_->setObjectName(QStringLiteral("waveformStatisticsSeconds"));
    statisticsSeconds_->setDecimals(3);
    // Decimals and range come before the value, because the spin box rounds and clamps what it is
    // given: a window of 90 seconds would become 60.
    statisticsSeconds_->setRange(0.001, 60.0);
    statisticsSeconds_->setSingleStep(0.1);
    statisticsSeconds_->setSuffix(QStringLiteral(" s"));
    statisticsSeconds_->setValue(options.statisticsSeconds);
    // The signal is connected further down and did not fire for the index set above, so the first
    // state is set by hand. Mode 0 uses no statistics window.
    statisticsSeconds_->setEnabled(options.displayMode != 0);
    typeForm->addRow(tr("统计窗口"), statisticsSeconds_);
    auto* statisticsNote =
        new QLabel(tr("统计曲线按窗口内全部原始样本计算；长时间显示时实际窗口可能增大。仅改变曲线"
                      "显示，原始采集、记录和实时读数保持不变。"),
                   typeBox);
    statisticsNote->setWordWrap(true);
    typeForm->addRow(statisticsNote);
    layout->addWidget(typeBox);

    auto* limitsHint = new QLabel(tr("Y轴自动缩放和上下限：在“图框与曲线”中选择图框后设置。"), page);
    limitsHint->setWordWrap(true);
    layout->addWidget(limitsHint);
    layout->addStretch(1);

    // Under automatic scaling the chosen time is only greyed out; it is still stored with the
    // frame and is there again when scaling is switched off.
    connect(autoX_, &QCheckBox::toggled, this,
            [this](bool checked) { displaySeconds_->setEnabled(!checked); });
    connect(displayType_, &QComboBox::currentIndexChanged, this,
            [this](int index) { statisticsSeconds_->setEnabled(index != 0); });
    return page;
}

// A time no item offers gets an item of its own, kept for the other frames.
void PlotEditor::showDisplaySeconds(double seconds) {
    for (int index = 0; index < displaySeconds_->count(); ++index) {
        // Exact comparison works for times that were chosen from this box, since the same double
        // comes back.
        if (displaySeconds_->itemData(index).toDouble() == seconds) {
            displaySeconds_->setCurrentIndex(index);
            return;
        }
    }
    // A time of 3 matches none of the ten offered ones, so it is appended after 60 at index 10 and
    // selected. A later frame with 3 finds that item and adds no second one.
    displaySeconds_->addItem(secondsText(seconds), seconds);
    displaySeconds_->setCurrentIndex(displaySeconds_->count() - 1);
}

} // namespace tovrin::desktop
