// Tab 0, the nameplate sensitivity conversion: the sensor's type and serial
// number, the hosted nameplate editor, the TEDS card and the conversion's
// explanation.

#include "desktop/panels/calibration_panel.h"

#include "core/translation.h"
#include "desktop/panels/calibration_panel_forms.h"
#include "desktop/panels/flow_layout.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

// Index in the window's nameplate action row: after its save and discard buttons.
constexpr int kApplyButtonIndex = 2;

} // namespace

// Creates widgets that updateMethodUi and refresh use without a null check, among them the apply
// button and the scale explanation, so the tab has to be built before either runs.
QWidget* CalibrationPanel::buildNameplateTab(FlowLayout* buttonLayout) {
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 12, 0, 0);
    // Kept as a member because resizeEvent turns this row into a column when the panel is narrow.
    nameplateRow_ = new QHBoxLayout;
    pageLayout->addLayout(nameplateRow_);
    pageLayout->addStretch();

    const CalibrationCard fields = makeCalibrationCard(page, QStringLiteral("nameplateFields"), tr("传感器参数"), false);
    fields.layout->setSpacing(6);
    QFormLayout* form = makeCalibrationForm();
    nameplateSensorType_ = addSensorTypeRow(form, QStringLiteral("nameplateSensorType"));
    nameplateSensorSerial_ = addSensorSerialRow(form, QStringLiteral("nameplateSensorSerial"), nullptr);
    fields.layout->addLayout(form);
    // The hosted editor is optional; without it the card holds just the sensor type and serial
    // number rows.
    if (host_) {
        fields.layout->addWidget(host_);
    }
    tedsBindingBanner_ = makeWrappedLabel(fields.widget, QStringLiteral("tedsBindingBanner"));
    // Created hidden, so the banner takes no space in the card until it is shown.
    tedsBindingBanner_->hide();
    fields.layout->addWidget(tedsBindingBanner_);
    applyNameplateScale_ = new QPushButton(tr("启用灵敏度换算"));
    applyNameplateScale_->setObjectName(QStringLiteral("applyNameplateScale"));
    // The apply button sits in the window's action row when the caller supplies one, otherwise at
    // the bottom of this card. It is created without a parent because its place is settled only
    // here.
    if (buttonLayout) {
        buttonLayout->insertWidget(kApplyButtonIndex, applyNameplateScale_);
    } else {
        fields.layout->addWidget(applyNameplateScale_, 0, Qt::AlignLeft);
    }
    alignLabelsWithHost(form);
    // The stretch factors 3 and 2 share the width between the cards. At 1000 pixels with a spacing
    // of 14, the fields get about 592 and the side column about 394, as far as minimum sizes
    // allow.
    nameplateRow_->addWidget(fields.widget, 3, Qt::AlignTop);

    auto* side = new QWidget(page);
    auto* sideLayout = new QVBoxLayout(side);
    sideLayout->setContentsMargins(0, 0, 0, 0);
    sideLayout->setSpacing(10);
    sideLayout->addWidget(buildTedsCard());
    const CalibrationCard instructions =
        makeCalibrationCard(side, QStringLiteral("nameplateInstructions"), tr("换算说明"), true);
    // The explanation is long, and its preferred width would push the side column wider than its
    // share. Ignoring the horizontal hint makes the text wrap to the width it is given.
    instructions.widget->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Stays empty until updateMethodUi writes the text for the selected channel.
    scaleMethodInfo_ = makeWrappedLabel(instructions.widget, QStringLiteral("scaleMethodInfo"));
    instructions.layout->addWidget(scaleMethodInfo_);
    sideLayout->addWidget(instructions.widget);
    nameplateRow_->addWidget(side, 2, Qt::AlignTop);
    return page;
}

// The card is made without a parent and handed back to buildNameplateTab, whose side layout takes
// it over.
QWidget* CalibrationPanel::buildTedsCard() {
    const CalibrationCard card = makeCalibrationCard(nullptr, QStringLiteral("tedsCard"), tr("TEDS 电子铭牌"), false);
    tedsCard_ = card.widget;
    tedsInfoLabel_ = makeWrappedLabel(tedsCard_, QStringLiteral("tedsInfoLabel"));
    // Lets the user mark and copy values from the card, as with the raw data below.
    tedsInfoLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    card.layout->addWidget(tedsInfoLabel_);
    tedsRawInfoLabel_ = makeWrappedLabel(tedsCard_, QStringLiteral("tedsRawInfoLabel"));
    tedsRawInfoLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    tedsRawInfoLabel_->hide();
    card.layout->addWidget(tedsRawInfoLabel_);
    // Called once both TEDS labels exist.
    applyLabelStyles();

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(8);
    readTedsButton_ = new QPushButton(tr("读取 TEDS"), tedsCard_);
    readTedsButton_->setObjectName(QStringLiteral("readTedsButton"));
    clearTedsButton_ = new QPushButton(tr("恢复设备参数"), tedsCard_);
    clearTedsButton_->setObjectName(QStringLiteral("clearTedsButton"));
    clearTedsButton_->setToolTip(tr("拔出 TEDS 传感器或不再使用 TEDS 临时参数时，恢复设备内保存的原有传感器参数。"));
    // Hidden at first, like the raw data button, so a new card offers only reading.
    clearTedsButton_->hide();
    toggleTedsRawButton_ = new QPushButton(tr("查看原始数据"), tedsCard_);
    toggleTedsRawButton_->setObjectName(QStringLiteral("toggleTedsRawButton"));
    toggleTedsRawButton_->hide();
    buttons->addWidget(readTedsButton_);
    buttons->addWidget(clearTedsButton_);
    buttons->addWidget(toggleTedsRawButton_);
    // Takes up the spare width so that the buttons stay together at the left, whichever of them
    // are visible.
    buttons->addStretch();
    card.layout->addLayout(buttons);
    return tedsCard_;
}

} // namespace tovrin::desktop
