// The status dock's share of the window's refresh.
#include "desktop/window/status_dock.h"

#include "desktop/panels/channel_model.h"
#include "desktop/window/workspace_numbering.h"


namespace tovrin::desktop {

void StatusDock::refreshCurveColours(const WindowTick& tick, const std::map<std::string, QColor>& colours) {
    // The replay page's colours must not be overwritten by live ones.
    if (tick.page == kReplayPage) {
        return;
    }
    showCurveColours(colours);
}

void StatusDock::refreshValues(const WindowTick& tick) {
    // The snapshot is dereferenced below, so a tick without one has to stop here; the rows then
    // keep their last values.
    if (tick.page == kReplayPage || tick.snapshot == nullptr) {
        return;
    }
    statusModel_->updateValues(*tick.snapshot, false);
}

} // namespace tovrin::desktop
