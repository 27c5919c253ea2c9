#include "app/self_tests.h"

#include "app/exit_codes.h"

#include <cstdio>

namespace tovrin::desktop {

namespace {

// The modes are not part of this version: a launch that asks for one ends
// with a clear message rather than a silent success.
int selfTestUnavailable(const char* option) {
    std::fprintf(stderr, "The self-test --%s is not available in this version\n", option);
    return kExitUsage;
}

} // namespace

std::optional<int> armSelfTests(MainWindow& /*window*/, const QCommandLineParser& /*parser*/,
                                const LaunchRequest& request) {
    if (request.configScreenshot) {
        return selfTestUnavailable("config-screenshot");
    }
    if (request.startupScreenshot) {
        return selfTestUnavailable("startup-screenshot");
    }
    if (request.recordHardware) {
        return selfTestUnavailable("record-hardware");
    }
    if (request.screenshot) {
        return selfTestUnavailable("screenshot");
    }
    if (request.recordDemo) {
        return selfTestUnavailable("record-demo");
    }
    return std::nullopt;
}

int verifySensorSettings(MainWindow& /*window*/, const LaunchRequest& /*request*/) {
    return selfTestUnavailable("verify-sensor-settings");
}

} // namespace tovrin::desktop
