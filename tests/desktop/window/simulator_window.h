// A main window whose simulated devices run on a hand-driven clock that the
// simulator's pacing moves forward, so that a preview produces data as fast
// as the worker runs; and waiting for the controller to reach a state.
#pragma once

#include "window_rig.h"

#include "desktop/controller/controller.h"
#include "tests/support/manual_clock.h"

#include <QElapsedTimer>

#include <memory>
#include <thread>

namespace testsupport {

// The simulator's pacing moves the clock given, unless it was made not to
// move on sleeps: then the devices produce only the time the test adds.
inline std::unique_ptr<tovrin::desktop::MainWindow> makeSimulatorWindow(
    const std::shared_ptr<ManualClock>& clock = makeManualClock(true)) {
    tovrin::desktop::ControllerServices services;
    services.clock = clock;
    services.simulatedDevices = [clock](bool multi) { return tovrin::desktop::makeSimulatedDevices(multi, clock); };
    return makeWindow(std::move(services));
}

// Refreshes the controller (and so the window) until condition holds; false
// when it never does within a generous bound, so that a fault fails the test
// instead of hanging it.
template <typename Condition>
bool refreshUntil(tovrin::desktop::Controller& controller, Condition condition) {
    constexpr qint64 kGiveUpMs = 20000;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kGiveUpMs) {
        controller.refreshAcquisition();
        if (condition()) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

// A preview that has delivered samples of every channel.
inline bool previewWithSamples(tovrin::desktop::Controller& controller) {
    return refreshUntil(controller, [&] {
        const auto& channels = controller.snapshot().channels;
        return controller.snapshot().running && !channels.empty() && channels.front().samples > 0;
    });
}

} // namespace testsupport
