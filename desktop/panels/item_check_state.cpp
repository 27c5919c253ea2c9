/*
 * Turns an item's stored check data into a Qt::CheckState; an item without such data converts to
 * 0, Qt::Unchecked.
 */
#include "desktop/panels/item_check_state.h"

#include <QTableWidgetItem>

namespace tovrin::desktop {

Qt::CheckState itemCheckState(const QTableWidgetItem* item) {
    if (item == nullptr) {
        return Qt::Unchecked;
    }
    return static_cast<Qt::CheckState>(item->data(Qt::CheckStateRole).toInt());
}

} // namespace tovrin::desktop
