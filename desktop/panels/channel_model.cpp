/*
 * Serves the channel list and its latest readings to Qt views as a flat table. resetChannels()
 * replaces the rows and has the readings matched to them again; data() then reads channels_ and
 * rowReadings_ at the same row index, so the two vectors must stay equally long. Most cell texts
 * come from channel_cells, while roles, alignment and check boxes are decided here. Export ticks
 * are kept by channel id, not by row, so they do not depend on row order.
 */
#include "desktop/panels/channel_model.h"
#include "desktop/panels/channel_model_cells.h"

#include "core/translation.h"

#include <array>

namespace tovrin::desktop {

namespace {

// The order must follow the Column enum, as headerData() indexes by section. A missing title would
// leave a null pointer at the end. The strings are translated on each request, not here.
constexpr std::array<const char*, ChannelModel::ColumnCount> kTitles = {
    "通道", "设备", "测量类型", "输入量程", "激励电压", "物理量", "单位", "采样率", "低通滤波", "当前值", "状态", "设置",
};

bool isCentred(int column) {
    return column == ChannelModel::UnitColumn || column == ChannelModel::SampleRateColumn ||
           column == ChannelModel::ValueColumn;
}

} // namespace

int ChannelModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, so a valid parent reports zero rows, as Qt expects of a table.
    return parent.isValid() ? 0 : static_cast<int>(channels_.size());
}

int ChannelModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ChannelModel::data(const QModelIndex& index, int role) const {
    const int row = index.row();
    const int column = index.column();
    // This check guards both vector accesses below; a default-constructed index has no model and
    // row -1.
    if (index.model() == nullptr || row < 0 || row >= rowCount() || column < 0 || column >= ColumnCount) {
        return {};
    }
    const ChannelDescriptor& channel = channels_[static_cast<std::size_t>(row)];
    const ChannelReading* reading = rowReadings_[static_cast<std::size_t>(row)];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        if (column == ValueColumn) {
            return channel_cells::valueText(channel, reading);
        }
        if (column == StatusColumn) {
            return statusCell(channel, reading);
        }
        // Only these columns can have a tooltip that differs from the cell text; value and status
        // return the same text for both roles.
        return channel_cells::descriptionCell(channel, column, role == Qt::ToolTipRole, configurationTable_);
    case Qt::TextAlignmentRole:
        return isCentred(column) ? QVariant(static_cast<int>(Qt::AlignCenter)) : QVariant();
    case Qt::CheckStateRole:
        if (column == NameColumn && isExportable(row)) {
            return static_cast<int>(selected_.contains(channel.id) ? Qt::Checked : Qt::Unchecked);
        }
        // An invalid value makes the view draw no check box, whereas Unchecked would draw an empty
        // one.
        return {};
    case ChannelIdRole:
        return QString::fromStdString(channel.id);
    case AcquiringNormallyRole:
        return column == StatusColumn ? QVariant(acquiresNormally(reading)) : QVariant();
    case Qt::FontRole:
    case Qt::ForegroundRole:
        return column == ValueColumn || column == StatusColumn ? valueCellStyle(reading, role) : QVariant();
    default:
        return {};
    }
}

QVariant ChannelModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole) {
        return static_cast<int>(isCentred(section) ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    if (orientation == Qt::Vertical) {
        // Row numbers start at 1: section 0 shows 1.
        return section + 1;
    }
    if (section < 0 || section >= ColumnCount) {
        return {};
    }
    return tr(kTitles[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags ChannelModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    // The condition must match the one for CheckStateRole in data(), or a box would be drawn that
    // cannot be ticked, or the reverse.
    if (index.isValid() && index.column() == NameColumn && isExportable(index.row())) {
        result |= Qt::ItemIsUserCheckable;
    }
    return result;
}

void ChannelModel::resetChannels(std::vector<ChannelDescriptor> channels, bool replayRows, bool configurationTable) {
    beginResetModel();
    channels_ = std::move(channels);
    replayRows_ = replayRows;
    configurationTable_ = configurationTable;
    // Matching must happen before endResetModel(): views query the model again on that signal, and
    // data() would index rowReadings_ with the new row numbers.
    matchReadingsToRows();
    endResetModel();
}

const ChannelDescriptor* ChannelModel::channelAt(int row) const {
    if (row < 0 || row >= rowCount()) {
        return nullptr;
    }
    // The pointer leads into channels_ and is valid only until the next resetChannels().
    return &channels_[static_cast<std::size_t>(row)];
}

int ChannelModel::rowOfChannel(const std::string& id) const {
    for (std::size_t row = 0; row < channels_.size(); ++row) {
        if (channels_[row].id == id) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

} // namespace tovrin::desktop
