// The replay spectrum of the selected channel at the replay position,
// computed by a background job that the 80 ms timer polls.
#include "desktop/window/replay_workspace.h"

#include "desktop/controller/controller.h"
#include "desktop/displays/curve_palette.h"
#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/window/replay_fft_job.h"

namespace tovrin::desktop {

// Gathers on the interface thread the state the spectrum depends on and hands it over as one view.
// A hidden panel returns before the hand-over, so no update is made for it.
void ReplayWorkspace::updateReplaySpectrum() {
    ReplaySpectrumView view;
    view.panelVisible = replaySpectrumPanel_->isVisible();
    if (!view.panelVisible) {
        return;
    }
    std::size_t position = 0;
    view.channel = listedChannel(selectedReplayChannel_, &position);
    // A selected channel that is no longer listed leaves the pointer null and the colour at its
    // default; the view is handed over all the same.
    if (view.channel != nullptr) {
        const CurveColorMap& colours = replayPlotDeck_->curveColors();
        const auto colour = colours.find(selectedReplayChannel_);
        view.colour = colour != colours.end() ? colour->second : defaultCurveColor(position);
    }
    // A change in any of the four parts gives a different key. onReplayChanged raises the
    // generation, so the same channel and position in a newly opened recording do not match the
    // old key.
    view.key = {replayGeneration_, selectedReplayChannel_, replayPosition_, replaySpectrumResolution_};
    view.timelineEmpty = timeline().empty();
    view.timeOrigin = controller_.replayTimeOrigin();
    spectrumJobs_->update(view);
}

bool ReplayWorkspace::replaySpectrumJobRunning() const {
    return spectrumJobs_->jobRunning();
}

} // namespace tovrin::desktop
