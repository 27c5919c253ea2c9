// The live curves' colours on the status table's channel dots, except on the
// replay page, where they show the recording's colours.
#include "desktop/window/main_window.h"

#include "desktop/displays/plot_deck.h"
#include "desktop/window/status_dock.h"

namespace tovrin::desktop {

void MainWindow::showLiveCurveColours() {
    if (parts_.livePlotDeck == nullptr || parts_.statusDock == nullptr || state_.page == kReplayPage) {
        return;
    }
    parts_.statusDock->showCurveColours(parts_.livePlotDeck->curveColors());
}

} // namespace tovrin::desktop
