#pragma once

// What the sample timing has found out that the session log and the window
// say: the samples' rate where it departs from the reported one (followed,
// or beyond the largest departure and not followed, and the end of such a
// departure), and a suspend of the host that the times were carried across.
// Each is said once, and a rate again when its settled figure moves on.

#include "core/source_note.h"
#include "sources/vmt620/rate_note.h"
#include "sources/vmt620/sample_timing.h"

#include <string>
#include <vector>

namespace tovrin::vmt620 {

// The notes' event names.
inline constexpr const char* kRateDepartsEvent = "device_sample_rate_departs";
inline constexpr const char* kHostSleptEvent = "host_slept";

class TimingNotes {
public:
    // Appends to notes what the timing shows after its newest frame and
    // has not been said yet.
    void collect(const SampleTiming& timing, double configuredRateHz, const std::string& deviceId,
                 std::vector<SourceNote>& notes);

private:
    // A suspend shorter than this is not told from the clocks' reading.
    static constexpr double kSleptAtLeastSeconds = 0.5;

    RateNote departs_;
    RateNote beyondLimit_;
    bool beyondLimitNow_ = false; // as the last frame left it
    double sleptSaid_ = 0.0;
};

} // namespace tovrin::vmt620
