/*
 * Adjusts the standard Qt item delegate in two places: which cells show focus, and how tall a row
 * with a check box is. Both depend on initStyleOption, which sizeHint calls again to learn about
 * the cell.
 */
#include "desktop/displays/item_delegate.h"

#include <QApplication>
#include <QStyle>

#include <algorithm>

namespace tovrin::desktop {

namespace {

// Air above and below a check box, in pixels.
constexpr int kCheckRowAir = 3;

} // namespace

void ItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // An index without a model counts as not editable.
    const bool editable = index.model() != nullptr && index.flags().testFlag(Qt::ItemIsEditable);
    if (!editable) {
        option->state &= ~QStyle::State_HasFocus;
    }
}

QSize ItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // The option passed in lacks the cell's data, so a copy is filled to learn whether it has a
    // check box.
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    if (!item.features.testFlag(QStyleOptionViewItem::HasCheckIndicator)) {
        return size;
    }
    const QWidget* widget = item.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QRect box = style->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &item, widget);
    // A 16px box needs 16 + 2 * 3 = 22px, so a 20px row grows and a 30px row stays.
    size.setHeight(std::max(size.height(), box.height() + 2 * kCheckRowAir));
    return size;
}

} // namespace tovrin::desktop
