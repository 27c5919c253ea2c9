// A rename committed in the device tree's name editor. The rename changes
// the channel list, which rebuilds the tree that is still inside the
// editor's commit, so it runs from the event loop instead.
#include "desktop/window/main_window.h"

#include <QTimer>

namespace tovrin::desktop {

void MainWindow::renameChannelLater(const std::string& channelId, const QString& name) {
    // The replay page's tree lists the recording's channels, not the devices'.
    if (state_.page == kReplayPage) {
        return;
    }
    QTimer::singleShot(0, this, [this, channelId, name] { controller_->renameChannel(channelId, name); });
}

} // namespace tovrin::desktop
