#pragma once

#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "core/math_channel_definition.h"

#include <string>
#include <string_view>
#include <vector>

namespace tovrin {

// What a channel reference of a formula means.
struct ReferenceResolution {
    std::string channelId; // meaningful when found
    bool found = false;    // names exactly one available channel
    bool pending = false;  // not found now, but may name a derived channel not built yet
};

// How a text is compared with the definitions not built yet.
enum class PendingMatch {
    exact, // the definition's id only
    loose, // also its name, exactly or without case
};

// Joins "device · channel" with a bare middle dot and trims white space, so
// that every spacing around the dot compares equal.
std::string normalizeChannelReference(std::string_view text);

// The channel's device name without the parts that only name its serial port.
std::string shortDeviceName(const ChannelDescriptor& channel);

// Whether `text` names a definition that is not built yet (any definition
// when `built` is absent). False without a definition list.
bool refersToPendingDefinition(const std::vector<MathChannelDefinition>* definitions, const std::vector<bool>* built,
                               std::string_view text, PendingMatch mode);

// Decides which available channel a reference of `definition`'s formula means.
// `definitions` and `built` (one mark per definition, in list order) are
// optional; without them no result is pending by name. Throws
// std::invalid_argument when the reference matches several channels.
ReferenceResolution resolveChannelReference(std::string_view reference, bool bracketed,
                                            const MathChannelDefinition& definition,
                                            const ChannelTable& channels,
                                            const std::vector<MathChannelDefinition>* definitions = nullptr,
                                            const std::vector<bool>* built = nullptr);

} // namespace tovrin
