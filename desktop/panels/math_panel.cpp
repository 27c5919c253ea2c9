/*
 * Builds the panel's widgets, wires them up and restyles them when the theme changes. The table
 * holds the working rows and the line editor shows the current row's formula: moving the current
 * cell refreshes the palette and the editor, while editor text is written back into the row.
 * Controller signals come in from the other side and reload the rows, refresh the status or set
 * the notice. Widgets have to be built before the connections, which use member pointers and
 * object names to reach them.
 */
#include "desktop/panels/math_panel.h"

#include "core/translation.h"
#include "desktop/controller/controller.h"
#include "desktop/displays/style_sheets.h"
#include "desktop/displays/theme.h"
#include "desktop/panels/divided_table_header.h"
#include "desktop/panels/eliding_combo_box.h"
#include "desktop/panels/math_formula_aids.h"
#include "desktop/panels/whole_content_scroll_area.h"
#include "desktop/panels/math_panel_styles.h"
#include "desktop/panels/table_item_delegate.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tovrin::desktop {

namespace {

// One width per Column value, in enum order. The last is only a starting value, since that section
// stretches to fill the table.
constexpr std::array<int, 5> kColumnWidths{52, 128, 360, 84, 150};

// Wrapped: the notes run longer than the panel is wide in some languages.
QLabel* mutedLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QStringLiteral("muted"));
    label->setWordWrap(true);
    return label;
}

// The object name is more than a style hook: connectSignals finds several of these buttons by it.
QPushButton* namedButton(const QString& text, const char* objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(objectName));
    return button;
}

} // namespace

// The order matters: the connections need the finished widgets, and reload fills the table with
// the handlers already in place.
MathPanel::MathPanel(Controller* controller, QWidget* parent) : QWidget(parent), controller_(controller) {
    buildWidgets();
    connectSignals();
    reload();
}

MathPanel::~MathPanel() = default;

