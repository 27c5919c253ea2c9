/*
 * Finds a channel by id with a linear search, returning a pointer into the caller's vector, or
 * null; changes that reallocate the vector invalidate it.
 */
#include "core/channel_lookup.h"

#include <algorithm>

namespace tovrin {

namespace {

// Channels is deduced as const or non-const, so one body serves both overloads.
template <typename Channels>
auto* firstWithId(Channels& channels, std::string_view id) {
    const auto found =
        std::find_if(channels.begin(), channels.end(), [&](const ChannelDescriptor& channel) { return channel.id == id; });
    return found == channels.end() ? nullptr : &*found;
}

} // namespace

const ChannelDescriptor* findChannelById(const std::vector<ChannelDescriptor>& channels, std::string_view id) {
    return firstWithId(channels, id);
}

ChannelDescriptor* findChannelById(std::vector<ChannelDescriptor>& channels, std::string_view id) {
    return firstWithId(channels, id);
}

} // namespace tovrin
