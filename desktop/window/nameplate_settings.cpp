/*
 * Builds the form in which a sensor's nameplate is entered, and leaves it without values. The
 * constructor sets up the layouts, has buildEditors make the fields, then places them in labelled
 * rows above a row of buttons and a status label. Nothing is connected or computed here: the
 * window wires the widgets through the getters after construction, so setting up the unit list and
 * the ranges triggers no edit handler.
 */
#include "desktop/window/nameplate_settings.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "core/units.h"
#include "desktop/panels/combo_options_model.h"
#include "desktop/panels/fixed_height_cell.h"
#include "desktop/panels/flow_layout.h"
#include "desktop/window/action_flow.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

// Decimals come before the range because QDoubleSpinBox rounds its limits to the decimals in
// force. With the default of two, an upper limit of 16777.215 would lose its third decimal.
QDoubleSpinBox* numberEditor(const char* objectName, int width, int decimals, double low, double high,
                             const QString& toolTip) {
    auto* editor = new QDoubleSpinBox;
    editor->setObjectName(QLatin1String(objectName));
    editor->setFixedSize(width, 36);
    editor->setDecimals(decimals);
    editor->setRange(low, high);
    editor->setToolTip(toolTip);
    return editor;
}

// The name is passed with its length, so it need not end in a null character. The unit's code is
// stored as the item's data; identify a unit by that and not by its text, which changes with the
// language, or by its row.
void addUnits(QComboBox* box, std::span<const UnitInfo> units) {
    for (const UnitInfo& unit : units) {
        const QString name = QString::fromUtf8(unit.displayName.data(), qsizetype(unit.displayName.size()));
        box->addItem(translateRuntimeText(name), int(unit.code));
    }
}

} // namespace

NameplateSettings::NameplateSettings() {
    setObjectName(QStringLiteral("nameplateSettings"));
    // Not fixed in height: a fixed height is the one of the rows side by side,
    // and where the rows wrap, each label would be drawn over the field above.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    nameplateForm_ = new QFormLayout;
    nameplateForm_->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    nameplateForm_->setLabelAlignment(Qt::AlignLeft);
    nameplateForm_->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // Under its label where the card is too narrow for both side by side.
    nameplateForm_->setRowWrapPolicy(QFormLayout::WrapLongRows);
    nameplateForm_->setHorizontalSpacing(10);
    nameplateForm_->setVerticalSpacing(6);
    // Has to run before the rows below, which take the widgets it creates. They are made without a
    // parent and get one when their layout is added to this widget's layout.
    buildEditors();

    auto* sensitivity = new QHBoxLayout;
    sensitivity->setSpacing(6);
    sensitivity->addWidget(sensorSensitivityInput_);
    sensitivity->addWidget(fixedHeightCell(sensorSensitivityUnit_, 138));
    nameplateForm_->addRow(desktop::tr("传感器单位"), fixedHeightCell(sensorUnitSelect_, 320));
    nameplateForm_->addRow(desktop::tr("传感器灵敏度"), sensitivity);
    nameplateForm_->addRow(desktop::tr("传感器量程"), sensorRangeInput_);
    nameplateForm_->addRow(desktop::tr("每单位灵敏度"), bridgeSensitivityPerUnit_);
    nameplateForm_->addRow(desktop::tr("零位电压"), lvdtNameplateZeroVoltage_);
    layout->addLayout(nameplateForm_);

    // The form sits in a narrow card on the smallest window, where the
    // buttons' longer English texts need more than one line.
    auto* actions = new QWidget;
    actionRow_ = actionFlow(actions, FlowLayout::Asks::Widest);
    saveNameplateSettings_ = new QPushButton(desktop::tr("保存铭牌参数"));
    saveNameplateSettings_->setObjectName(QStringLiteral("saveNameplateSettings"));
    discardNameplateSettings_ = new QPushButton(desktop::tr("放弃修改"));
    discardNameplateSettings_->setObjectName(QStringLiteral("discardNameplateSettings"));
    // The refresh tells whether the nameplate is saved.
    nameplateStatus_ = new QLabel;
    // The order matters to the calibration panel, which inserts its own button between these two
    // and the status label.
    actionRow_->addWidget(saveNameplateSettings_);
    actionRow_->addWidget(discardNameplateSettings_);
    actionRow_->addWidget(nameplateStatus_);
    layout->addWidget(actions);
}

NameplateSettings::~NameplateSettings() = default;

void NameplateSettings::buildEditors() {
    sensorUnitSelect_ = new QComboBox;
    sensorUnitSelect_->setObjectName(QStringLiteral("sensorUnitSelect"));
    sensorUnitSelect_->setPlaceholderText(desktop::tr("选择传感器单位"));
    sensorUnitSelect_->setToolTip(desktop::tr("单位变更后，请按新单位核对量程数值"));
    // What a device can store first, then the units only this program shows.
    addUnits(sensorUnitSelect_, deviceUnitTable());
    addUnits(sensorUnitSelect_, hostUnitTable());
    // A combo box selects its first entry by itself when an empty list is filled. Setting -1
    // undoes that, so the placeholder is shown and no unit seems chosen.
    sensorUnitSelect_->setCurrentIndex(-1);
    sensorUnitSelect_->setMaxVisibleItems(16);

    // Negative sensitivities are allowed, so 0 lies inside the range and is not its minimum. A
    // special value text, as used for the range below, would therefore not work for "not set"
    // here; the tool tip explains the 0 instead.
    sensorSensitivityInput_ = numberEditor("sensorSensitivityInput", 176, 6, -100.0, 100.0,
                                           desktop::tr("填写传感器铭牌灵敏度；0 表示尚未设置"));

    sensorSensitivityUnit_ = new QComboBox;
    sensorSensitivityUnit_->setObjectName(QStringLiteral("sensorSensitivityUnit"));
    // The choices come from this model, not from addUnits. Code that needs other units changes
    // them through sensitivityUnitOptions().
    sensitivityUnitOptions_ = new ComboOptionsModel(sensorSensitivityUnit_);
    sensorSensitivityUnit_->setModel(sensitivityUnitOptions_);
    sensorSensitivityUnit_->setAccessibleName(desktop::tr("灵敏度单位"));

    sensorRangeInput_ =
        numberEditor("sensorRangeInput", 320, 3, 0.0, 16777.215, desktop::tr("填写所选单位下的满量程"));
    // Qt shows this text in place of the number when the value equals the minimum, here 0. With
    // three decimals, 0.001 still shows as a number, while 0.0004 is rounded to 0 and shows the
    // text.
    sensorRangeInput_->setSpecialValueText(desktop::tr("未设置"));

    lvdtNameplateZeroVoltage_ = numberEditor("lvdtNameplateZeroVoltage", 320, 6, -10.0, 10.0,
                                             desktop::tr("填写参考值为零时的输入电压"));
    // The suffix is for display; value() still returns the plain number.
    lvdtNameplateZeroVoltage_->setSuffix(QStringLiteral(" V"));

    // A label and not an editor, since its figure follows from two other fields. It stays empty
    // until the window fills it.
    bridgeSensitivityPerUnit_ = new QLabel;
    bridgeSensitivityPerUnit_->setObjectName(QStringLiteral("bridgeSensitivityPerUnit"));
    bridgeSensitivityPerUnit_->setToolTip(desktop::tr("满量程灵敏度除以传感器量程"));
}

} // namespace tovrin::desktop
