#pragma once

// What the channel tables read of an acquisition snapshot: the run's state
// and each channel's newest value, sample count, flags and notice, indexed by
// channel id. The display series stay behind: a refresh copies only these few
// fields, however many points the plots carry.

#include "core/sample_flags.h"
#include "engine/acquisition_snapshot.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace tovrin::desktop {

struct ChannelReading {
    std::uint64_t samples = 0;
    double lastValue = 0.0;
    std::uint32_t flags = 0; // SampleFlags of the newest block
    std::string notice;      // empty when there is none

    bool hasSamples() const { return samples > 0; }
    bool hasNotice() const { return !notice.empty(); }
    // A channel with a notice never counts as over range: its value is not a
    // measurement.
    bool overRange() const { return !hasNotice() && (flags & SampleFlags::overRange) != 0; }
    // The device flagged the measurement conditions (the samples' validity).
    bool conditionAlarm() const { return (flags & SampleFlags::deviceInvalid) != 0; }
};

struct ChannelReadings {
    bool running = false;
    std::string failureText;
    // The first status of each channel id in the snapshot.
    std::unordered_map<std::string, ChannelReading> byId;

    // The reading of a channel; null when the snapshot had no status for it.
    const ChannelReading* find(const std::string& id) const;
};

ChannelReadings readingsOf(const AcquisitionSnapshot& snapshot);

} // namespace tovrin::desktop
