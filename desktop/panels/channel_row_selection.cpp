/*
 * Resolves the channel id to a row twice, at once and again inside the zero-delay timer, because a
 * model reset between the two can move or remove the row.
 */
#include "desktop/panels/channel_row_selection.h"

#include "desktop/panels/channel_model.h"

#include <QItemSelectionModel>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>

namespace tovrin::desktop {

namespace {

QModelIndex channelIndex(const ChannelModel& model, const std::string& channelId) {
    const int row = model.rowOfChannel(channelId);
    return row < 0 ? QModelIndex() : model.index(row, 0);
}

} // namespace

void showChannelRow(QTableView* table, ChannelModel* model, const std::string& channelId) {
    QItemSelectionModel* selection = table->selectionModel();
    if (selection == nullptr) {
        return;
    }
    {
        const QSignalBlocker blocker(selection);
        selection->setCurrentIndex(channelIndex(*model, channelId), QItemSelectionModel::NoUpdate);
    }
    // The table is the timer's context, so destroying it cancels the call. The model has no such
    // tie, hence the guarded pointer and the check that the table still shows this model.
    const QPointer<ChannelModel> shown(model);
    QTimer::singleShot(0, table, [table, shown, channelId] {
        QItemSelectionModel* later = table->selectionModel();
        if (later == nullptr || shown == nullptr || later->model() != shown) {
            return;
        }
        const QModelIndex index = channelIndex(*shown, channelId);
        {
            const QSignalBlocker blocker(later);
            if (index.isValid()) {
                later->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            } else {
                later->clearSelection();
            }
        }
        // The view repaints on the selection signals blocked above, so the repaint is requested by
        // hand.
        table->viewport()->update();
    });
}

} // namespace tovrin::desktop
