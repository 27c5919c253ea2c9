#include "sources/vmt620/timing_notes.h"

#include <optional>

namespace tovrin::vmt620 {

namespace {

void noteRate(RateNote& note, std::optional<double> settledRateHz, const char* event, double configuredRateHz,
              const std::string& deviceId, std::vector<SourceNote>& notes) {
    if (!note.due(settledRateHz)) {
        return;
    }
    notes.push_back({event,
                     deviceId,
                     {{"configuredRateHz", configuredRateHz},
                      {"measuredRateHz", *settledRateHz},
                      {"departurePpm", (*settledRateHz / configuredRateHz - 1.0) * 1e6}}});
}

} // namespace

void TimingNotes::collect(const SampleTiming& timing, double configuredRateHz, const std::string& deviceId,
                          std::vector<SourceNote>& notes) {
    // A rate departing by more than the largest departure is not followed:
    // the times keep to the reported rate, and the note says so by its name.
    noteRate(departs_, timing.departingRateHz(), kRateDepartsEvent, configuredRateHz, deviceId, notes);
    const std::optional<double> beyondLimitHz = timing.rateBeyondLimitHz();
    noteRate(beyondLimit_, beyondLimitHz, kRateBeyondLimitNote, configuredRateHz, deviceId, notes);
    // The window shows a departure beyond the limit for as long as it lasts,
    // so its end is said too, and a later one is said anew.
    if (beyondLimitNow_ && !beyondLimitHz) {
        notes.push_back({kRateWithinLimitNote, deviceId, {{"configuredRateHz", configuredRateHz}}});
        beyondLimit_ = RateNote{};
    }
    beyondLimitNow_ = beyondLimitHz.has_value();
    const double slept = timing.sleptSeconds() - sleptSaid_;
    if (slept >= kSleptAtLeastSeconds) {
        sleptSaid_ = timing.sleptSeconds();
        notes.push_back({kHostSleptEvent, deviceId, {{"sleptSeconds", slept}}});
    }
}

} // namespace tovrin::vmt620
