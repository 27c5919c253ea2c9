#include "desktop/displays/item_delegate.h"

namespace tovrin::desktop {

void ItemDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    const bool editable = index.model() != nullptr && index.flags().testFlag(Qt::ItemIsEditable);
    if (!editable) {
        option->state &= ~QStyle::State_HasFocus;
    }
}

} // namespace tovrin::desktop
