/*
 * Gives a channel table its model, delegate, selection rules and header sizing in one call.
 */
#include "desktop/window/channel_table_setup.h"

#include "desktop/panels/table_item_delegate.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>

namespace tovrin::desktop {

void setupChannelTable(QTableView* view, QAbstractTableModel* model) {
    // Must come first: setModel creates the selection model that the connection below uses.
    // Setting another model later replaces that selection model and leaves the repaint
    // unconnected.
    view->setModel(model);
    // A view does not own its delegate; the parent deletes it.
    view->setItemDelegate(new TableItemDelegate(view));
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setShowGrid(false);
    view->verticalHeader()->hide();
    view->verticalHeader()->setDefaultSectionSize(44);
    // The delegate paints the selected row's highlight itself.
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view->viewport(),
                     qOverload<>(&QWidget::update));
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view->horizontalHeader()->setStretchLastSection(true);
    view->setAlternatingRowColors(false);
}

} // namespace tovrin::desktop
