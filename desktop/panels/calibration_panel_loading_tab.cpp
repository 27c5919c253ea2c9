// Tab 1, the multi-point calibration: the parameter form, the instructions
// and the card of the point table with its buttons.

#include "desktop/panels/calibration_panel.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "core/units.h"
#include "desktop/displays/item_delegate.h"
#include "desktop/panels/calibration_panel_forms.h"
#include "desktop/panels/calibration_point_columns.h"
#include "desktop/panels/fixed_height_cell.h"
#include "desktop/panels/flow_layout.h"
#include "desktop/panels/title_fitted_columns.h"
#include "desktop/panels/wrapping_check_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

constexpr int kTableMinimumHeight = 124;
// Rows the open unit list shows before it scrolls.
constexpr int kVisibleUnits = 16;
constexpr int kAcEditorWidth = 154;
constexpr int kButtonGap = 8;

// The decimals are set before the range because the spin box rounds its bounds to them: with the
// default of two, a minimum of 0.001 would become 0.00. As no value is set, the editor starts at
// zero or, where zero lies below the range, at the minimum.
QDoubleSpinBox* makeDoubleEditor(const QString& objectName, int decimals, double minimum, double maximum) {
    auto* editor = new QDoubleSpinBox;
    editor->setObjectName(objectName);
    editor->setFixedSize(kCalibrationEditorWidth, kFixedCellHeight);
    editor->setDecimals(decimals);
    editor->setRange(minimum, maximum);
    return editor;
}

// The range comes before the value, which the spin box would otherwise clamp to its old range.
QSpinBox* makeCountEditor(const QString& objectName, int minimum, int maximum, int value) {
    auto* editor = new QSpinBox;
    editor->setObjectName(objectName);
    editor->setFixedSize(kCalibrationEditorWidth, kFixedCellHeight);
    editor->setRange(minimum, maximum);
    editor->setValue(value);
    return editor;
}

QPushButton* makeButton(const QString& text, const QString& objectName) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    return button;
}

// Lists the units of the device first and those of the host after them. Each entry carries its
// unit code as an int, so a unit is identified by its code and not by its translated name.
void addUnitItems(QComboBox* units) {
    for (const auto& table : {deviceUnitTable(), hostUnitTable()}) {
        for (const UnitInfo& unit : table) {
            // The length is passed along, so the name does not need a terminating null.
            const QString name = QString::fromUtf8(unit.displayName.data(), static_cast<qsizetype>(unit.displayName.size()));
            units->addItem(translateRuntimeText(name), QVariant::fromValue(static_cast<int>(unit.code)));
        }
    }
}

} // namespace

