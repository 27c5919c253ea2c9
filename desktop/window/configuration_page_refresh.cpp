// The configuration page's share of the window's channel-list change and
// refresh, and the rebuild of everything on the page that depends on the
// channel list and the selected channel.
#include "desktop/window/configuration_page.h"

#include "desktop/controller/controller.h"
#include "desktop/panels/acquisition_task_panel_updates.h"
#include "desktop/panels/calibration_access.h"
#include "desktop/panels/channel_editor_rules.h"
#include "desktop/panels/channel_model.h"
#include "desktop/panels/channel_row_editors.h"
#include "desktop/panels/channel_row_selection.h"
#include "desktop/panels/nameplate_editor.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

#include <utility>

namespace tovrin::desktop {

namespace {

constexpr int kRateColumn = ChannelModel::SampleRateColumn;
constexpr int kLowPassColumn = ChannelModel::LowPassColumn;
constexpr int kQuantityColumn = ChannelModel::QuantityColumn;
constexpr int kCalibrationColumn = ChannelModel::SettingsColumn;

// The rate is compared through sameSampleRate, gain and six-wire by plain equality; a difference
// in one of the three is enough to keep a configuration pending.
bool sameInputConfiguration(const InputConfiguration& held, const ChannelDescriptor& channel) {
    return sameSampleRate(held.rate, channel.rate) && held.gain == channel.gain && held.sixWire == channel.sixWire;
}

} // namespace

// Without a hook the page counts as the configuration page, so selectChannelGuarded still guards
// and rebuildChannelTable still writes the properties.
int ConfigurationPage::currentPage() const {
    return hooks_.currentPage ? hooks_.currentPage() : kConfigurationPage;
}

CalibrationAccess& ConfigurationPage::calibration() const {
    return *calibration_;
}

// Compares each incoming channel with the row the model still shows, so the loop has to run before
// resetChannels replaces the old quantities. A null list leaves both the model and the drafts as
// they are.
void ConfigurationPage::syncChannelModel(const WindowTick& tick) {
    if (tick.listedChannels == nullptr) {
        return;
    }
    // A channel's drafts were made for its quantity's unit: another quantity
    // makes them meaningless.
    for (const ChannelDescriptor& channel : *tick.listedChannels) {
        const ChannelDescriptor* shown = configModel_->channelAt(configModel_->rowOfChannel(channel.id));
        // A channel the model does not show yet has no old quantity to compare with, so its drafts
        // stay.
        if (shown != nullptr && !quantityChangeKeepsDrafts(shown->physicalQuantity, channel.physicalQuantity)) {
            nameplateEditor_->drafts().dropChannel(channel.id);
        }
    }
    configModel_->resetChannels(*tick.listedChannels, false, true);
}

// Works from allChannels, not from the listed ones: a held input configuration goes only when no
// channel of its group is left. With groups A and B held and only channels of B present, A is
// erased and B stays.
void ConfigurationPage::pruneDrafts(const WindowTick& tick) {
    if (tick.allChannels == nullptr) {
        return;
    }
    std::set<std::string> groups;
    for (const ChannelDescriptor& channel : *tick.allChannels) {
        groups.insert(channel.groupId);
    }
    std::erase_if(pendingInputConfigurations_, [&](const auto& entry) { return !groups.contains(entry.first); });
    nameplateEditor_->drafts().keepChannels(*tick.allChannels);
}

// A held configuration that equals what the channel already has would change nothing, so it stops
// counting as pending.
void ConfigurationPage::prunePendingInputOf(const ChannelDescriptor& selected) {
    const auto held = pendingInputConfigurations_.find(selected.groupId);
    if (held != pendingInputConfigurations_.end() && sameInputConfiguration(held->second, selected)) {
        pendingInputConfigurations_.erase(held);
    }
}

void ConfigurationPage::sizeEditorColumns(const ChannelRowEditors::ColumnWidths& widths) {
    QHeaderView* header = configTable_->horizontalHeader();
    sizeColumns([&] {
        // A column the user has dragged keeps that width; the rate and low-pass columns otherwise
        // follow the editors in both directions.
        if (!userSizedColumns_.contains(kRateColumn)) {
            header->resizeSection(kRateColumn, widths.rate);
        }
        if (!userSizedColumns_.contains(kLowPassColumn)) {
            header->resizeSection(kLowPassColumn, widths.lowPass);
        }
        // The quantity and calibration columns keep their minimum widths
        // and only grow, so that an editor's text is not cut.
        for (const auto& [column, needed] : {std::pair{kQuantityColumn, widths.quantity},
                                             std::pair{kCalibrationColumn, widths.calibration}}) {
            // With a section of 134, a needed width of 150 widens it to 150, while 120 leaves it
            // at 134.
            if (!userSizedColumns_.contains(column) && needed > header->sectionSize(column)) {
                header->resizeSection(column, needed);
            }
        }
    });
}

// Brings the page in line with the selected channel: held input and nameplate form first, then the
// row editors and column widths, then the table rows and texts. The window's refresh comes last,
// so it sees the finished state. With no channel selected nothing is touched.
void ConfigurationPage::rebuildChannelTable() {
    const ChannelDescriptor* selected = controller_.selectedChannel();
    if (selected == nullptr) {
        return;
    }
    // A copy, so that the hooks and updates below can work on the controller's channels without
    // the values used here changing midway.
    const ChannelDescriptor channel = *selected;
    if (hooks_.showSelectedChannel) {
        hooks_.showSelectedChannel(channel.id);
    }
    // The program's own writes into the form stay quiet for the whole
    // rebuild, the window's refresh included.
    const NameplateEditor::EditorSignalBlock quiet = nameplateEditor_->blockEditorSignals();
    prunePendingInputOf(channel);
    nameplateEditor_->fill(channel);

    sizeEditorColumns(rowEditors_->update());

    showChannelRow(configTable_, configModel_, channel.id);
    if (hooks_.showStatusRow) {
        hooks_.showStatusRow(channel.id);
    }
    if (hooks_.syncDeviceTreeSelection) {
        hooks_.syncDeviceTreeSelection();
    }
    // On the replay page the properties text is left alone.
    if (currentPage() != kReplayPage && hooks_.writeChannelProperties) {
        hooks_.writeChannelProperties();
    }
    if (hooks_.refresh) {
        hooks_.refresh();
    }
}

// Sets the enabled states and hint texts from the tick alone, without rebuilding rows or refilling
// the form, through setters that act on a change.
void ConfigurationPage::refreshEditors(const WindowTick& tick) {
    // Static, so that the conditional below can hand on a reference whether or not a channel is
    // selected.
    static const std::string noChannel;
    const ChannelDescriptor* selected = tick.selected;
    const bool groupPending = selected != nullptr && pendingInputConfigurations_.contains(selected->groupId);

    const NameplateControls nameplate = nameplateEditor_->refreshState(selected, tick.idle, tick.calibrationBusy);
    nameplateDraftPending_ = nameplate.draftPending;
    // Both buttons act on the selected channel's group, so a configuration held for another group
    // does not enable them.
    setEnabledIfChanged(applySettings_, groupPending && tick.idle);
    setEnabledIfChanged(discardSettings_, groupPending && tick.idle);

    setTextIfChanged(configurationHint_, configurationHintText(tick.idle, tick.calibrationBusy));
    rowEditors_->applyEnableRules(tick.idle, selected != nullptr ? selected->id : noChannel, tick.calibrationBusy);
    // The two pending flags differ when the held settings belong elsewhere: groupPending is then
    // false and hasPendingSettings() true.
    setTextIfChanged(settingsAppliedLabel_,
                     settingsStateText(groupPending, hasPendingSettings(), tick.running, selected));
}

// Covers every group and channel, not just the selected one; of the nameplate drafts only the
// bridge ones count.
bool ConfigurationPage::hasPendingSettings() const {
    return !pendingInputConfigurations_.empty() || nameplateEditor_->drafts().hasBridgeDrafts();
}

const std::map<std::string, InputConfiguration>& ConfigurationPage::pendingInputConfigurations() const {
    return pendingInputConfigurations_;
}

} // namespace tovrin::desktop
