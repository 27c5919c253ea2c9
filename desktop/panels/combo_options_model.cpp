/*
 * Holds a combo box's options and swaps them as a whole. refreshRowChannelOptions remembers a
 * box's choice by its data, not its row, since the same row may hold another option in the new
 * list.
 */
#include "desktop/panels/combo_options_model.h"

#include <QComboBox>

namespace tovrin::desktop {

void ComboOptionsModel::setOptions(QList<ComboOption> options, bool force) {
    if (!force && options == options_) {
        return;
    }
    beginResetModel();
    options_ = std::move(options);
    endResetModel();
}

int ComboOptionsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(options_.size());
}

QVariant ComboOptionsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= options_.size()) {
        return {};
    }
    const ComboOption& option = options_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
    case Qt::AccessibleTextRole:
        return option.text;
    case Qt::UserRole:
        return option.data;
    default:
        return {};
    }
}

void refreshRowChannelOptions(const QList<QComboBox*>& rowCombos, const QList<ComboOption>& options) {
    for (QComboBox* combo : rowCombos) {
        const bool wasBlocked = combo->blockSignals(true);
        // Read before the model is set or reset, as either can change the current item.
        const QVariant chosen = combo->currentData(Qt::UserRole);
        auto* model = qobject_cast<ComboOptionsModel*>(combo->model());
        if (model == nullptr) {
            model = new ComboOptionsModel(combo);
            combo->setModel(model);
        }
        model->setOptions(options, false);
        // When {A, B} becomes {C, B}, a box on B stays on B in row 1, while a box on A finds
        // nothing and falls back to C.
        int index = combo->findData(chosen, Qt::UserRole);
        if (index < 0) {
            index = combo->count() > 0 ? 0 : -1;
        }
        combo->setCurrentIndex(index);
        // Restores the earlier state, so a block set by the caller survives.
        combo->blockSignals(wasBlocked);
    }
}

} // namespace tovrin::desktop