// Builds the page from top to bottom: parameters and instructions side by side, with the point
// table below. The page has no parent yet; the caller takes it over. Widgets needed later are kept
// in members, which are valid only once this has run.
QWidget* CalibrationPanel::buildLoadingTab() {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 12, 0, 0);
    pageLayout->setSpacing(12);
    loadingRow_ = new QHBoxLayout;
    pageLayout->addLayout(loadingRow_);

    const CalibrationCard fields = makeCalibrationCard(page, QStringLiteral("loadingFields"), tr("标定参数"), false);
    loadingForm_ = makeCalibrationForm();
    // The editors are made without a parent and get the card as theirs when the form is added to
    // its layout.
    buildLoadingForm(loadingForm_);
    fields.layout->addLayout(loadingForm_);
    // Their long texts wrap in a narrow card rather than widen the page.
    calibrationBothDirections_ =
        new WrappingCheckBox(tr("双向：先正向，后反向（共用零点，每方向 6 点时共 11 点）"), fields.widget);
    calibrationBothDirections_->setObjectName(QStringLiteral("calibrationBothDirections"));
    useNaturalZero_ = new WrappingCheckBox(tr("使用自然零点（NZ）修正夹具偏移"), fields.widget);
    useNaturalZero_->setObjectName(QStringLiteral("useNaturalZero"));
    fields.layout->addWidget(calibrationBothDirections_);
    fields.layout->addWidget(useNaturalZero_);
    // Stretch 3 against 2 for the instructions: of 1000 px roughly 600 go to the parameters.
    // Aligned to the top, each card keeps its own height instead of being pulled to that of the
    // taller one.
    loadingRow_->addWidget(fields.widget, 3, Qt::AlignTop);

    const CalibrationCard instructions =
        makeCalibrationCard(page, QStringLiteral("loadingInstructions"), tr("操作说明"), true);
    // The width the texts would like is ignored, so long instructions wrap within their share and
    // do not push the parameters aside.
    instructions.widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // This label and the storage hint are created empty; only the shunt note has a fixed text.
    loadingCalibrationExplanation_ = makeWrappedLabel(instructions.widget);
    calibrationStorageHint_ = makeWrappedLabel(instructions.widget, QStringLiteral("calibrationStorageHint"));
    shuntNote_ = makeWrappedLabel(instructions.widget);
    shuntNote_->setText(tr("当前 VMT620 没有分流验证接口。"));
    instructions.layout->addWidget(loadingCalibrationExplanation_);
    instructions.layout->addWidget(calibrationStorageHint_);
    instructions.layout->addWidget(shuntNote_);
    loadingRow_->addWidget(instructions.widget, 2, Qt::AlignTop);

    // The only stretch on the page, so spare height goes to the point table.
    pageLayout->addWidget(buildPointsCard(), 1);
    return page;
}

// Adds the rows for all kinds of input, in the order in which they appear. The two helpers that
// add the sensor rows also connect them; the other editors are only created and given their
// limits.
void CalibrationPanel::buildLoadingForm(QFormLayout* form) {
    loadingSensorType_ = addSensorTypeRow(form, QStringLiteral("loadingSensorType"));

    loadingCalibrationMethod_ = new QLabel;
    loadingCalibrationMethod_->setObjectName(QStringLiteral("loadingCalibrationMethod"));
    form->addRow(tr("标定方法"), loadingCalibrationMethod_);

    // Made before the editor because addSensorSerialRow places it in the same row as its trailing
    // widget.
    saveLoadingSensorSerial_ = makeButton(tr("保存传感器 SN"), QStringLiteral("saveLoadingSensorSerial"));
    loadingSensorSerial_ = addSensorSerialRow(form, QStringLiteral("loadingSensorSerial"), saveLoadingSensorSerial_);

    loadingSensorUnit_ = new QComboBox;
    loadingSensorUnit_->setObjectName(QStringLiteral("loadingSensorUnit"));
    loadingSensorUnit_->setPlaceholderText(tr("选择传感器单位"));
    loadingSensorUnit_->setMaxVisibleItems(kVisibleUnits);
    addUnitItems(loadingSensorUnit_);
    // A combo box selects its first entry by itself when it is filled. Clearing that after the
    // fill shows the placeholder, so a unit nobody chose does not look chosen.
    loadingSensorUnit_->setCurrentIndex(-1);
    // The form's row holds what fixedHeightCell returns, so the row has to be reached through this
    // member and not through the combo box.
    loadingSensorUnitField_ = fixedHeightCell(loadingSensorUnit_, kCalibrationEditorWidth);
    loadingSensorUnitField_->setObjectName(QStringLiteral("loadingSensorUnitField"));
    form->addRow(tr("传感器单位"), loadingSensorUnitField_);

    loadingSensorRange_ = makeDoubleEditor(QStringLiteral("loadingSensorRange"), 3, 0.0, kMaxMultipointRange);
    // The special text replaces the number at the minimum, so 0.0 reads as not set.
    loadingSensorRange_->setSpecialValueText(tr("未设置"));
    form->addRow(tr("传感器量程"), loadingSensorRange_);

    // From 2 to 6 points, starting at 6. The count includes the zero, which both directions share:
    // 6 + 6 - 1 gives the 11 points named on the check box.
    calibrationPointCount_ = makeCountEditor(QStringLiteral("calibrationPointCount"), 2, 6, 6);
    form->addRow(tr("每方向点数"), calibrationPointCount_);
    // showLiveReading reads this for converted values only; the raw readings have fixed decimals.
    calibrationDecimals_ = makeCountEditor(QStringLiteral("calibrationDecimals"), 0, 3, 3);
    form->addRow(tr("显示小数位数"), calibrationDecimals_);

    positiveCalibrationCapacity_ =
        makeDoubleEditor(QStringLiteral("positiveCalibrationCapacity"), 3, kMinMultipointRange, kMaxMultipointRange);
    form->addRow(tr("正向上限"), positiveCalibrationCapacity_);
    negativeCalibrationCapacity_ =
        makeDoubleEditor(QStringLiteral("negativeCalibrationCapacity"), 3, kMinMultipointRange, kMaxMultipointRange);
    form->addRow(tr("反向上限"), negativeCalibrationCapacity_);

    // The lower bound of 1 Hz keeps an IEPE capture at 10 / 1 = 10 s or less. The initial 100 Hz
    // would need only 0.1 s and so gets the one-second minimum.
    calibrationReferenceFrequency_ = makeDoubleEditor(QStringLiteral("calibrationReferenceFrequency"), 3, 1.0, 1000000.0);
    calibrationReferenceFrequency_->setValue(100.0);
    calibrationReferenceFrequency_->setSuffix(QStringLiteral(" Hz"));
    form->addRow(tr("参考频率"), calibrationReferenceFrequency_);

    simulatedCalibrationVoltage_ = makeDoubleEditor(QStringLiteral("simulatedCalibrationVoltage"), 6, -10.0, 10.0);
    simulatedCalibrationVoltage_->setSuffix(QStringLiteral(" V"));
    form->addRow(tr("模拟电压"), simulatedCalibrationVoltage_);
}

