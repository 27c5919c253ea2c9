// The numeric display editor: one table row per card (channel, display
// type, interval in seconds, decimals); Ok replaces the deck's cards.
#include "desktop/displays/numeric_deck.h"

#include "core/runtime_text.h"
#include "core/sentence_join.h"
#include "core/translation.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <QPointer>

namespace tovrin::desktop {

namespace {

// Runs a modal table editor over the deck's cards. Each card becomes a row of four cell widgets,
// the columns are measured and the dialog widened to fit, and after Ok the rows are read back into
// new cards that replace the old ones and are saved. Width and height have no column, so they
// travel as dynamic properties on the row's channel combo, written by appendCardRow and read by
// cardsFromRows. Those two functions and the sizing helpers share the column order 0 to 3.
constexpr char kWidthProperty[] = "cardWidth";
constexpr char kHeightProperty[] = "cardHeight";

void appendCardRow(QTableWidget* table, const NumericCard& card, const std::vector<ChannelDescriptor>& channels,
                   bool replay) {
    // Holds the table to the count numericCardsFromJson accepts; a larger layout would be saved
    // and then refused as a whole on the next load.
    if (table->rowCount() >= kMaximumNumericCards) {
        return;
    }
    const int row = table->rowCount();
    table->insertRow(row);

    auto* channel = new QComboBox;
    channel->addItem(tr("跟随当前选择"), QString());
    for (const ChannelDescriptor& descriptor : channels) {
        channel->addItem(translateCoreLabel(descriptor.name), QString::fromStdString(descriptor.id));
    }
    // Entry 0 is the follow entry with an empty id. A card whose channel is not among the choices
    // therefore shows as following the selection, and Ok stores it that way.
    int current = 0;
    for (int i = 0; i < channel->count(); ++i) {
        if (channel->itemData(i).toString() == card.channel) {
            current = i;
            break;
        }
    }
    channel->setCurrentIndex(current);
    channel->setProperty(kWidthProperty, card.width);
    channel->setProperty(kHeightProperty, card.height);

    auto* type = new QComboBox;
    type->addItems(numericDisplayTypeNames(replay));
    // The combo index doubles as the enum value, here and in cardsFromRows, so the names have to
    // be listed in enum order without gaps.
    type->setCurrentIndex(card.type);

    auto* interval = new QDoubleSpinBox;
    // Decimals and range come before the value, because the spin box rounds and clamps what it is
    // given: with its default of two decimals, a card of 125 ms could not be held as 0.125.
    interval->setDecimals(3);
    interval->setRange(0.1, 60.0);
    interval->setSingleStep(0.1);
    interval->setValue(card.intervalMs / 1000.0);
    interval->setToolTip(tr("数字刷新的间隔，也是统计值的计算时长；不足此时长时使用已有有效样本"));

    auto* decimals = new QSpinBox;
    decimals->setRange(0, kMaximumDecimals);
    decimals->setValue(card.decimals);

    const QList<QWidget*> editors = {channel, type, interval, decimals};
    int tallest = 0;
    for (int column = 0; column < editors.size(); ++column) {
        table->setCellWidget(row, column, editors[column]);
        tallest = std::max(tallest, editors[column]->sizeHint().height());
    }
    // Leaves at least 8 pixels beyond the tallest editor: a hint of 30 or 40 gives a row of 48, a
    // hint of 41 gives 49.
    table->setRowHeight(row, tallest <= 40 ? 48 : tallest + 8);
}

// The combo columns take the width of their longest choice and the room the
// cells keep around an editor, so that "follow the current selection" and a
// long channel name read whole; the numbers share what is left. Every row
// offers the same choices, so a row added later fits as well.
void fitComboColumns(QTableWidget* table) {
    if (table->rowCount() == 0) {
        return;
    }
    for (const int column : {0, 1}) {
        int widest = 0;
        for (int row = 0; row < table->rowCount(); ++row) {
            widest = std::max(widest, table->cellWidget(row, column)->sizeHint().width());
        }
        QStyleOptionViewItem cell;
        cell.initFrom(table);
        cell.widget = table;
        // The delegate places a probe widget in a trial cell twice as wide as the widest editor,
        // and the width it leaves unused is the inset. With a widest hint of 150 the cell is 300;
        // a probe of 292 means an inset of 8 and a column of 158.
        cell.rect = QRect(0, 0, 2 * widest, table->rowHeight(0));
        QWidget probe;
        table->itemDelegate()->updateEditorGeometry(&probe, cell, table->model()->index(0, column));
        const int inset = std::max(0, cell.rect.width() - probe.width());
        // A stretched section cannot be resized by code, so the mode has to change before
        // resizeSection.
        table->horizontalHeader()->setSectionResizeMode(column, QHeaderView::Interactive);
        table->horizontalHeader()->resizeSection(column, widest + inset);
    }
}

// The number columns share alike what the combo columns leave: the dialog
// opens wide enough that each of them keeps its whole heading.
void openWideEnoughForTheHeadings(QDialog* dialog, const QTableWidget* table) {
    const QHeaderView* header = table->horizontalHeader();
    // Stretched columns get equal shares, so the wider heading counts twice: hints of 90 and 110
    // need 220, not 200.
    const int numbers = 2 * std::max(header->sectionSizeHint(2), header->sectionSizeHint(3));
    const QMargins margins = dialog->layout()->contentsMargins();
    // The vertical scroll bar is counted even while it is hidden, so that rows added later do not
    // squeeze the headings when it appears.
    const int around = margins.left() + margins.right() + 2 * table->frameWidth() +
                       table->verticalHeader()->sizeHint().width() + table->verticalScrollBar()->sizeHint().width();
    const int wanted = header->sectionSize(0) + header->sectionSize(1) + numbers + around;
    if (dialog->width() < wanted) {
        dialog->resize(wanted, dialog->height());
    }
}

std::vector<NumericCard> cardsFromRows(const QTableWidget* table) {
    std::vector<NumericCard> cards;
    for (int row = 0; row < table->rowCount(); ++row) {
        // The casts depend on appendCardRow having put exactly these widget classes into these
        // columns.
        const auto* channel = qobject_cast<QComboBox*>(table->cellWidget(row, 0));
        const auto* type = qobject_cast<QComboBox*>(table->cellWidget(row, 1));
        const auto* interval = qobject_cast<QDoubleSpinBox*>(table->cellWidget(row, 2));
        const auto* decimals = qobject_cast<QSpinBox*>(table->cellWidget(row, 3));
        NumericCard card;
        card.channel = channel->currentData(Qt::UserRole).toString();
        card.type = static_cast<NumericDisplayType>(type->currentIndex());
        // std::lround rounds halves away from zero.
        card.intervalMs = int(std::lround(interval->value() * 1000.0));
        card.decimals = decimals->value();
        card.width = channel->property(kWidthProperty).toInt();
        card.height = channel->property(kHeightProperty).toInt();
        cards.push_back(std::move(card));
    }
    return cards;
}

} // namespace

void NumericDeck::editNumericDisplays() {
    // Guarded: a dialog child of the deck goes with the deck.
    QPointer<QDialog> dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("numericEditor"));
    dialog->setWindowTitle(tr("编辑数值显示"));
    dialog->resize(860, 420);
    dialog->setMinimumSize(720, 360);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* title = new QLabel(tr("数值显示设置"));
    title->setObjectName(QStringLiteral("sectionTitle"));
    layout->addWidget(title);

