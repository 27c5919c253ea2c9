// When the task tick comes next: every 40 ms while a task records, settles or
// zeroes; a waiting task sleeps until its round, its timed start, the next
// second of its countdown or its end time, and at most a second, so that a
// step of the computer's clock and the shown wall time are seen within one.

#include "desktop/controller/controller.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace tovrin::desktop {

namespace {

constexpr qint64 kBusyTickMs = 40;
constexpr qint64 kLongestWaitMs = 1000;

qint64 millisecondsUntil(SteadyClock::TimePoint moment, SteadyClock::TimePoint now) {
    // Rounded up, so that the tick never comes before the moment.
    return static_cast<qint64>(std::chrono::ceil<std::chrono::milliseconds>(moment - now).count());
}

} // namespace

qint64 Controller::taskWakeMs(const AcquisitionTaskSettings& settings, const QDateTime& now) const {
    if (settings.phase != TaskPhase::WaitingForStart) {
        return kBusyTickMs;
    }
    const AcquisitionTaskDefinition& definition = settings.definition;
    qint64 wait = kLongestWaitMs;
    if (definition.endsAt.isValid()) {
        wait = std::min(wait, now.msecsTo(definition.endsAt.toUTC()));
    }
    switch (definition.mode) {
    case AcquisitionTaskMode::countdown: {
        // The shown whole seconds change when the remaining time passes one.
        const qint64 remaining =
            std::llround(definition.delaySeconds * 1000.0) - settings.sinceStart.elapsedMs(taskSteadyNow());
        return std::min(wait, remaining > 0 ? (remaining - 1) % 1000 + 1 : 0);
    }
    case AcquisitionTaskMode::periodic:
    case AcquisitionTaskMode::timed:
        return std::min(wait, settings.nextRound ? millisecondsUntil(*settings.nextRound, taskSteadyNow())
                                                 : now.msecsTo(settings.nextStart));
    default:
        return kBusyTickMs;
    }
}

void Controller::scheduleTaskTick() {
    if (taskSettings_.empty()) {
        taskTimer_.stop();
        return;
    }
    const QDateTime now = taskUtcNow();
    qint64 wait = kLongestWaitMs;
    for (const auto& [id, settings] : taskSettings_) {
        wait = std::min(wait, taskWakeMs(settings, now));
    }
    taskTimer_.start(static_cast<int>(std::max<qint64>(wait, 1)));
}

} // namespace tovrin::desktop
