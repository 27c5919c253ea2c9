/*
 * Wraps one widget in a parentless cell whose layout reparents it, so deleting the cell deletes
 * the widget too.
 */
#include "desktop/panels/fixed_height_cell.h"

#include <QHBoxLayout>
#include <QWidget>

namespace tovrin::desktop {

QWidget* fixedHeightCell(QWidget* widget, int width) {
    auto* cell = new QWidget;
    cell->setFixedSize(width, kFixedCellHeight);
    auto* layout = new QHBoxLayout(cell);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget);
    return cell;
}

} // namespace tovrin::desktop
