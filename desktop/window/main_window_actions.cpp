// The acquisition buttons of the action row and the replay page's open button.
#include "desktop/window/main_window.h"

#include "desktop/displays/plot_deck.h"
#include "desktop/window/window_toolbar.h"

#include <QPushButton>
#include <QTabBar>

namespace tovrin::desktop {

void MainWindow::togglePreview() {}

void MainWindow::toggleFreeze() {}

void MainWindow::toggleRecording() {}

void MainWindow::openRecordingDialog() {}

// The controller refuses when the source cannot keep the excitation on; the
// button then shows what the source does.
void MainWindow::excitationPreheatClicked(bool checked) {
    if (!controller_->setExcitationPreheat(checked)) {
        parts_.toolbar->excitationPreheat()->setChecked(controller_->excitationPreheatEnabled());
    }
    refresh();
}

} // namespace tovrin::desktop

namespace tovrin::desktop {

// A task that starts acquiring shows its live plots, never a frozen picture.
void MainWindow::onTaskStarted() {
    state_.displayFrozen = false;
    if (parts_.livePlotDeck != nullptr) {
        parts_.livePlotDeck->resumeLive();
    }
    if (parts_.workspaceTabs != nullptr) {
        parts_.workspaceTabs->setCurrentIndex(kLiveTab);
    }
}

} // namespace tovrin::desktop
