#pragma once

#include "core/steady_clock.h"
#include "recording/recording_writer.h"

namespace tovrin {

// The recording writer's clock: the engine's own, so that tests that drive
// the engine's clock by hand drive the writer's time limits too.
inline RecordingWriter::Clock writerClock(const SteadyClockPtr& clock) {
    return [clock] { return clock->now(); };
}

} // namespace tovrin
