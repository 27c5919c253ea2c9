#pragma once

#include <string>

namespace tovrin {

// Whether a recording's metadata carries a device electrical table for some
// channel: a channel object whose "deviceElectrical" is a JSON object. Only
// then can a reader derive a "/voltage" channel from its raw codes again, so
// only then may verified companion blocks be left out of the file. (Every
// channel object has the key; it is null without a table.) Text that is not
// a JSON object with a "channels" array has no table.
bool metadataHasDeviceElectrical(const std::string& metadataJson);

} // namespace tovrin
