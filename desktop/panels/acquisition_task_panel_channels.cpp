// The record-channel table of the current task and the three per-channel
// maps it edits (recorded, auto-zero, zeroing time), and the channel options
// of every condition's channel combo box. Map keys are never removed: a
// channel that leaves the list gets its choices back when it returns.

#include "desktop/panels/acquisition_task_panel.h"

#include "core/channel_texts.h"
#include "core/runtime_text.h"
#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel_options.h"
#include "desktop/panels/acquisition_task_panel_widgets.h"
#include "desktop/panels/combo_options_model.h"
#include "desktop/panels/item_check_state.h"
#include "desktop/panels/task_channel_header.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QTableWidget>

namespace tovrin::desktop {

namespace {

// The name cell also carries the check mark and, under Qt::UserRole, the channel id. The handlers
// below find a row's channel through that cell, not through its row number.
constexpr int kNameColumn = 0;
constexpr int kDeviceColumn = 1;
constexpr int kAutoZeroColumn = 2;
constexpr int kAutoZeroSecondsColumn = 3;

QTableWidgetItem* textItem(const QString& text, Qt::ItemFlags flags) {
    auto* item = new QTableWidgetItem(text);
    item->setToolTip(text);
    item->setFlags(flags);
    return item;
}

// addWidget makes the holder the parent of content, and setCellWidget gives the holder to the
// table, so removing the cell disposes of the box or spin box as well.
QWidget* cellHolder(QTableWidget& table, QWidget* content, int leftMargin) {
    auto* holder = new QWidget(&table);
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(leftMargin, 0, 0, 0);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(content);
    return holder;
}

// A cell holds either a widget or an item, and a rebuild may turn one into the other, so both are
// removed. Otherwise a dash could remain beneath a new check box. takeItem gives null for an empty
// cell, which delete accepts.
void clearCell(QTableWidget& table, int row, int column) {
    table.removeCellWidget(row, column);
    delete table.takeItem(row, column);
}

} // namespace

// Calculated channels are left out, so the combo boxes filled from this list do not offer them as
// a condition's source. The id stored beside the text identifies a choice, so a renamed channel
// stays selected.
QList<ComboOption> AcquisitionTaskPanel::channelOptions() const {
    QList<ComboOption> options;
    for (const ChannelDescriptor& channel : controller_->visibleChannels()) {
        if (!channel.calculated) {
            options.append({deviceLabelWithoutPort(channel) + QStringLiteral(" · ") + translateCoreLabel(channel.name),
                            QString::fromStdString(channel.id)});
        }
    }
    return options;
}

void AcquisitionTaskPanel::rebuildChannelTable() {
    QTableWidget& table = *ui_->channels;
    QComboBox* triggerChannel = ui_->triggerChannel;
    {
        // Without the blockers, filling the rows would call storeChannelCheck for each changed
        // name cell, and resetting the combo box would run updateConditionEditor midway. Only the
        // widgets' own signals stop; the table's model still updates its view.
        const QSignalBlocker tableBlocker(&table);
        const QSignalBlocker comboBlocker(triggerChannel);
        // Read before setOptions replaces the list, after which the same index may mean another
        // channel.
        const QVariant chosen = triggerChannel->currentData(Qt::UserRole);

        const std::vector<ChannelDescriptor>& channels = controller_->visibleChannels();
        table.setRowCount(static_cast<int>(channels.size()));
        for (int row = 0; row < table.rowCount(); ++row) {
            const ChannelDescriptor& channel = channels[static_cast<std::size_t>(row)];
            // try_emplace inserts true only for a channel not seen before and otherwise returns
            // the stored choice, so an unticked channel stays unticked through a rebuild.
            const bool included = includedChannels_.try_emplace(channel.id, true).first->second;
            QTableWidgetItem* name = textItem(translateCoreLabel(channel.name),
                                              Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
            name->setData(Qt::UserRole, QString::fromStdString(channel.id));
            name->setCheckState(included ? Qt::Checked : Qt::Unchecked);
            table.setItem(row, kNameColumn, name);
            const QString device = deviceLabelWithoutPort(channel);
            table.setItem(row, kDeviceColumn, textItem(device, Qt::ItemIsEnabled));

            // Rows are reused: row 2 may have shown auto-zero widgets for one channel and now
            // stand for a calculated one that gets dashes.
            clearCell(table, row, kAutoZeroColumn);
            clearCell(table, row, kAutoZeroSecondsColumn);
            if (channel.calculated || !channel.scale.valid) {
                for (const int column : {kAutoZeroColumn, kAutoZeroSecondsColumn}) {
                    auto* dash = new QTableWidgetItem(QStringLiteral("—"));
                    dash->setFlags(Qt::NoItemFlags);
                    dash->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
                    table.setItem(row, column, dash);
                }
            } else {
                addAutoZeroCells(row, channel.id);
            }
        }

        ui_->triggerChannelOptions->setOptions(channelOptions());
        // findData gives -1 when the chosen channel has gone. The first option then takes its
        // place, or no selection when the list is empty.
        int index = triggerChannel->findData(chosen, Qt::UserRole);
        if (index < 0) {
            index = triggerChannel->count() > 0 ? 0 : -1;
        }
        triggerChannel->setCurrentIndex(index);
    }

    // Taken after setOptions, so the extra trigger rows and the end rows offer the same channels
    // as the first trigger.
    const QList<ComboOption>& options = ui_->triggerChannelOptions->options();
    QList<QComboBox*> rowCombos;
    for (const ConditionRow& row : extraTriggerRows_) {
        rowCombos.append(row.channel);
    }
    refreshRowChannelOptions(rowCombos, options);
    rowCombos.clear();
    for (const ConditionRow& row : endRows_) {
        rowCombos.append(row.channel);
    }
    refreshRowChannelOptions(rowCombos, options);
    // The new revision marks the other tasks' cached problems as out of date. The editor update is
    // called directly because the combo box's signal was blocked above. The select-all box is not
    // touched here, so a caller has to run updateSelectAllState afterwards.
    ++channelsRevision_;
    updateConditionEditor();
}

void AcquisitionTaskPanel::addAutoZeroCells(int row, const std::string& channelId) {
    QTableWidget& table = *ui_->channels;
    const QString explanation = autoZeroExplanation();
    // A channel seen for the first time starts with auto-zero off and the default time; later
    // calls find what the user chose.
    const bool enabled = autoZeroEnabled_.try_emplace(channelId, false).first->second;
    const double seconds = autoZeroSecondsByChannel_.try_emplace(channelId, kDefaultAutoZeroSeconds).first->second;

    auto* box = new QCheckBox;
    box->setObjectName(QStringLiteral("acquisitionTaskChannelAutoTare_%1").arg(row));
    box->setProperty("tableCheck", true);
    box->setFixedSize(16, 16);
    box->setChecked(enabled);
    box->setToolTip(explanation);
    table.setCellWidget(row, kAutoZeroColumn, cellHolder(table, box, 4));

    auto* time = new QDoubleSpinBox;
    time->setObjectName(QStringLiteral("acquisitionTaskChannelAutoTareSeconds_%1").arg(row));
    time->setStyleSheet(QStringLiteral("QDoubleSpinBox{margin:0;}"));
    time->setDecimals(1);
    time->setRange(0.2, 30.0);
    time->setSingleStep(0.1);
    time->setValue(seconds);
    time->setEnabled(enabled);
    time->setToolTip(explanation);
    time->setFixedSize(124, 36);
    table.setCellWidget(row, kAutoZeroSecondsColumn, cellHolder(table, time, 3));

    // Connected after the initial setChecked and setValue, so building the cells writes nothing to
    // the maps. The lambdas capture the channel id and not the row, because after a rebuild the
    // same row may belong to another channel.
    connect(box, &QCheckBox::toggled, this, [this, channelId, time](bool on) {
        autoZeroEnabled_[channelId] = on;
        time->setEnabled(on);
    });
    connect(time, &QDoubleSpinBox::valueChanged, this,
            [this, channelId](double value) { autoZeroSecondsByChannel_[channelId] = value; });
}

void AcquisitionTaskPanel::updateSelectAllState() {
    const QTableWidget& table = *ui_->channels;
    int checked = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (itemCheckState(table.item(row, kNameColumn)) == Qt::Checked) {
            ++checked;
        }
    }
    QCheckBox* box = static_cast<TaskChannelHeader*>(table.horizontalHeader())->selectAllBox();
    const QSignalBlocker blocker(box);
    box->setEnabled(table.rowCount() > 0);
    // Of three rows, none ticked gives unchecked, two partially checked, three checked. Zero is
    // tested first so that an empty table, where 0 also equals the row count, shows an unchecked
    // box.
    box->setCheckState(checked == 0                    ? Qt::Unchecked
                       : checked == table.rowCount() ? Qt::Checked
                                                     : Qt::PartiallyChecked);
}

void AcquisitionTaskPanel::selectAllChannels(bool included) {
    QTableWidget& table = *ui_->channels;
    {
        // With signals on, each row would pass through storeChannelCheck and bring its own recount
        // and control refresh. The map is therefore written directly in the loop, and both updates
        // run once at the end.
        const QSignalBlocker blocker(&table);
        for (int row = 0; row < table.rowCount(); ++row) {
            QTableWidgetItem* item = table.item(row, kNameColumn);
            item->setCheckState(included ? Qt::Checked : Qt::Unchecked);
            includedChannels_[item->data(Qt::UserRole).toString().toStdString()] = included;
        }
    }
    updateSelectAllState();
    refreshTaskControls();
}

void AcquisitionTaskPanel::storeChannelCheck(QTableWidgetItem* item) {
    // itemChanged reports changes in any column, but only name cells carry an id; another cell
    // would store its state under an empty key.
    if (item == nullptr || item->column() != kNameColumn) {
        return;
    }
    includedChannels_[item->data(Qt::UserRole).toString().toStdString()] = itemCheckState(item) == Qt::Checked;
    updateSelectAllState();
    refreshTaskControls();
}

} // namespace tovrin::desktop
