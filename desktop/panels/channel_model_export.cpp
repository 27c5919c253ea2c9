// The export check boxes of replay rows: which channels the CSV export can
// write and which of them the user ticked.
#include "desktop/panels/channel_model.h"

namespace tovrin::desktop {

bool ChannelModel::isExportable(int row) const {
    const ChannelDescriptor* channel = channelAt(row);
    return replayRows_ && channel != nullptr && exportable_.contains(channel->id);
}

// The flags test has to stay first: the row is used below to index channels_ without a further
// check.
bool ChannelModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !flags(index).testFlag(Qt::ItemIsUserCheckable)) {
        return false;
    }
    bool isNumber = false;
    const int state = value.toInt(&isNumber);
    // Qt::PartiallyChecked is refused too, since a single channel is either ticked or not.
    if (!isNumber || (state != Qt::Checked && state != Qt::Unchecked)) {
        return false;
    }
    const std::string& id = channels_[static_cast<std::size_t>(index.row())].id;
    // insert and erase both tell whether the set really changed, so setting the same state again
    // succeeds without any signal.
    const bool changed = state == Qt::Checked ? selected_.insert(id).second : selected_.erase(id) > 0;
    if (changed) {
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit exportSelectionChanged();
    }
    return true;
}

void ChannelModel::setExportableChannels(std::set<std::string> ids) {
    exportable_ = std::move(ids);
    // Ticks of the former set must go: the size comparisons below rely on selected_ being a subset
    // of exportable_.
    selected_.clear();
    if (replayRows_) {
        signalExportChecksChanged();
    }
    emit exportSelectionChanged();
}

Qt::CheckState ChannelModel::exportCheckState() const {
    // Tested first because two empty sets have equal sizes and would otherwise count as fully
    // checked. With 2 of 3 channels ticked the result is partial.
    if (selected_.empty()) {
        return Qt::Unchecked;
    }
    return selected_.size() == exportable_.size() ? Qt::Checked : Qt::PartiallyChecked;
}

void ChannelModel::setAllExportSelected(bool all) {
    if (!replayRows_ || exportable_.empty()) {
        return;
    }
    // For a subset, equal size means equal content, so nothing would change and no signal is sent.
    if (selected_.size() == (all ? exportable_.size() : 0)) {
        return;
    }
    if (all) {
        selected_ = exportable_;
    } else {
        selected_.clear();
    }
    signalExportChecksChanged();
    emit exportSelectionChanged();
}

void ChannelModel::signalExportChecksChanged() {
    if (!channels_.empty()) {
        const int last = static_cast<int>(channels_.size()) - 1;
        emit dataChanged(index(0, NameColumn), index(last, NameColumn), {Qt::CheckStateRole});
    }
}

} // namespace tovrin::desktop
