// The status presentation, the channel inspector and the device tree, at
// their places in syncChannels, refresh and the device handlers: the window
// reads the controller, the page rule picks the channels, and the docks set
// what changed.
#include "desktop/window/main_window.h"

#include "core/channel_texts.h"
#include "desktop/panels/channel_model.h"
#include "desktop/window/device_scenario_model.h"
#include "desktop/window/devices_dock.h"
#include "desktop/displays/elided_line.h"
#include "desktop/window/page_channels.h"
#include "desktop/window/properties_dock.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/status_dock.h"
#include "desktop/window/status_texts.h"
#include "desktop/window/window_toolbar.h"

#include <QComboBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSignalBlocker>
#include <QTableView>

#include <algorithm>
#include <chrono>

namespace tovrin::desktop {

namespace {

// Gathers what the controller and the shown page say about channels, recording and replay, and
// hands it to the docks and the status line as ready values. currentPageChannels is the shared
// source: it picks the channel list and the selection for state_.page, so the table, tree and
// inspector agree on replay or live. refreshStatusPanel also keeps recordingSince_ from one call
// to the next. recordSnapshotShown comes after the replay page has moved to a channel and brings
// the tree, inspector, status, table and properties along.
const std::string& selectedReplayChannel(const WindowParts& parts) {
    // Static because a reference to it is returned; a plain local would be gone by the time the
    // caller reads it.
    static const std::string none;
    return parts.replayWorkspace == nullptr ? none : parts.replayWorkspace->selectedReplayChannel();
}

// The page key of the device selector's current item; empty when it names
// no port.
QString selectorKey(const WindowToolbar* toolbar) {
    const QComboBox* box = toolbar == nullptr ? nullptr : toolbar->scenarioSelect();
    if (box == nullptr) {
        return {};
    }
    // A selector without a current item yields an invalid variant, which turns into an empty
    // string and so into the empty key below.
    const QString port = box->currentData(DeviceScenarioModel::PortPathRole).toString();
    if (port.isEmpty()) {
        return {};
    }
    return deviceStatusKey(port, box->currentData(DeviceScenarioModel::UsbSerialRole).toString());
}

} // namespace

PageChannels MainWindow::currentPageChannels() const {
    return pageChannels(*controller_, state_.page, selectedReplayChannel(parts_));
}

void MainWindow::resetStatusModel() {
    if (parts_.statusDock == nullptr) {
        return;
    }
    // Works from the page alone, so a caller that must leave the recording's channels in the table
    // has to test the page first, as syncChannels does.
    const PageChannels page = currentPageChannels();
    parts_.statusDock->statusModel()->resetChannels(page.channels, page.replay, false);
}

void MainWindow::rebuildDeviceTree() {
    if (parts_.devices == nullptr) {
        return;
    }
    const PageChannels page = currentPageChannels();
    parts_.devices->rebuildDeviceTree(page.channels, page.replay, page.selectedId);
}

void MainWindow::syncDeviceTreeSelection() {
    if (parts_.devices != nullptr) {
        parts_.devices->syncDeviceTreeSelection(currentPageChannels().selectedId);
    }
}

void MainWindow::updateInspector() {
    if (parts_.properties == nullptr) {
        return;
    }
    const PageChannels page = currentPageChannels();
    const ChannelDescriptor* channel = page.selected();
    // Both stay empty for a recording's channel or when nothing is selected; the live controller
    // is asked only about live channels.
    std::optional<LowPassSettings> lowPass;
    const RateBeyondLimit* departure = nullptr;
    if (channel != nullptr && !page.replay) {
        lowPass = controller_->lowPassSetting(channel->id);
        departure = controller_->rateBeyondLimit(channel->deviceId);
    }
    parts_.properties->showInspector(inspectorTexts(channel, page.replay, lowPass, departure));
}

void MainWindow::refreshStatusPanel() {
    const Controller& controller = *controller_;
    StatusFacts facts;
    facts.sleeping = controller.systemSleeping();
    facts.reconnecting = controller.reconnecting();
    facts.connectedDevices = controller.connectedDevices();
    facts.deviceList = controller.deviceList();
    // The channel list and the snapshot are borrowed by pointer from the controller, so facts is
    // filled afresh on each call and not kept.
    facts.channels = &controller.visibleChannels();
    facts.snapshot = &controller.snapshot();
    facts.selected = controller.selectedChannel();
    facts.multiDevice = controller.multiDevice();
    facts.selectorKey = selectorKey(parts_.toolbar);
    const RecordingWriter::Status& recording = controller.snapshot().recording;
    if (recording.state == RecordingWriter::State::Recording) {
        const SteadyClock::TimePoint now = statusClock_->now();
        // The clock starts at the first refresh that sees the recording state, not at a time taken
        // from the file. First seen at 10 s, a refresh at 12.5 s reports 2.5 seconds.
        if (!recordingSince_) {
            recordingSince_ = now;
        }
        facts.recordingSeconds = std::chrono::duration<double>(now - *recordingSince_).count();
        // A file that does not exist yet counts as 0 bytes. The lower bound of 0 keeps a negative
        // size from becoming a huge unsigned number.
        facts.recordingBytes = static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(QString::fromStdString(recording.path)).size(), 0));
    } else {
        // Any other state forgets the start, so the next recording counts from zero again.
        recordingSince_.reset();
    }
    facts.replayPage = state_.page == kReplayPage;
    // The replay facts keep their defaults on other pages, even while a recording is open.
    if (facts.replayPage && parts_.replayWorkspace != nullptr) {
        facts.replayChannel = currentPageChannels().selected();
        facts.replayPlaying = parts_.replayWorkspace->playing();
        facts.replayComplete = controller.replayComplete();
    }

    if (sessionStatusLine_ != nullptr) {
        sessionStatusLine_->setText(sessionStatusText(facts), recordingFailureDetail(facts));
    }
    if (parts_.devices != nullptr) {
        parts_.devices->showDeviceStatus(deviceStatusView(facts, parts_.devices->currentDeviceStatusKey()));
    }
}

