// The open recording: its replacement and its background load's progress go
// to the replay page, which reaches the channel status table through the
// window.
#include "desktop/window/main_window.h"

#include "desktop/window/replay_window_link.h"
#include "desktop/window/replay_workspace.h"
#include "desktop/window/status_dock.h"

#include <QScrollArea>
#include <QScrollBar>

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
    if (parts_.replayWorkspace == nullptr) {
        return;
    }
    parts_.replayWorkspace->onReplayChanged();
    // Another recording opens at the top of the page, its heading in view;
    // the same one opened again keeps the place the user scrolled to.
    const QString& path = controller_->replayPath();
    if (path != shownReplayPath_) {
        if (auto* page = findChild<QScrollArea*>(QStringLiteral("replayPageScrollArea")); page != nullptr) {
            page->verticalScrollBar()->setValue(0);
        }
        shownReplayPath_ = path;
    }
}

void MainWindow::updateReplayProgress() {
    if (parts_.replayWorkspace != nullptr) {
        parts_.replayWorkspace->updateReplayProgress();
    }
}

} // namespace tovrin::desktop
