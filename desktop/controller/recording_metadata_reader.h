#pragma once

// Reading a recording's metadata document back into channel descriptors. The
// document comes from a file, so every structural rule is checked and the
// first violation refuses the whole document; nothing is returned half-read.

#include "core/channel_descriptor.h"

#include <QJsonObject>
#include <QStringView>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tovrin::desktop {

// The channels of a document of schema version 1 to 5, in document order.
// Throws runtime_error with the text of the first rule broken ("Invalid
// recording metadata JSON", "Unsupported recording metadata version", "Invalid
// channel count", "Duplicate channel identity", "Unknown input kind" or one of
// the "Invalid ..." texts of a malformed channel), and passes on the errors
// of the calibration builders it checks the snapshots with. Keeps no state:
// the replay archive calls it on its loading thread.
std::vector<ChannelDescriptor> parseRecordingMetadata(const std::string& text);

// The key's value as UTF-8 text; runtime_error "Missing channel metadata
// field" unless it is a JSON string that is not empty.
std::string requiredMetadataString(const QJsonObject& object, QStringView key);

// The same for a text the writer may leave empty (a sensor's serial and
// unit): it must be there as a JSON string, empty or not.
std::string presentMetadataString(const QJsonObject& object, QStringView key);

// Whether the text is the unit symbol of the code (code 7 is "m/s²").
bool unitSymbolMatches(std::string_view text, std::uint32_t unitCode);

// Whether the text is the unit symbol of some known code (0 to 58).
bool isKnownUnitSymbol(std::string_view text);

} // namespace tovrin::desktop
