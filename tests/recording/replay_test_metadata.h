#pragma once

// A small stand-in for the application's recording-metadata parser, for the
// replay tests: channels written as compact JSON with only the fields replay
// reads, and parsed back with the parser's refusals (not an object, an
// unsupported schema version, a repeated id, no or too many channels).

#include "core/channel_descriptor.h"

#include <string>
#include <vector>

namespace replaytest {

std::string metadataFor(const std::vector<tovrin::ChannelDescriptor>& channels);
std::vector<tovrin::ChannelDescriptor> parseMetadata(const std::string& text);

} // namespace replaytest
