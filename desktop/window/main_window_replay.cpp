// The open recording: its replacement and its background load's progress go
// to the replay page, which reaches the channel status table through the
// window.
#include "desktop/window/main_window.h"

#include "desktop/window/replay_window_link.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/status_dock.h"

namespace tovrin::desktop {

namespace {

class StatusDockReplayLink final : public ReplayWindowLink {
public:
    StatusDockReplayLink(const WindowState& state, StatusDock& dock) : state_(state), dock_(dock) {}

    bool replayPageShown() const override { return state_.page == kReplayPage; }
    ChannelModel& statusModel() const override { return *dock_.statusModel(); }
    QTableView& valuesTable() const override { return *dock_.valuesTable(); }

private:
    const WindowState& state_;
    StatusDock& dock_;
};

} // namespace

std::unique_ptr<ReplayWindowLink> MainWindow::makeReplayWindowLink() {
    return std::make_unique<StatusDockReplayLink>(state_, *parts_.statusDock);
}

void MainWindow::onReplayChanged() {
    if (parts_.replayWorkspace != nullptr) {
        parts_.replayWorkspace->onReplayChanged();
    }
}

void MainWindow::updateReplayProgress() {
    if (parts_.replayWorkspace != nullptr) {
        parts_.replayWorkspace->updateReplayProgress();
    }
}

} // namespace tovrin::desktop
