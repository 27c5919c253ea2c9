#pragma once

// What the window's two channel tables ("configTable", "valuesTable") have
// in common: whole-row single selection, no editing, no grid, no row
// numbers, the application's table delegate, and columns that fit their
// contents with the last one stretched.

class QAbstractTableModel;
class QTableView;

namespace tovrin::desktop {

void setupChannelTable(QTableView* view, QAbstractTableModel* model);

} // namespace tovrin::desktop
