#pragma once

// Shows a channel as the current, selected row of a channel table without
// anything reaching the table's selection handlers: the current index is
// set at once, the selection on the next turn of the event loop (after the
// table has settled its own reaction to a model reset). A channel the
// table does not list leaves no row current and nothing selected.

#include <string>

class QTableView;

namespace tovrin::desktop {

class ChannelModel;

void showChannelRow(QTableView* table, ChannelModel* model, const std::string& channelId);

} // namespace tovrin::desktop