    auto* hint = new QLabel(joinSentences(
        {replay_ ? tr("更新间隔同时作为统计时长：例如设为0.5秒，每0.5秒刷新光标前0.5秒的平均值、RMS、AC RMS、最小值、最大值或峰峰值。光标处值按此间隔刷新。")
                 : tr("更新间隔同时作为统计时长：例如设为0.5秒，每0.5秒刷新最近0.5秒的平均值、RMS、AC RMS、最小值、最大值或峰峰值。实时值按此间隔刷新。"),
         replay_ ? tr("整段极值使用整份记录，拖动游标时立即刷新。") : tr("整段极值从本次采集开始。"),
         tr("原始进制仅用于整数输入通道。")}));
    hint->setObjectName(QStringLiteral("dialogHint"));
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto* table = new QTableWidget(0, 4);
    table->setObjectName(QStringLiteral("numericEditorTable"));
    table->setHorizontalHeaderLabels({tr("通道"), tr("显示类型"), tr("更新间隔/秒"), tr("小数位")});
    table->setShowGrid(false);
    table->setCornerButtonEnabled(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Applies to all four columns at first; fitComboColumns then takes 0 and 1 out, which leaves
    // the stretching to the number columns.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    for (const NumericCard& card : cards_) {
        appendCardRow(table, card, channels_, replay_);
    }
    layout->addWidget(table);
    // Measured with the window's style sheet, which pads the combos.
    dialog->ensurePolished();
    // The combo columns go first, because the dialog's width is computed from their final section
    // sizes.
    fitComboColumns(table);
    openWideEnoughForTheHeadings(dialog, table);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(tr("添加显示"));
    add->setObjectName(QStringLiteral("addNumericDisplay"));
    auto* remove = new QPushButton(tr("删除所选"));
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    box->setObjectName(QStringLiteral("numericEditorButtons"));
    box->button(QDialogButtonBox::Ok)->setText(tr("应用"));
    box->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(box);
    layout->addLayout(buttons);

    // The handler keeps its own copy, so a row added later offers the same channels as the first
    // rows even if channels_ changes while the dialog is open.
    const std::vector<ChannelDescriptor> offered = channels_;
    connect(add, &QPushButton::clicked, dialog,
            [table, offered, replay = replay_] { appendCardRow(table, NumericCard{}, offered, replay); });
    connect(remove, &QPushButton::clicked, dialog, [table] {
        const int row = table->currentRow();
        // The last row stays, because a layout without cards is refused on load. The current row
        // is -1 when the table has no current cell.
        if (table->rowCount() > 1 && row >= 0) {
            table->removeRow(row);
        }
    });
    connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    const int result = dialog->exec();
    // exec runs a nested event loop in which the deck itself can be destroyed. The dialog then
    // goes with it and the guard turns null, after which neither the table nor a member of the
    // deck may be touched.
    if (dialog == nullptr) {
        return;
    }
    // The rows are read before the delete, which destroys the table and its editors. After Cancel
    // the result is simply dropped.
    std::vector<NumericCard> edited = cardsFromRows(table);
    delete dialog;
    if (result != QDialog::Accepted) {
        return;
    }
    cards_ = std::move(edited);
    rebuild();
    // Saving serialises cards_, so it has to come after the swap.
    saveNumericLayout();
    emit configurationEdited();
}

} // namespace tovrin::desktop
