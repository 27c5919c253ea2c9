// The replay queries that answer from the index alone, and what every query
// needs of the index.
#include "recording/replay_archive.h"

namespace tovrin::desktop {

const ReplayChannelIndex* ReplayArchive::usableChannel(const std::string& id) const {
    const ReplayChannelIndex* channel = index_.find(id);
    return channel != nullptr && channel->firstSampleIndex ? channel : nullptr;
}

std::optional<ReplayChannelSummary> ReplayArchive::channelSummary(const std::string& id) const {
    const std::lock_guard indexLock(indexMutex_);
    const ReplayChannelIndex* channel = usableChannel(id);
    if (channel == nullptr) {
        return std::nullopt;
    }
    return ReplayChannelSummary{channel->first, channel->last, channel->minimum, channel->maximum,
                                channel->overRange};
}

} // namespace tovrin::desktop
