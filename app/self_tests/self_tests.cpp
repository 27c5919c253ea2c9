/*
 * Turns the launch options into steps armed on one shared run, which then ends by whichever step
 * finishes first.
 */
#include "app/self_tests/self_tests.h"

#include "app/self_tests/self_test_run.h"
#include "app/self_tests/self_test_steps.h"
#include "desktop/window/main_window.h"

namespace tovrin::desktop {

SelfTestRun* armSelfTests(MainWindow& window, const LaunchRequest& request) {
    if (!request.configScreenshot && !request.startupScreenshot && !request.recordHardware && !request.screenshot &&
        !request.recordDemo) {
        // No run exists in this case, so the caller must expect null.
        return nullptr;
    }
    // A child of the window: its steps end with the window.
    auto* run = new SelfTestRun(window);
    // Separate tests, not alternatives: several modes can be armed together, and each arming may
    // already act on the window or start the preview before the event loop runs.
    if (request.configScreenshot) {
        armConfigScreenshot(*run, *request.configScreenshot, request.calibration);
    }
    if (request.startupScreenshot) {
        armStartupScreenshot(*run, *request.startupScreenshot);
    }
    if (request.recordHardware) {
        armRecordHardware(*run, *request.recordHardware);
    }
    if (request.screenshot) {
        armScreenshot(*run, *request.screenshot);
    }
    if (request.recordDemo) {
        armRecordDemo(*run, *request.recordDemo);
    }
    return run;
}

} // namespace tovrin::desktop
