/*
 * Makes the cards, forms and labels that the calibration tabs are put together from, and the rows
 * for sensor type and serial number. The free functions return plain widgets and layouts and keep
 * no state, while the panel's methods also connect their editors to the panel. A caller makes a
 * card, fills a form through the row methods and adds that form to the layout returned with the
 * card; only then do the form and its editors get a parent. Labels are aligned last, because only
 * rows that exist by then are measured.
 */
#include "desktop/panels/calibration_panel_forms.h"

#include "core/translation.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/calibration_panel.h"
#include "desktop/panels/combo_options_model.h"
#include "desktop/panels/fixed_height_cell.h"
#include "desktop/panels/flow_layout.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

namespace tovrin::desktop {

namespace {

constexpr int kSerialRowGap = 8;

Theme currentTheme() {
    return isDarkTheme() ? Theme::Dark : Theme::Light;
}

// A row without a label, such as a widget spanning both columns, has no item in the label role and
// is skipped.
std::vector<QWidget*> formLabels(const QFormLayout* form) {
    std::vector<QWidget*> labels;
    for (int row = 0; row < form->rowCount(); ++row) {
        if (const QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole); item && item->widget()) {
            labels.push_back(item->widget());
        }
    }
    return labels;
}

} // namespace

// The parent may be null; the card then gets one when it is added to a layout that belongs to a
// widget.
CalibrationCard makeCalibrationCard(QWidget* parent, const QString& objectName, const QString& heading,
                                    bool instructions) {
    auto* card = new QWidget(parent);
    card->setObjectName(objectName);
    // The properties are set before the style sheet is applied: Qt does not evaluate selectors on
    // a property again when it changes later.
    card->setProperty("calibrationCard", true);
    card->setProperty("instructions", instructions);
    // Lets a plain QWidget paint the box its style sheet describes.
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(calibrationCardStyleSheet(objectName, currentTheme()));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    auto* title = new QLabel(heading, card);
    title->setProperty("calibrationHeading", true);
    layout->addWidget(title);
    return {card, layout};
}

QFormLayout* makeCalibrationForm() {
    auto* form = new QFormLayout;
    form->setFormAlignment(Qt::AlignLeft | Qt::AlignTop);
    form->setLabelAlignment(Qt::AlignLeft);
    // Keeps each editor at its own width instead of stretching it over a wide card.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    // A field goes under its label where its card is too narrow for both
    // (the stacked cards of the smallest window, in English).
    form->setRowWrapPolicy(QFormLayout::WrapLongRows);
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(6);
    form->setContentsMargins(0, 0, 0, 0);
    return form;
}

QLabel* makeWrappedLabel(QWidget* parent, const QString& objectName) {
    auto* label = new QLabel(parent);
    if (!objectName.isEmpty()) {
        label->setObjectName(objectName);
    }
    label->setWordWrap(true);
    return label;
}

// Each tab gets its own selector with its own options model, which the selector owns as its
// parent.
QComboBox* CalibrationPanel::addSensorTypeRow(QFormLayout* form, const QString& objectName) {
    auto* selector = new QComboBox;
    selector->setObjectName(objectName);
    selector->setModel(new ComboOptionsModel(selector));
    form->addRow(tr("传感器类型"), fixedHeightCell(selector, kCalibrationEditorWidth));
    // Connected last, so that setting the model does not already report a change. The selector is
    // passed along because several of them share one handler.
    connect(selector, &QComboBox::currentIndexChanged, this, [this, selector] { onSensorTypeChanged(selector); });
    return selector;
}

QLineEdit* CalibrationPanel::addSensorSerialRow(QFormLayout* form, const QString& objectName, QWidget* trailing) {
    auto* editor = new QLineEdit;
    editor->setObjectName(objectName);
    editor->setFixedSize(kCalibrationEditorWidth, kFixedCellHeight);
    editor->setPlaceholderText(tr("未设置"));
    // Limits characters and length only. An empty text passes, which is how a serial number is
    // cleared, and so does 9999999999, so this pattern alone does not keep the range named in the
    // tool tip.
    editor->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,10}")), editor));
    editor->setToolTip(tr("填写传感器本体的数字 SN，范围 1 至 4294967295。留空可清除。已保存的加载曲线须与当前传感器 SN 匹配。"));
    if (trailing) {
        // The button goes under the editor where the card is too narrow for
        // both side by side.
        auto* row = new FlowLayout(nullptr, kSerialRowGap, kSerialRowGap, FlowLayout::Asks::WidestPreferringOneLine);
        row->addWidget(editor);
        row->addWidget(trailing);
        form->addRow(tr("传感器 SN"), row);
    } else {
        form->addRow(tr("传感器 SN"), editor);
    }
    // textEdited comes only from the user's typing, not from setText, so a serial number written
    // by the panel is not taken for an edit.
    connect(editor, &QLineEdit::textEdited, this, &CalibrationPanel::onSerialTextEdited);
    return editor;
}

// The host's form and the card's own form read as one: every label of both
// gets the width of the widest.
void CalibrationPanel::alignLabelsWithHost(QFormLayout* form) {
    // Takes the first form found below host_. With no host or no form in it, the labels keep their
    // natural widths.
    const QFormLayout* hostForm = host_ ? host_->findChild<QFormLayout*>() : nullptr;
    if (!hostForm) {
        return;
    }
    std::vector<QWidget*> labels = formLabels(hostForm);
    const std::vector<QWidget*> own = formLabels(form);
    labels.insert(labels.end(), own.begin(), own.end());
    int widest = 0;
    for (const QWidget* label : labels) {
        // Measured by size hint, since the widgets may not have been laid out yet. Labels of 60
        // and 84 px both end with a minimum of 84.
        widest = std::max(widest, label->sizeHint().width());
    }
    for (QWidget* label : labels) {
        label->setMinimumWidth(widest);
    }
}

} // namespace tovrin::desktop
