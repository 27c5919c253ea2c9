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

// A device name without the " · "-separated parts that only name the serial
// port an instrument is connected through: COM ports (COM3, com7), macOS
// "/dev/cu." paths and Linux "/dev/ttyACM", "/dev/ttyUSB" and
// "/dev/serial/by-id/" paths, in any case. A name made of nothing but such
// parts stays whole.
std::string deviceNameWithoutPort(std::string_view deviceName);

// The channel's device name without its port parts; a simulated channel's
// name as it is.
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
