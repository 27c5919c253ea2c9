#include "desktop/window/replay_workspace.h"

// The slots below are where an opened recording meets the page's controls.
// Until a recording can be shown, they leave the page as it is.

namespace tovrin::desktop {

void ReplayWorkspace::editReplayDisplay(int /*frame*/) {}

void ReplayWorkspace::setReplayTare(bool /*tare*/) {}

void ReplayWorkspace::selectReplayChannel(const std::string& /*channelId*/) {}

void ReplayWorkspace::updateReplaySpectrum() {}

void ReplayWorkspace::refreshReplayValues(bool /*forceCards*/) {}

void ReplayWorkspace::toggleReplayPlayback() {}

void ReplayWorkspace::pauseReplay() {}

void ReplayWorkspace::seekReplay(double /*seconds*/, Waveform* /*source*/) {}

void ReplayWorkspace::updateReplayPlots() {}

void ReplayWorkspace::clearReplayCursor() {}

void ReplayWorkspace::replayPlaybackTick() {}

void ReplayWorkspace::exportReplayCsv() {}

} // namespace tovrin::desktop
