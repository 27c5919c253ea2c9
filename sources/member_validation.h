#pragma once

#include "core/data_source.h"

#include <string>
#include <vector>

namespace tovrin {

// Checks that the sources can act together as independent members of one
// group: present, each with channels, no channel id repeated anywhere and no
// device id, clock domain or sample group shared between two members. The
// first violation is thrown as invalid_argument. Returns the members' channel
// lists joined in member order.
std::vector<ChannelDescriptor> validateMembers(const std::vector<const DataSource*>& members);

// Whether a member goes when the given devices are disconnected: false when
// none of its channels belongs to them (or it has no channels), true when all
// do; any other mix is refused, since a member is one instrument.
bool sourceMatchesDeviceIds(const std::vector<ChannelDescriptor>& memberChannels,
                            const std::vector<std::string>& deviceIds);

} // namespace tovrin
