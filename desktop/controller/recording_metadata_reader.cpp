/*
 * Turns the JSON text of a recording's metadata into channel descriptors, or throws at the first
 * rule broken. parseRecordingMetadata checks the document as a whole and hands each element to
 * readChannel, which passes one ChannelReading through the steps; it carries the JSON object, the
 * schema version and the descriptor being filled. The order of the steps is part of the contract:
 * the input kind selects which input members are read, and the derived-channel checks look back at
 * the sensor and the scale. The number helpers and refuse are shared with the steps kept in other
 * source files.
 */
#include "desktop/controller/recording_metadata_reader.h"

#include "core/physical_quantities.h"
#include "core/units.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/recording_metadata_reading.h"
#include "desktop/controller/recording_metadata_schema.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <stdexcept>
#include <unordered_set>
#include <utility>

namespace tovrin::desktop {

namespace metadata_reading {

// Declared noreturn, and callers rely on it: they dereference an optional right after the branch
// that refuses an empty one.
void refuse(const char* message) {
    throw std::runtime_error(message);
}

// The result stays a double so that callers can check its range before narrowing it. 3.0 gives 3,
// while 2.5 and the string "3" give none; 1e300 counts as whole, so a cast without a range check
// would be undefined.
std::optional<double> wholeNumber(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    return std::isfinite(number) && number == std::floor(number) ? std::optional(number) : std::nullopt;
}

std::optional<double> positiveNumber(const QJsonValue& value) {
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    return std::isfinite(number) && number > 0.0 ? std::optional(number) : std::nullopt;
}

} // namespace metadata_reading

namespace {

using metadata_reading::ChannelReading;
using metadata_reading::positiveNumber;
using metadata_reading::refuse;
using metadata_reading::wholeNumber;

// Measurement types an engineering input can have: charge, current,
// potentiometer, resistance, temperature, TTL.
bool isEngineeringMeasurementType(double code) {
    // Expects a whole number, as wholeNumber delivers it: 4.5 would pass the range test. Code 3 is
    // left out on purpose of the check and is refused.
    return code == 2.0 || (code >= 4.0 && code <= 8.0);
}

QJsonObject documentOf(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    // A text can be valid JSON and still be no document here: a top-level array parses without
    // error and is refused by the second test.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        refuse("Invalid recording metadata JSON");
    }
    return document.object();
}

// Optional, but only by absence. A null or any other value that is no object becomes an empty
// object and is left to the parser to judge.
void readPhysicalQuantity(ChannelReading& reading) {
    const QJsonValue value = reading.object.value(QStringLiteral("physicalQuantity"));
    if (value.isUndefined()) {
        return;
    }
    reading.channel.physicalQuantity = physicalQuantityFromJson(value.toObject());
    if (!reading.channel.physicalQuantity) {
        refuse("Invalid physical quantity metadata");
    }
}

// Unlike the physical quantity, the rate has to be there: an absent member is no object and is
// refused.
void readRate(ChannelReading& reading) {
    const QJsonValue rate = reading.object.value(QStringLiteral("rate"));
    if (!rate.isObject()) {
        refuse("Invalid exact sample rate metadata");
    }
    reading.channel.rate = readExactRate(rate.toObject());
}

// The lookup takes the version into account, so "voltage" in a version 3 document is refused just
// like a name that does not exist.
void readInputKind(ChannelReading& reading) {
    const std::string name = requiredMetadataString(reading.object, u"input");
    const std::optional<InputKind> kind = inputKindFromName(QString::fromStdString(name), reading.version);
    if (!kind) {
        refuse("Unknown input kind");
    }
    reading.channel.input = *kind;
}

// Limit and calibration revision are both required for a voltage input, whereas an absent
// "directVoltage" means false.
void readVoltageInput(ChannelReading& reading) {
    const QJsonObject& object = reading.object;
    ChannelDescriptor& channel = reading.channel;
    const QJsonValue directVoltage = object.value(QStringLiteral("directVoltage"));
    if (!directVoltage.isUndefined() && !directVoltage.isBool()) {
        refuse("Invalid voltage sensor type");
    }
    channel.directVoltage = directVoltage.toBool(false);
    channel.voltageLimit = positiveNumber(object.value(QStringLiteral("voltageLimit")));
    if (!channel.voltageLimit) {
        refuse("Invalid voltage input range");
    }
    channel.inputCalibrationRevision = requiredMetadataString(object, u"inputCalibrationRevision");
}

void readEngineeringInput(ChannelReading& reading) {
    const std::optional<double> code = wholeNumber(reading.object.value(QStringLiteral("measurementType")));
    if (!code || !isEngineeringMeasurementType(*code)) {
        refuse("Invalid engineering measurement type");
    }
    const auto type = static_cast<MeasurementType>(static_cast<int>(*code));
    // The document holds a single code, so that type becomes both the current one and the only
    // entry of the list.
    reading.channel.measurementType = ChannelMeasurementTypes{type, {type}};
}

// A member that must be a finite number above 0 when it is there.
std::optional<double> optionalPositive(const QJsonObject& object, QStringView key, const char* refusal) {
    // Absent and wrong are kept apart: an absent member gives none, but one that is null, zero,
    // negative or a string refuses the document.
    const QJsonValue value = object.value(key);
    if (value.isUndefined()) {
        return std::nullopt;
    }
    const std::optional<double> number = positiveNumber(value);
    if (!number) {
        refuse(refusal);
    }
    return number;
}

void readBridgeInput(ChannelReading& reading) {
    const QJsonObject& object = reading.object;
    ChannelDescriptor& channel = reading.channel;
    const QJsonValue bridgeType = object.value(QStringLiteral("bridgeType"));
    if (!bridgeType.isUndefined() && !bridgeType.isDouble()) {
        refuse("Invalid bridge type metadata");
    }
    // An absent type is read as code 0, since the writer leaves the member out for a full bridge.
    // A fraction makes wholeNumber return none and is refused below.
    const std::optional<double> type =
        bridgeType.isUndefined() ? std::optional(0.0) : wholeNumber(bridgeType);
    if (!type || *type < BridgeType::full || *type > BridgeType::quarter) {
        refuse("Invalid bridge type metadata");
    }
    channel.bridgeType = static_cast<std::uint32_t>(*type);
    channel.bridgeExcitationVolts =
        optionalPositive(object, u"bridgeExcitationVolts", "Invalid bridge excitation metadata");
    channel.bridgeLimitMvPerV =
        optionalPositive(object, u"bridgeLimitMvPerV", "Invalid bridge range metadata");
}

void readIepeInput(ChannelReading& reading) {
    const QJsonObject& object = reading.object;
    ChannelDescriptor& channel = reading.channel;
    channel.voltageLimit = optionalPositive(object, u"voltageLimit", "Invalid IEPE voltage range metadata");
    // The revision is looked at only together with a limit; without one, a revision in the
    // document is ignored. If it is present it may not be empty.
    if (channel.voltageLimit && object.contains(QStringLiteral("inputCalibrationRevision"))) {
        channel.inputCalibrationRevision = requiredMetadataString(object, u"inputCalibrationRevision");
    }
}

// Dispatches on the kind that readInputKind has stored, so that step has to come first. Members
// belonging to another kind are not looked at.
void readInputFields(ChannelReading& reading) {
    switch (reading.channel.input) {
    case InputKind::voltage:
        readVoltageInput(reading);
        break;
    case InputKind::engineering:
        readEngineeringInput(reading);
        break;
    case InputKind::bridge:
        readBridgeInput(reading);
        break;
    case InputKind::iepe:
        readIepeInput(reading);
        break;
    }
}

// Gain and both flags are required for every kind of input. The upper bound of 65535 is the
// largest value the 16-bit gain can hold, so 65536 is refused instead of wrapping to 0.
void readInputConfiguration(ChannelReading& reading) {
    const QJsonObject& object = reading.object;
    const std::optional<double> gain = wholeNumber(object.value(QStringLiteral("gain")));
    const QJsonValue sixWire = object.value(QStringLiteral("sixWire"));
    const QJsonValue simulated = object.value(QStringLiteral("simulated"));
    if (!gain || *gain < 1.0 || *gain > 65535.0 || !sixWire.isBool() || !simulated.isBool()) {
        refuse("Invalid input configuration metadata");
    }
    reading.channel.gain = static_cast<std::uint16_t>(*gain);
    reading.channel.sixWire = sixWire.toBool();
    // The sensor's unit check depends on it.
    reading.channel.simulated = simulated.toBool();
}

ChannelDescriptor readChannel(const QJsonValue& element, int version) {
    if (!element.isObject()) {
        refuse("Invalid channel metadata");
    }
    // The reading owns its JSON object and starts with a default descriptor, so nothing carries
    // over from one channel to the next.
    ChannelReading reading{element.toObject(), version, ChannelDescriptor{}};
    ChannelDescriptor& channel = reading.channel;
    channel.id = requiredMetadataString(reading.object, u"id");
    channel.name = requiredMetadataString(reading.object, u"name");
    readPhysicalQuantity(reading);
    channel.deviceId = requiredMetadataString(reading.object, u"deviceId");
    channel.deviceName = requiredMetadataString(reading.object, u"deviceName");
    channel.groupId = requiredMetadataString(reading.object, u"groupId");
    channel.clockId = requiredMetadataString(reading.object, u"clockId");
    readRate(reading);
    readInputKind(reading);
    readInputFields(reading);
    readInputConfiguration(reading);
    metadata_reading::readSensor(reading);
    metadata_reading::readScale(reading);
    // Relies on the sensor and scale read just above, and sets the firmware mark that the next
    // step requires before it accepts a table.
    metadata_reading::readDerivedChannel(reading);
    metadata_reading::readDeviceElectrical(reading);
    // The move has to be explicit: the descriptor is a member of a local, and a plain return would
    // copy it.
    return std::move(reading.channel);
}

} // namespace

