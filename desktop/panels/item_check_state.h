#pragma once

// The check state of a table item, for tables with a check column.

#include <Qt>

class QTableWidgetItem;

namespace tovrin::desktop {

// The item's Qt::CheckStateRole data as a check state; a missing item reads
// as unchecked.
Qt::CheckState itemCheckState(const QTableWidgetItem* item);

} // namespace tovrin::desktop
