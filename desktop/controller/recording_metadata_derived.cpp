// Channels a recording holds besides measured inputs: the instrument's
// voltage companion of a bridge input, with the electrical table it was
// computed by, and calculated channels of this program.
#include "core/calibration.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/recording_metadata_reading.h"
#include "desktop/controller/recording_metadata_schema.h"

#include <QJsonArray>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace tovrin::desktop::metadata_reading {
namespace {

// The voltage companion of an instrument's bridge input.
constexpr std::string_view kInstrumentDevicePrefix = "vmt620/";
// Appended to the device id, not to the prefix: a device "vmt620/7" has its companion at
// "vmt620/7/ch1/voltage".
constexpr std::string_view kCompanionIdSuffix = "/ch1/voltage";
constexpr std::string_view kFirmwareElectricalSensorId = "firmware-electrical";
constexpr std::string_view kMicrovoltUnit = "µV";
// Compared with the scale's factor by exact equality, so a companion whose factor differs even
// slightly is not recognised.
constexpr double kMicrovoltsPerMillivolt = 0.001;
// Calculated channels of this program.
constexpr std::string_view kMathChannelPrefix = "math/";

// The instrument's electrical tables.
constexpr std::uint32_t kElectricalProfile = 1;
// Profile and gain are demanded, not merely recorded: a table with any other value is refused.
constexpr std::uint16_t kElectricalGain = 32;
// At and below this rate the instrument converts by chop.
constexpr double kMaxChopRateMsps = 50000.0;
constexpr std::size_t kMinElectricalPoints = 2;
constexpr std::size_t kMaxElectricalPoints = 11;
// A bound on the magnitude, so it holds for both signs: -250000 and 250000 both pass.
constexpr double kMaxElectricalMicrovolts = 250000.0;

// substr cuts at the end of a shorter text instead of throwing, so "vmt" against "vmt620/" simply
// compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Compares members that earlier steps filled in: id, device id, sensor and scale must all have
// been read. For the revision only the method name and the slash are checked here;
// electricalConditionsOf ties the rest to the table's sequence number when there is a table.
bool isFirmwareElectricalChannel(const ChannelDescriptor& channel) {
    const ChannelScale& scale = channel.scale;
    const std::string firmwareElectricalPrefix = kFirmwareElectricalMethod.toString().toStdString() + '/';
    return channel.id == channel.deviceId + std::string(kCompanionIdSuffix) &&
           startsWith(channel.deviceId, kInstrumentDevicePrefix) &&
           channel.sensor.id == kFirmwareElectricalSensorId && channel.sensor.unit == kMicrovoltUnit &&
           startsWith(scale.revision, firmwareElectricalPrefix) && scale.valid && scale.points.empty() &&
           scale.offset == 0.0 && scale.factor == kMicrovoltsPerMillivolt;
}

// A decimal text of a sequence number from 1 to 2^32 - 1.
std::optional<std::uint32_t> sequenceOf(const QJsonValue& value) {
    if (!value.isString()) {
        return std::nullopt;
    }
    const std::string text = value.toString().toStdString();
    const char* const end = text.data() + text.size();
    // Parsed in 64 bits, so "4294967296" converts and then fails the range check below. A text too
    // large even for 64 bits is caught by the error code.
    std::uint64_t sequence = 0;
    const auto [stop, error] = std::from_chars(text.data(), end, sequence);
    // An empty text or a sign gives an error, and "12x" stops before the end, so the whole text
    // must be digits. Leading zeros are accepted: "007" reads as 7.
    if (error != std::errc() || stop != end || sequence == 0 ||
        sequence > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(sequence);
}

// Checks the table's conditions as one block and refuses them with one text. The scale is needed
// because its revision must be the one derived from this table's sequence number, which keeps a
// table from being attached to a scale of another sequence.
DeviceElectricalTable electricalConditionsOf(const QJsonObject& table, const ChannelScale& scale) {
    const std::optional<std::uint32_t> sequence = sequenceOf(table.value(QStringLiteral("sequence")));
    const QJsonValue chop = table.value(QStringLiteral("chop"));
    const std::optional<double> rate = wholeNumber(table.value(QStringLiteral("rateMsps")));
    // The order matters: sequence and rate are tested before they are dereferenced further down
    // the chain. A missing profile or gain is an empty optional and equals no number, so it fails
    // too. Chop has to agree with the rate: 50000 demands true, 50001 demands false.
    const bool usable =
        sequence && wholeNumber(table.value(QStringLiteral("profile"))) == kElectricalProfile &&
        wholeNumber(table.value(QStringLiteral("gain"))) == kElectricalGain && chop.isBool() && rate &&
        *rate >= 1.0 && *rate <= std::numeric_limits<std::uint32_t>::max() &&
        chop.toBool() == (*rate <= kMaxChopRateMsps) &&
        table.value(QStringLiteral("referenceCondition")) ==
            QJsonValue(kElectricalReferenceCondition.toString()) &&
        scale.revision == firmwareElectricalRevision(*sequence).toStdString();
    // refuse never returns, so the optionals below are known to hold values.
    if (!usable) {
        refuse("Invalid device electrical conditions");
    }
    DeviceElectricalTable conditions;
    conditions.sequence = *sequence;
    conditions.profile = kElectricalProfile;
    // The rate is whole and lies from 1 to 2^32 - 1 by now, so the cast loses nothing.
    conditions.rateMsps = static_cast<std::uint32_t>(*rate);
    conditions.gain = kElectricalGain;
    conditions.chop = chop.toBool();
    return conditions;
}

bool usableElectricalPoint(const CalibrationPoint& point) {
    const auto& [raw, microvolts] = point;
    return std::isfinite(raw) && raw >= kMinRawCode && raw <= kMaxRawCode && std::isfinite(microvolts) &&
           std::fabs(microvolts) <= kMaxElectricalMicrovolts;
}

// A "points" member that is absent or no array reaches the parser as an empty array. The returned
// points rise strictly in both coordinates.
CalibrationPoints electricalPointsOf(const QJsonObject& table) {
    CalibrationPoints points =
        parseCalibrationPoints(table.value(QStringLiteral("points")).toArray(), kRawAbscissa);
    if (points.size() < kMinElectricalPoints || points.size() > kMaxElectricalPoints) {
        refuse("Invalid device electrical point count");
    }
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The first point has no predecessor, and testing i == 0 first keeps i - 1 from wrapping
        // around. Equal neighbours are refused as well: (100, 5) followed by (200, 5) fails
        // because the microvolts do not rise.
        const bool increasing =
            i == 0 || (points[i].first > points[i - 1].first && points[i].second > points[i - 1].second);
        if (!usableElectricalPoint(points[i]) || !increasing) {
            refuse("Invalid device electrical snapshot points");
        }
    }
    return points;
}

// JSON null counts as neither, so a flag written as null is refused.
bool isBoolOrAbsent(const QJsonValue& value) {
    return value.isUndefined() || value.isBool();
}

} // namespace

