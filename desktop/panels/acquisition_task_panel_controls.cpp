// The panel's controls in step with the tasks: the tab buttons' texts and
// marks, refreshed after every editor change and on the controller's refresh.

#include "desktop/panels/acquisition_task_panel.h"

namespace tovrin::desktop {

void AcquisitionTaskPanel::refreshTaskControls() {
    if (entries_.empty()) {
        return;
    }
    refreshTaskTabs();
}

} // namespace tovrin::desktop
