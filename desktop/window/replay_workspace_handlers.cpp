#include "desktop/window/replay_workspace.h"

// The replay spectrum of the selected channel at the cursor. Until it is
// computed, the panel stays as it is.

namespace tovrin::desktop {

void ReplayWorkspace::updateReplaySpectrum() {}

} // namespace tovrin::desktop
