#pragma once

// The item delegate of the application's tables and lists: a cell that
// cannot be edited never shows the focus frame, so keyboard focus on a
// read-only table does not look like an invitation to type; and a row with a
// check box is tall enough for the box with a little air above and below, so
// the boxes of a list stay apart.

#include <QStyledItemDelegate>

namespace tovrin::desktop {

class ItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tovrin::desktop