void MainWindow::resetDeviceStatusPaging() {
    if (parts_.devices != nullptr) {
        parts_.devices->resetDeviceStatusPaging();
    }
}

void MainWindow::writeChannelProperties() {
    const ChannelDescriptor* selected = controller_->selectedChannel();
    if (parts_.properties != nullptr && selected != nullptr) {
        parts_.properties->setChannelProperties(channelPropertiesText(*selected, controller_->deviceDescription()));
    }
}

void MainWindow::writeEditedChannelProperties() {
    const ChannelDescriptor* selected = controller_->selectedChannel();
    if (parts_.properties == nullptr || selected == nullptr) {
        return;
    }
    // Without a text the panel keeps what it already shows.
    if (const std::optional<QString> text = editedChannelPropertiesText(*selected)) {
        parts_.properties->setChannelProperties(*text);
    }
}

// The window's share of showing a replay channel's record snapshot, once the
// replay page has moved its plots, position and read-outs to the channel.
void MainWindow::recordSnapshotShown(const ChannelDescriptor* channel) {
    // The tree, table and properties panel belong to the recording only while its page is shown;
    // the inspector and status are refreshed on any page, and also for a null channel.
    const bool replayShown = state_.page == kReplayPage;
    if (replayShown) {
        syncDeviceTreeSelection();
    }
    updateInspector();
    refreshStatusPanel();
    if (channel == nullptr || !replayShown) {
        return;
    }
    if (parts_.statusDock != nullptr) {
        QTableView* table = parts_.statusDock->valuesTable();
        QItemSelectionModel* selection = table->selectionModel();
        // A negative row means the table does not list the channel; the old selection is then
        // cleared, so that no other channel stays marked.
        const int row = parts_.statusDock->statusModel()->rowOfChannel(channel->id);
        {
            // Blocks the selection model's signals, so that this change is not taken for a user's
            // choice of a row. The inner scope ends the block before the repaint.
            const QSignalBlocker quiet(selection);
            if (row >= 0) {
                selection->setCurrentIndex(table->model()->index(row, 0),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            } else {
                selection->clear();
            }
        }
        // The view heard nothing of the change.
        table->viewport()->update();
    }
    if (parts_.properties != nullptr) {
        parts_.properties->setChannelProperties(recordSnapshotText(*channel));
    }
}

} // namespace tovrin::desktop