std::vector<ChannelDescriptor> parseRecordingMetadata(const std::string& text) {
    const QJsonObject document = documentOf(text);
    // toInteger falls back to 0 when the member is missing, is a string or has a fraction, and 0
    // lies below the first version, so these cases need no test of their own.
    const qint64 version = document.value(QStringLiteral("schemaVersion")).toInteger(0);
    const QJsonValue channels = document.value(QStringLiteral("channels"));
    if (version < kFirstRecordingMetadataVersion || version > kLastRecordingMetadataVersion ||
        !channels.isArray()) {
        refuse("Unsupported recording metadata version");
    }
    std::vector<ChannelDescriptor> read;
    std::unordered_set<std::string> ids;
    for (const QJsonValue& element : channels.toArray()) {
        // The version has passed the range check, so narrowing it to int keeps its value.
        ChannelDescriptor channel = readChannel(element, static_cast<int>(version));
        // The set keeps its own copy of the id, so the descriptor can be moved into the list
        // afterwards. A channel is read in full before this test, so a malformed duplicate reports
        // its own error first.
        if (!ids.insert(channel.id).second) {
            refuse("Duplicate channel identity");
        }
        read.push_back(std::move(channel));
    }
    // Counted after reading: 1 to 256 channels pass, an empty array and 257 do not. A malformed
    // channel in an overlong document is therefore reported before the count.
    if (read.empty() || read.size() > static_cast<std::size_t>(kMaxRecordingChannels)) {
        refuse("Invalid channel count");
    }
    return read;
}

std::string requiredMetadataString(const QJsonObject& object, QStringView key) {
    const QJsonValue value = object.value(key);
    // An absent key yields an undefined value, which is no string, so it takes the same path as a
    // wrong type.
    if (!value.isString() || value.toString().isEmpty()) {
        refuse("Missing channel metadata field");
    }
    return value.toString().toStdString();
}

std::string presentMetadataString(const QJsonObject& object, QStringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        refuse("Missing channel metadata field");
    }
    return value.toString().toStdString();
}

bool unitSymbolMatches(std::string_view text, std::uint32_t unitCode) {
    return text == unitSymbol(unitCode);
}

// Tries each code from 0 to kUnitCount - 1 in turn; the comparison is exact, including case.
bool isKnownUnitSymbol(std::string_view text) {
    // Device codes first, then the display-only ones.
    for (std::uint32_t code = 0; code < kUnitCount; ++code) {
        if (unitSymbolMatches(text, code)) {
            return true;
        }
    }
    return false;
}

} // namespace tovrin::desktop
