#include "desktop/controller/controller.h"

namespace tovrin::desktop {

void Controller::updateIdleSleepPrevention() {
    // Simulated devices never keep the computer awake, and tasks hold a lock
    // of their own.
    powerMonitor_->setPreventIdleSleep(realDevices_ && snapshot_.running && !systemSleeping_ && !taskRunning());
}

} // namespace tovrin::desktop
