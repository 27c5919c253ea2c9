// What the live plot deck's changes hand on to the other parts and to the
// engine.
#include "desktop/window/main_window.h"

#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/window/live_page.h"
#include "desktop/window/status_dock.h"

namespace tovrin::desktop {

// The cards take the curves' colours; so do the status table's channel dots,
// except on the replay page, where they show the recording's colours.
void MainWindow::propagateLiveCurveColours() {
    if (parts_.livePlotDeck == nullptr) {
        return;
    }
    const CurveColorMap& colours = parts_.livePlotDeck->curveColors();
    if (parts_.liveNumericDeck != nullptr) {
        parts_.liveNumericDeck->setCurveColors(colours);
    }
    if (parts_.statusDock != nullptr && state_.page != kReplayPage) {
        parts_.statusDock->showCurveColours(colours);
    }
}

void MainWindow::pushDisplayedChannels() {
    if (parts_.livePage != nullptr) {
        parts_.livePage->pushDisplayedChannels();
    }
}

} // namespace tovrin::desktop
