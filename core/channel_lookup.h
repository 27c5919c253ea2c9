#pragma once

// The one lookup of a channel by id in an ordered list of descriptors. A list
// holds each id once; should it not, the first channel with the id is found.

#include "core/channel_descriptor.h"

#include <string_view>
#include <vector>

namespace tovrin {

const ChannelDescriptor* findChannelById(const std::vector<ChannelDescriptor>& channels, std::string_view id);
ChannelDescriptor* findChannelById(std::vector<ChannelDescriptor>& channels, std::string_view id);

} // namespace tovrin
