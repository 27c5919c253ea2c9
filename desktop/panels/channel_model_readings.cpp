/*
 * Condenses an acquisition snapshot into a table of readings keyed by channel id. readingsOf()
 * builds it in one pass over the channels, and find() then looks up single channels, giving a
 * pointer into that table which lives only as long as the entry.
 */
#include "desktop/panels/channel_model_readings.h"

namespace tovrin::desktop {

const ChannelReading* ChannelReadings::find(const std::string& id) const {
    const auto found = byId.find(id);
    return found == byId.end() ? nullptr : &found->second;
}

ChannelReadings readingsOf(const AcquisitionSnapshot& snapshot) {
    ChannelReadings readings;
    readings.running = snapshot.running;
    readings.failureText = snapshot.failureText;
    readings.byId.reserve(snapshot.channels.size());
    for (const ChannelLiveStatus& status : snapshot.channels) {
        // try_emplace keeps the first status of an id that appears twice.
        readings.byId.try_emplace(status.id, ChannelReading{status.samples, status.lastValue, status.flags,
                                                            status.notice});
    }
    return readings;
}

} // namespace tovrin::desktop
