#pragma once

// The item delegate of the application's tables: a cell that cannot be edited
// never shows the focus frame, so keyboard focus on a read-only table does
// not look like an invitation to type.

#include <QStyledItemDelegate>

namespace tovrin::desktop {

class ItemDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

} // namespace tovrin::desktop