// Builds the card without a parent; buildLoadingTab gives it one by adding it to the page. From
// top to bottom it holds the current step, the buttons for capturing, the live reading, the table
// and the buttons for saving.
QWidget* CalibrationPanel::buildPointsCard() {
    const CalibrationCard card = makeCalibrationCard(nullptr, QStringLiteral("loadingPoints"), tr("标定点"), false);
    loadingPointsCard_ = card.widget;
    loadingCalibrationStep_ = makeWrappedLabel(loadingPointsCard_, QStringLiteral("loadingCalibrationStep"));
    card.layout->addWidget(loadingCalibrationStep_);

    // The rows of buttons break into further lines where the card is too
    // narrow for their texts side by side (English on the smallest window).
    auto* steps = new FlowLayout(nullptr, kButtonGap, kButtonGap);
    generateCalibration_ = makeButton(tr("生成加载点表"), QStringLiteral("generateCalibration"));
    calibrationPreview_ = makeButton(tr("开始标定预览"), QStringLiteral("calibrationPreview"));
    // The Enter key depends on this button: eventFilter starts a capture only while it exists and
    // is enabled.
    captureCalibrationPoint_ = makeButton(tr("采集选中点（Enter）"), QStringLiteral("captureCalibrationPoint"));
    captureNaturalZero_ = makeButton(tr("采集自然零点"), QStringLiteral("captureNaturalZero"));
    for (QPushButton* button : {generateCalibration_, calibrationPreview_, captureCalibrationPoint_, captureNaturalZero_}) {
        steps->addWidget(button);
    }
    card.layout->addLayout(steps);

    auto* live = new QHBoxLayout;
    // Label and editor share one widget, so the pair can be shown or hidden in one go.
    simulatedAcRow_ = new QWidget(loadingPointsCard_);
    auto* acLayout = new QHBoxLayout(simulatedAcRow_);
    acLayout->setContentsMargins(0, 0, 0, 0);
    acLayout->addWidget(new QLabel(tr("模拟交流电压"), simulatedAcRow_));
    // No range is set, so the default of 0 to 99.99 holds and the RMS cannot be negative.
    simulatedCalibrationIepeRms_ = new QDoubleSpinBox(simulatedAcRow_);
    simulatedCalibrationIepeRms_->setObjectName(QStringLiteral("simulatedCalibrationIepeRms"));
    simulatedCalibrationIepeRms_->setDecimals(6);
    simulatedCalibrationIepeRms_->setSingleStep(0.1);
    simulatedCalibrationIepeRms_->setSuffix(QStringLiteral(" V RMS"));
    // 154 px where the value with its suffix fits; wider where the system
    // font needs it, so that no digit is cut off.
    simulatedCalibrationIepeRms_->setFixedHeight(kFixedCellHeight);
    simulatedCalibrationIepeRms_->setMinimumWidth(kAcEditorWidth);
    // Fixed takes the size hint as the width, and the minimum of 154 px applies where the hint is
    // smaller.
    simulatedCalibrationIepeRms_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    acLayout->addWidget(simulatedCalibrationIepeRms_);
    live->addWidget(simulatedAcRow_);
    calibrationLiveReading_ = makeWrappedLabel(loadingPointsCard_, QStringLiteral("calibrationLiveReading"));
    // The reading gets the width left over beside the simulated voltage and wraps within it.
    live->addWidget(calibrationLiveReading_, 1);
    card.layout->addLayout(live);

    // Starts with columns but no rows. Code that writes a cell has to allow for a missing item, as
    // setCell does.
    calibrationPoints_ = new QTableWidget(0, kPointColumnCount, loadingPointsCard_);
    calibrationPoints_->setObjectName(QStringLiteral("calibrationPoints"));
    calibrationPoints_->setMinimumHeight(kTableMinimumHeight);
    // The table does not take ownership of a delegate, so it is made the delegate's parent to have
    // it deleted along with it.
    calibrationPoints_->setItemDelegate(new ItemDelegate(calibrationPoints_));
    // Titles are assigned by position, so their order must match the column constants used for
    // writing the cells.
    calibrationPoints_->setHorizontalHeaderLabels(
        {tr("方向 / 加载点"), tr("目标载荷"), tr("ADC 原始码均值"), tr("噪声 σ（count）"), tr("样本数 / 状态")});
    fitColumnsAboveTitles(*calibrationPoints_);
    calibrationPoints_->verticalHeader()->hide();
    // Whole rows and one at a time: a capture goes to the current row, so the highlight must name
    // exactly one point.
    calibrationPoints_->setSelectionBehavior(QAbstractItemView::SelectRows);
    calibrationPoints_->setSelectionMode(QAbstractItemView::SingleSelection);
    card.layout->addWidget(calibrationPoints_, 1);

    actionRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    auto* sessionButtons = new FlowLayout(nullptr, kButtonGap, kButtonGap);
    saveCalibrationParameters_ = makeButton(tr("保存参数"), QStringLiteral("saveCalibrationParameters"));
    saveLoadingCalibration_ = makeButton(tr("保存标定"), QStringLiteral("saveLoadingCalibration"));
    recallLoadingCalibration_ = makeButton(tr("读取已保存标定"), QStringLiteral("recallLoadingCalibration"));
    cancelCalibration_ = makeButton(tr("取消本次标定"), QStringLiteral("cancelCalibration"));
    for (QPushButton* button :
         {saveCalibrationParameters_, saveLoadingCalibration_, recallLoadingCalibration_, cancelCalibration_}) {
        sessionButtons->addWidget(button);
    }
    // The stretch gives this group the spare width, and its buttons break into further lines when
    // that is not enough.
    actionRow_->addLayout(sessionButtons, 1);
    enableLoadingCalibration_ = makeButton(tr("启用多点标定"), QStringLiteral("enableLoadingCalibration"));
    // Kept outside the flow, so enabling the calibration stays apart from the session buttons
    // however these wrap.
    actionRow_->addWidget(enableLoadingCalibration_, 0, Qt::AlignLeft);
    card.layout->addLayout(actionRow_);
    return loadingPointsCard_;
}

} // namespace tovrin::desktop