void MathPanel::buildWidgets() {
    setObjectName(QStringLiteral("mathPanel"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 8, 10, 8);
    root->setSpacing(8);

    root->addWidget(mutedLabel(tr("将任意通道直接写入公式按全速样本运算，生成独立运算通道；停止采集后应用。原始与运算通道均可显"
                                  "示、记录和回放。"),
                               this));

    auto* actions = new QHBoxLayout;
    actions->setSpacing(8);
    auto* add = namedButton(tr("添加运算"), "addMathChannel", this);
    auto* remove = namedButton(tr("删除所选"), "removeMathChannel", this);
    // Where the row is narrow the prompt is shortened, whole in the tooltip.
    templates_ = new ElidingComboBox(this);
    templates_->setObjectName(QStringLiteral("mathTemplates"));
    // The prompt takes index 0, so each template sits one above its place in kMathTemplates.
    // applyTemplate ignores 0 and subtracts one: index 1 is "{A} * 2 + 1".
    templates_->addItem(tr(kMathTemplatePrompt));
    for (const MathTemplate& entry : kMathTemplates) {
        templates_->addItem(tr(entry.text));
    }
    actions->addWidget(add, 0);
    actions->addWidget(remove, 0);
    actions->addWidget(templates_, 1);
    root->addLayout(actions);

    table_ = new QTableWidget(0, ColumnCount, this);
    table_->setObjectName(QStringLiteral("mathChannelsTable"));
    // Replaced before the resize modes and widths are set below, because those belong to the
    // header object and would be lost with the old one.
    table_->setHorizontalHeader(new DividedTableHeader(table_));
    table_->setItemDelegate(new TableItemDelegate(table_));
    table_->setHorizontalHeaderLabels({tr("启用"), tr("名称"), tr("公式"), tr("单位"), tr("状态 / 当前值")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setMinimumHeight(88);
    QHeaderView* header = table_->horizontalHeader();
    // Below the narrowest configured width, 52, so none of the column widths is raised by it.
    header->setMinimumSectionSize(48);
    for (int column = 0; column < ColumnCount; ++column) {
        header->setSectionResizeMode(column, QHeaderView::Interactive);
        table_->setColumnWidth(column, kColumnWidths[static_cast<std::size_t>(column)]);
    }
    header->setStretchLastSection(true);
    table_->verticalHeader()->setDefaultSectionSize(42);
    root->addWidget(table_, 1);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("mathEditorScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(90);
    scroll->setStyleSheet(QStringLiteral("QScrollArea#mathEditorScroll{background:transparent;border:0;}"));
    // This call also sets formulaCard_, which the list of editing controls at the end needs.
    // setWidget takes ownership of the card.
    scroll->setWidget(buildFormulaCard());
    askForWholeContent(scroll);
    // With stretch 2 against the table's 1, the formula card gets about two thirds of the height
    // the two share, as far as their minimum heights allow.
    root->addWidget(scroll, 2);

    auto* footer = new QHBoxLayout;
    auto* validate = namedButton(tr("检查公式"), "validateMathChannels", this);
    applyButton_ = namedButton(tr("应用并保存运算"), "applyMathChannels", this);
    notice_ = new QLabel(this);
    notice_->setObjectName(QStringLiteral("mathNotice"));
    notice_->setWordWrap(true);
    footer->addWidget(validate, 0);
    footer->addWidget(applyButton_, 0);
    footer->addWidget(notice_, 1);
    root->addLayout(footer);

    // Filled last, once every entry exists. The editor, the clear button, the operators and the
    // chips need no entry, since disabling formulaCard_ disables its children. Another control
    // here also needs a larger array in the header.
    editingControls_ = {table_, formulaCard_, templates_, add, remove, validate, applyButton_};
}

QWidget* MathPanel::buildFormulaCard() {
    formulaCard_ = new QFrame;
    formulaCard_->setObjectName(QStringLiteral("mathFormulaCard"));
    // Covers only the theme at build time; applyTheme sets the same sheet again after a switch, so
    // both places must change together.
    formulaCard_->setStyleSheet(mathFormulaCardStyleSheet(isDarkTheme() ? Theme::Dark : Theme::Light));
    auto* card = new QVBoxLayout(formulaCard_);
    card->setContentsMargins(12, 10, 12, 10);
    card->setSpacing(8);

    auto* heading = new QHBoxLayout;
    editingLabel_ = new QLabel(tr("请先添加或选择一条运算通道"), formulaCard_);
    editingLabel_->setObjectName(QStringLiteral("mathEditingLabel"));
    editingLabel_->setStyleSheet(mathEditingLabelStyle(isDarkTheme()));
    editingLabel_->setWordWrap(true);
    heading->addWidget(editingLabel_);
    heading->addStretch();
    card->addLayout(heading);

    auto* editorRow = new QHBoxLayout;
    editorRow->setSpacing(8);
    formulaEditor_ = new QLineEdit(formulaCard_);
    formulaEditor_->setObjectName(QStringLiteral("mathFormulaEditor"));
    formulaEditor_->setPlaceholderText(tr("点击下方通道或直接输入公式，例如：[AI1] + [AI2]"));
    clearFormula_ = namedButton(tr("清空"), "clearMathFormula", formulaCard_);
    editorRow->addWidget(formulaEditor_, 1);
    editorRow->addWidget(clearFormula_, 0);
    card->addLayout(editorRow);

    card->addWidget(buildOperatorBar());
    card->addWidget(mutedLabel(tr("可用通道（点击直接插入到公式；同一公式中的通道须同设备/同采样率）"), formulaCard_));

    // Empty at this point; rebuildChannelPalette supplies the contents. The layout is kept in a
    // member so that it can be refilled.
    channelPalette_ = new QWidget(formulaCard_);
    channelPalette_->setObjectName(QStringLiteral("mathChannelPalette"));
    channelPalette_->setStyleSheet(QStringLiteral("background:transparent;"));
    paletteLayout_ = new QVBoxLayout(channelPalette_);
    paletteLayout_->setContentsMargins(0, 0, 0, 0);
    paletteLayout_->setSpacing(6);
    card->addWidget(channelPalette_);

    card->addWidget(mutedLabel(tr("可直接引用任意通道名（如 [AI1] + [AI2] 或 AI1 * 2 + 1），t 为采样时间（秒）；支持 "
                                  "min/max/sum/mean 多通道函数及 avg/rms/lowpass/diff/integral。窗口时长 = N / "
                                  "采样率，除零等无效结果会断线并标记。"),
                               formulaCard_));
    // Takes up spare height so that the rows above stay together at the top when the scroll area
    // is taller than the card.
    card->addStretch(1);
    return formulaCard_;
}

void MathPanel::connectSignals() {
    // The add, remove and check buttons have no members. The names must match those in
    // buildWidgets: findChild returns null for an unknown name, and the button would then do
    // nothing.
    connect(findChild<QPushButton*>(QStringLiteral("addMathChannel")), &QPushButton::clicked, this,
            [this] { addChannel(); });
    connect(findChild<QPushButton*>(QStringLiteral("removeMathChannel")), &QPushButton::clicked, this,
            [this] { deleteChannel(); });
    // Clearing emits textChanged when there was text, so the row's formula is emptied through the
    // same path as typing.
    connect(clearFormula_, &QPushButton::clicked, this, [this] {
        formulaEditor_->clear();
        formulaEditor_->setFocus(Qt::OtherFocusReason);
    });
    // textChanged rather than textEdited: it also fires for text set by code, which is how
    // inserted chips, operators and templates reach the row.
    connect(formulaEditor_, &QLineEdit::textChanged, this, [this](const QString& text) { writeEditorTextIntoRow(text); });
    // Fires for a move between columns of the same row too, so both calls must tolerate being
    // repeated without a row change.
    connect(table_, &QTableWidget::currentCellChanged, this, [this] {
        rebuildChannelPalette();
        syncEditor();
    });
    connect(table_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { handleItemChanged(item); });
    // activated fires only on a user's choice, and also when the same item is chosen again.
    // applyTemplate can therefore put the selector back to the prompt without calling itself.
    connect(templates_, &QComboBox::activated, this, [this](int index) { applyTemplate(index); });
    connect(findChild<QPushButton*>(QStringLiteral("validateMathChannels")), &QPushButton::clicked, this,
            [this] { checkChannels(); });
    connect(applyButton_, &QPushButton::clicked, this, [this] { applyChannels(); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { table_->viewport()->update(); });
    // The controller outlives the panel. With this as the context object, the three connections
    // end with the panel and no lambda runs on a destroyed one.
    connect(controller_, &Controller::message, this, [this](const QString& text) { mirrorMessage(text); });
    connect(controller_, &Controller::channelsChanged, this, [this] { reload(); });
    connect(controller_, &Controller::updated, this, [this] { refreshStatus(); });
}

void MathPanel::applyTheme() {
    const bool dark = isDarkTheme();
    formulaCard_->setStyleSheet(mathFormulaCardStyleSheet(dark ? Theme::Dark : Theme::Light));
    table_->horizontalHeader()->viewport()->update();
    editingLabel_->setStyleSheet(mathEditingLabelStyle(dark));
    // The palette is rebuilt at run time, so its group captions have no members; the property
    // tells them from other labels.
    for (QLabel* label : channelPalette_->findChildren<QLabel*>()) {
        if (label->property("mathGroupHeader").toBool()) {
            label->setStyleSheet(mathGroupHeaderStyle(dark));
        }
    }
    update();
}

} // namespace tovrin::desktop
