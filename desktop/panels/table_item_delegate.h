#pragma once

// The item delegate of the channel tables and the math panel's channel
// table. Editors sit inset in their cells; in the channel status table
// ("valuesTable") a channel that acquires normally gets a green "● " in its
// status cell and every row a dot in its curve colour before the name; a
// coloured text (over-range red) stays coloured in a selected row. Cells
// that cannot be edited show no focus frame (ItemDelegate).

#include "desktop/displays/item_delegate.h"

#include <QHash>
#include <QColor>
#include <QIcon>

#include <utility>

namespace tovrin::desktop {

class TableItemDelegate : public ItemDelegate {
    Q_OBJECT

public:
    // table: the view served, also the parent. The status-table marks apply
    // only when its object name is "valuesTable"; the dots take their colours
    // from its "curveColors" property (channel id to colour name), else from
    // the default curve colour of the row.
    explicit TableItemDelegate(QObject* table);

    // 6 px from each side, centred vertically, at most the cell height - 8.
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    void markAcquiringNormally(QStyleOptionViewItem* option, const QModelIndex& index) const;
    void addColourDot(QStyleOptionViewItem* option, const QModelIndex& index, const QWidget& view) const;
    static int checkIndicatorPad(const QStyleOptionViewItem& option, const QModelIndex& index, const QWidget& view);
    const QIcon& dotIcon(const QColor& colour, const QColor& ring, int pad) const;

    // Painting a dot costs more than the rest of a cell: one icon per colour,
    // ring and pad, drawn once.
    mutable QHash<std::pair<quint64, QRgb>, QIcon> dots_;
};

} // namespace tovrin::desktop