// Has to run after the sensor and the scale are read, since both decide what the flags may say. It
// also settles firmwareElectrical, which readDeviceElectrical depends on.
void readDerivedChannel(ChannelReading& reading) {
    const QJsonObject& object = reading.object;
    ChannelDescriptor& channel = reading.channel;
    const QJsonValue calculated = object.value(QStringLiteral("calculated"));
    const QJsonValue deviceCalculated = object.value(QStringLiteral("deviceCalculated"));
    const QJsonValue byChop = object.value(QStringLiteral("deviceElectricalByChop"));
    channel.simulated = object.value(QStringLiteral("simulated")).toBool(false);
    // toBool gives false for a value of another type, so "calculated": 1 passes as false here. The
    // type itself is checked further down, before the channel is accepted.
    channel.calculated = calculated.toBool(false);
    channel.deviceCalculated = deviceCalculated.toBool(false);
    channel.deviceElectricalByChop = byChop.toBool(false);

    const QJsonValue voltageInput =
        reading.object.value(QStringLiteral("scale")).toObject().value(QStringLiteral("voltageInput"));
    if (!isBoolOrAbsent(voltageInput)) {
        refuse("Invalid calibration input metadata");
    }
    ChannelScale& scale = channel.scale;
    scale.voltageInput = voltageInput.toBool(false);

    // A scale on the input voltage needs schema version 3 or later, a channel that is neither
    // calculated nor simulated, and either calibration points or a valid electrical scale. Such a
    // channel is never tested as a firmware companion, so firmwareElectrical stays false for it.
    if (scale.voltageInput) {
        // Only an instrument's bridge input has a voltage companion to scale.
        const bool electricalScale =
            scale.valid && (scale.revision == kScaleNameplateElectrical ||
                            QString::fromStdString(scale.revision) == kTedsTemplateScaleRevision);
        if (reading.version < kVoltageInputScaleMetadataVersion || channel.calculated || channel.simulated ||
            !(!scale.points.empty() || electricalScale)) {
            refuse("Invalid voltage loading calibration snapshot");
        }
    } else if (channel.calculated && channel.deviceCalculated) {
        reading.firmwareElectrical = isFirmwareElectricalChannel(channel);
    }

    // Three shapes pass: the firmware companion; a "math/" channel whose scale is valid and leaves
    // values as they are (factor 1, offset 0, no points); and a channel with none of the three
    // flags set. The by-chop flag is therefore accepted on a companion only.
    const bool calculatedChannelAllowed =
        isBoolOrAbsent(calculated) && isBoolOrAbsent(deviceCalculated) && isBoolOrAbsent(byChop) &&
        (reading.firmwareElectrical ||
         (!channel.deviceCalculated && !channel.deviceElectricalByChop &&
          (!channel.calculated || (startsWith(channel.id, kMathChannelPrefix) && scale.valid &&
                                   scale.factor == 1.0 && scale.offset == 0.0 && scale.points.empty()))));
    if (!calculatedChannelAllowed) {
        refuse("Invalid calculated channel metadata");
    }
}

void readDeviceElectrical(ChannelReading& reading) {
    const QJsonValue value = reading.object.value(QStringLiteral("deviceElectrical"));
    // Null is what the writer puts on a channel without a table, and a companion may lack one too.
    if (value.isUndefined() || value.isNull()) {
        return;
    }
    if (!reading.firmwareElectrical || !value.isObject()) {
        refuse("Invalid device electrical snapshot");
    }
    const QJsonObject table = value.toObject();
    // Conditions and points are gathered in a local table, so the descriptor receives it only
    // after both have passed.
    DeviceElectricalTable read = electricalConditionsOf(table, reading.channel.scale);
    read.points = electricalPointsOf(table);
    reading.channel.deviceElectrical = std::move(read);
}

} // namespace tovrin::desktop::metadata_reading
