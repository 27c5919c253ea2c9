#pragma once

// The table model behind the channel tables: the configuration table and the
// channel status table, live or replayed. One row per channel, twelve
// columns: what the channel is (name, device, measurement type, input range,
// excitation, quantity, unit, sample rate) and how it is doing (current value
// and status). On the replay page column 0 offers a check box per channel the
// CSV export can write.

#include "core/channel_descriptor.h"
#include "desktop/panels/channel_model_readings.h"

#include <QAbstractTableModel>

#include <set>
#include <string>
#include <vector>

namespace tovrin::desktop {

class ChannelModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column : int {
        NameColumn = 0,
        DeviceColumn = 1,
        MeasurementTypeColumn = 2,
        InputRangeColumn = 3,
        ExcitationColumn = 4,
        QuantityColumn = 5,
        UnitColumn = 6,
        SampleRateColumn = 7,
        LowPassColumn = 8, // no data: the configuration table's editor
        ValueColumn = 9,
        StatusColumn = 10,
        SettingsColumn = 11, // no data: the configuration table's editor
        ColumnCount = 12,
    };

    // Every cell: the row's channel id. The status column: a bool, whether the
    // channel acquires normally (live, running, samples, no notice, failure,
    // alarm or over-range).
    static constexpr int ChannelIdRole = Qt::UserRole;
    static constexpr int AcquiringNormallyRole = Qt::UserRole + 1;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Ticks (Qt::Checked) or clears (Qt::Unchecked) the export check box of a
    // checkable cell; true without a signal when nothing changes.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Replaces the rows in one model reset. replayRows: column 0 offers export
    // check boxes; configurationTable: the unit column shows the quantity's
    // default unit. Export sets and values stay.
    void resetChannels(std::vector<ChannelDescriptor> channels, bool replayRows, bool configurationTable);

    // The channels the CSV export can write; clears the selection.
    void setExportableChannels(std::set<std::string> ids);
    const std::set<std::string>& exportableChannels() const { return exportable_; }
    // The channels ticked for export, in id order.
    const std::set<std::string>& exportSelection() const { return selected_; }
    // Unchecked with nothing ticked, Checked with every exportable channel
    // ticked, else PartiallyChecked.
    Qt::CheckState exportCheckState() const;
    // Ticks every exportable channel or none; only on replay rows.
    void setAllExportSelected(bool all);
    bool hasReplayRows() const { return replayRows_; }

    // New readings for the value and status columns: the live snapshot
    // (replayValues false) or the replay cursor's readings (true).
    void updateValues(const AcquisitionSnapshot& snapshot, bool replayValues);
    void updateValues(ChannelReadings readings, bool replayValues);
    // The readings shown, for handing to another model.
    const ChannelReadings& readings() const { return readings_; }

    // Null for a row outside the table.
    const ChannelDescriptor* channelAt(int row) const;
    // The first row of the channel, -1 when there is none.
    int rowOfChannel(const std::string& id) const;

signals:
    void exportSelectionChanged();

private:
    void matchReadingsToRows();
    bool isExportable(int row) const;
    void signalExportChecksChanged();
    QVariant statusCell(const ChannelDescriptor& channel, const ChannelReading* reading) const;
    bool acquiresNormally(const ChannelReading* reading) const;
    // Font or foreground of the value and status columns: bold over-range red.
    static QVariant valueCellStyle(const ChannelReading* reading, int role);

    std::vector<ChannelDescriptor> channels_;
    std::set<std::string> exportable_;
    std::set<std::string> selected_;
    ChannelReadings readings_;
    std::vector<const ChannelReading*> rowReadings_; // per row, into readings_; null: no status
    bool replayValues_ = false;
    bool replayRows_ = false;
    bool configurationTable_ = false;
};

} // namespace tovrin::desktop
