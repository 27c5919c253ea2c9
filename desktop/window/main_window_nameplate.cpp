// The sensor nameplate editors and the pending input settings: the
// configuration page's.
#include "desktop/window/main_window.h"

#include "desktop/window/configuration_page.h"

namespace tovrin::desktop {

// Passes the nameplate and pending-settings handlers straight on to the configuration page, which
// does the work. None of them tests parts_.configurationPage for null, so the page must exist
// before a signal or caller can reach them.
void MainWindow::nameplateEdited() {
    parts_.configurationPage->nameplateEdited();
}

void MainWindow::sensitivityUnitChanged(int index) {
    parts_.configurationPage->sensitivityUnitChanged(index);
}

void MainWindow::saveNameplate() {
    parts_.configurationPage->saveNameplate();
}

void MainWindow::discardNameplate() {
    parts_.configurationPage->discardNameplate();
}

void MainWindow::applyPendingSettings() {
    parts_.configurationPage->applyPendingSettings();
}

void MainWindow::discardPendingSettings() {
    parts_.configurationPage->discardPendingSettings();
}

} // namespace tovrin::desktop
