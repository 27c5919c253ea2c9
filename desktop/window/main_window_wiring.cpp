// The controller's signals, each connected once, in the order the window
// relies on, with the window as context: every object lives in the interface
// thread, so each handler runs inside the emission.
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

void MainWindow::connectController() {
    Controller* controller = &*controller_;
    connect(controller, &Controller::tedsApplied, this, &MainWindow::onTedsApplied);
    connect(controller, &Controller::channelsChanged, this, &MainWindow::syncChannels);
    connect(controller, &Controller::selectionChanged, this, &MainWindow::onSelectionChanged);
    connect(controller, &Controller::updated, this, &MainWindow::refresh);
    connect(controller, &Controller::replayChanged, this, &MainWindow::onReplayChanged);
    connect(controller, &Controller::replayProgressChanged, this, &MainWindow::updateReplayProgress);
    connect(controller, &Controller::message, this, &MainWindow::showStatusMessage);
}

// TEDS replaced the channel's sensor data: an unsaved nameplate edit of it is
// out of date.
void MainWindow::onTedsApplied(const QString& channelId) {
    discardNameplateDrafts(channelId.toStdString());
    rebuildChannelConfigTable();
}

void MainWindow::onSelectionChanged() {
    rebuildChannelConfigTable();
    if (state_.page == kCalibrationPage) {
        selectCalibrationMethodTab();
    }
}

} // namespace tovrin::desktop
