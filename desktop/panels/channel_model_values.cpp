// The value and status columns: live readings of the running acquisition or
// readings at the replay cursor.
#include "desktop/panels/channel_model.h"
#include "desktop/panels/channel_model_cells.h"

#include "core/runtime_text.h"
#include "core/translation.h"
#include "desktop/displays/display_colours.h"
#include "desktop/displays/over_range.h"

#include <QBrush>
#include <QColor>
#include <QFont>

namespace tovrin::desktop {

namespace channel_cells {

// The notice is tested before the samples, so a value that is not a measurement never appears as a
// number. Valid values are rounded to three decimals: 1.23456 gives "1.235".
QString valueText(const ChannelDescriptor& channel, const ChannelReading* reading) {
    if (reading == nullptr) {
        return QStringLiteral("—");
    }
    if (reading->hasNotice()) {
        return channel.deviceCalculated ? tr("电气电压无效") : tr("无效运算");
    }
    if (reading->hasSamples()) {
        return QString::number(reading->lastValue, 'f', 3);
    }
    return QStringLiteral("—");
}

// The first matching state wins, so the order of the tests is the order of importance. A channel
// with both a condition alarm and an over-range flag shows the alarm here, while its value is
// still styled as over range.
QString liveStatusText(const ChannelDescriptor& channel, const ChannelReading* reading,
                       const ChannelReadings& readings) {
    if (reading != nullptr && reading->hasNotice()) {
        return translateRuntimeText(QString::fromStdString(reading->notice));
    }
    if (!readings.failureText.empty()) {
        return tr("采集异常");
    }
    if (reading == nullptr || !reading->hasSamples()) {
        return channel.simulated ? tr("模拟就绪") : tr("真实设备已连接");
    }
    if (reading->conditionAlarm()) {
        return readings.running ? tr("采集中 · 测量条件报警") : tr("已停止 · 测量条件报警");
    }
    if (reading->overRange()) {
        return tr(overRangeWarning);
    }
    if (readings.running) {
        return channel.simulated ? tr("模拟采集中") : tr("真实设备采集中");
    }
    return tr("已停止 · 最后值");
}

QString replayStatusText(const ChannelReading* reading) {
    if (reading != nullptr && reading->overRange()) {
        return tr("回放 · ") + tr(overRangeWarning);
    }
    if (reading != nullptr && reading->hasSamples()) {
        return tr("回放 · 光标读数");
    }
    return tr("回放 · 无光标读数");
}

} // namespace channel_cells

void ChannelModel::updateValues(const AcquisitionSnapshot& snapshot, bool replayValues) {
    updateValues(readingsOf(snapshot), replayValues);
}

void ChannelModel::updateValues(ChannelReadings readings, bool replayValues) {
    // The readings must be stored before the rows are matched, because the row pointers refer to
    // entries of readings_ itself and not of the argument.
    readings_ = std::move(readings);
    replayValues_ = replayValues;
    matchReadingsToRows();
    if (!channels_.empty()) {
        const int last = static_cast<int>(channels_.size()) - 1;
        emit dataChanged(index(0, ValueColumn), index(last, StatusColumn),
                         {Qt::DisplayRole, Qt::ForegroundRole, Qt::FontRole});
    }
}

// Caches one pointer per row, null for a channel without a status. The pointers go into
// readings_.byId and follow the order of channels_, so a change of either calls for a new match.
void ChannelModel::matchReadingsToRows() {
    rowReadings_.resize(channels_.size());
    for (std::size_t row = 0; row < channels_.size(); ++row) {
        rowReadings_[row] = readings_.find(channels_[row].id);
    }
}

// True only for a live, running acquisition without a failure, and for a channel that has samples
// and neither a notice nor an alarm. Replay readings never qualify.
bool ChannelModel::acquiresNormally(const ChannelReading* reading) const {
    return !replayValues_ && readings_.running && readings_.failureText.empty() && reading != nullptr &&
           reading->hasSamples() && !reading->hasNotice() && !reading->overRange() && !reading->conditionAlarm();
}

QVariant ChannelModel::statusCell(const ChannelDescriptor& channel, const ChannelReading* reading) const {
    return replayValues_ ? channel_cells::replayStatusText(reading)
                         : channel_cells::liveStatusText(channel, reading, readings_);
}

// An invalid QVariant leaves the cell in its default style. Every role other than the font role
// gets the text brush, so a caller must ask only for the font and the foreground. A channel with a
// notice is not highlighted, since overRange() is then false.
QVariant ChannelModel::valueCellStyle(const ChannelReading* reading, int role) {
    if (reading == nullptr || !reading->overRange()) {
        return {};
    }
    if (role == Qt::FontRole) {
        QFont font;
        font.setWeight(QFont::Bold);
        return font;
    }
    return QBrush(displayTextColor(DisplayTextRole::OverRange, currentDisplayTheme()));
}

} // namespace tovrin::desktop
