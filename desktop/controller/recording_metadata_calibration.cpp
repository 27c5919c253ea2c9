// The sensor and scale of a recording's channel: the snapshot of how its
// values were calibrated. Every snapshot is checked by rebuilding it with the
// builders that made it, so a recording cannot bring in a scale this program
// would never have produced.
#include "core/calibration.h"
#include "core/units.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/calibration_nameplate.h"
#include "desktop/controller/recording_metadata_reader.h"
#include "desktop/controller/recording_metadata_reading.h"
#include "desktop/controller/recording_metadata_schema.h"
#include "desktop/controller/voltage_input_scale.h"

#include <QJsonArray>

#include <cmath>
#include <limits>

namespace tovrin::desktop::metadata_reading {
namespace {

// Default for a missing or non-numeric field. It fails isfinite and every ordered comparison, so a
// check phrased as what is accepted refuses it without a separate test for presence.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Revision given to scales built only to check a snapshot's points.
constexpr const char* kValidationRevision = "validate";
// Largest difference between a stored IEPE gain and the one its points give,
// relative to the latter: only rounding in the text may separate them.
constexpr double kIepeGainTolerance = 1e-12;

// A simulated channel may use any unit of the full table, a real one only those the device table
// knows.
bool isKnownUnit(std::uint32_t code, bool simulated) {
    return simulated ? unitInfo(code).has_value() : deviceUnitInfo(code).has_value();
}

// The settings must be well formed even when their "valid" flag is false; the flag is just carried
// over. A range of 0 is accepted here, and derivedOutputRange then takes no output range from it.
// Sensitivity may be negative, down to -100.
BridgeSettings bridgeSettingsOf(const QJsonValue& value, bool simulated) {
    const QJsonObject settings = value.toObject();
    const QJsonValue valid = settings.value(QStringLiteral("valid"));
    const std::optional<double> unitCode = wholeNumber(settings.value(QStringLiteral("unitCode")));
    const double sensitivity = settings.value(QStringLiteral("sensitivityMvPerV")).toDouble(kNaN);
    const double range = settings.value(QStringLiteral("range")).toDouble(kNaN);
    const bool usable =
        value.isObject() && valid.isBool() && unitCode && *unitCode >= 0.0 && *unitCode <= kNoUnitCode &&
        (*unitCode == kNoUnitCode || isKnownUnit(static_cast<std::uint32_t>(*unitCode), simulated)) &&
        std::isfinite(sensitivity) && std::fabs(sensitivity) <= 100.0 && std::isfinite(range) &&
        range >= 0.0 && range <= kMaxStoredRange;
    if (!usable) {
        refuse("Invalid bridge sensor metadata");
    }
    return BridgeSettings{static_cast<std::uint8_t>(*unitCode), sensitivity, range, valid.toBool()};
}

// Documents older than explicit output ranges: the range the nameplate gave.
std::optional<double> derivedOutputRange(const ChannelDescriptor& channel) {
    // Works from the revision and the sensor already read into the channel, so both must be filled
    // in before. A revision not named here, or a range of 0, gives no output range and is not
    // refused.
    const QString revision = QString::fromStdString(channel.scale.revision);
    const SensorInfo& sensor = channel.sensor;
    if (revision == QLatin1String(kScaleNameplateRatiometric) || revision == kTedsTemplateScaleRevision) {
        if (sensor.bridgeSettings && sensor.bridgeSettings->valid && sensor.bridgeSettings->range > 0.0) {
            return sensor.bridgeSettings->range;
        }
    } else if (revision == QLatin1String(kScaleVoltageNameplate)) {
        if (sensor.voltageNameplate && sensor.voltageNameplate->range > 0.0) {
            return sensor.voltageNameplate->range;
        }
    }
    return std::nullopt;
}

void readOutputRange(ChannelReading& reading, const QJsonObject& scale) {
    ChannelScale& channelScale = reading.channel.scale;
    const QJsonValue outputRange = scale.value(QStringLiteral("outputRange"));
    if (!outputRange.isUndefined()) {
        const double range = outputRange.toDouble(kNaN);
        // Phrased as the negation of what is accepted, so that NaN is refused. Written as "range
        // <= 0 or range > maximum" the test would let NaN through.
        if (!(range > 0.0 && range <= kMaxStoredRange)) {
            refuse("Invalid calibration output range");
        }
        channelScale.outputRange = range;
        return;
    }
    const QJsonValue points = scale.value(QStringLiteral("points"));
    // A "points" value of another type counts as having points, so no range is derived here;
    // readLoadingPoints refuses it afterwards.
    const bool withoutPoints = points.isUndefined() || (points.isArray() && points.toArray().isEmpty());
    if (channelScale.valid && withoutPoints) {
        channelScale.outputRange = derivedOutputRange(reading.channel);
    }
}

void readBaseOffset(ChannelReading& reading, const QJsonObject& scale) {
    ChannelScale& channelScale = reading.channel.scale;
    const QJsonValue baseOffset = scale.value(QStringLiteral("baseOffset"));
    double offset = 0.0;
    if (!baseOffset.isUndefined()) {
        // Uses the revision and factor that readScale has already stored. With a zero point of 0.5
        // V and a factor of 20 the offset becomes -10. In documents with neither an offset nor a
        // nameplate it stays 0.
        offset = baseOffset.toDouble(kNaN);
    } else if (channelScale.revision == kScaleVoltageNameplate && reading.channel.sensor.voltageNameplate) {
        // Older documents: the offset the nameplate's zero point gave. The
        // factor is the document's own, so the product can still overflow.
        offset = -reading.channel.sensor.voltageNameplate->zeroVolts * channelScale.factor;
    }
    // One test for both sources: NaN from a stored value that is no number, and infinity from an
    // overflowing product.
    if (!std::isfinite(offset)) {
        refuse("Invalid scale base offset");
    }
    channelScale.baseOffset = offset;
}

void readLoadingPoints(ChannelReading& reading, const QJsonObject& scale) {
    const QJsonValue value = scale.value(QStringLiteral("points"));
    if (value.isUndefined()) {
        return;
    }
    if (!value.isArray()) {
        refuse("Invalid calibration snapshot");
    }
    CalibrationPoints points = parseCalibrationPoints(value.toArray(), kRawAbscissa);
    // An empty array means the same as none, and returning here lets documents of the older schema
    // and inactive scales carry one.
    if (points.empty()) {
        return;
    }
    ChannelDescriptor& channel = reading.channel;
    if (reading.version < kLoadingCalibrationMetadataVersion) {
        refuse("Loading calibration requires metadata schema 2");
    }
    if (!channel.scale.valid) {
        refuse("Inactive loading calibration snapshot");
    }
    ChannelScale checked;
    if (channel.input == InputKind::voltage) {
        if (!isKnownUnitSymbol(channel.sensor.unit)) {
            refuse("Invalid voltage curve unit");
        }
        checked = voltageInputCalibrationScale(channel, std::move(points), kValidationRevision, std::nullopt);
    } else {
        checked = loadingCalibration(std::move(points), kValidationRevision);
    }
    // Only the points are taken from the rebuilt scale. Factor, offset and revision stay the
    // document's own, and the validation revision never reaches the channel.
    channel.scale.points = std::move(checked.points);
}

void readIepeSnapshot(ChannelReading& reading, const QJsonObject& scale) {
    const QJsonValue rmsPoints = scale.value(QStringLiteral("iepeRmsPoints"));
    const QJsonValue referenceFrequency = scale.value(QStringLiteral("referenceFrequencyHz"));
    // Only the absence of both fields means there is no snapshot. One without the other goes on
    // and is refused by the type checks below.
    if (rmsPoints.isUndefined() && referenceFrequency.isUndefined()) {
        return;
    }
    ChannelDescriptor& channel = reading.channel;
    // Needs readLoadingPoints to have run: both kinds of curve end up in scale.points, and a
    // channel that already has loading points may not have them replaced by RMS points.
    if (channel.input != InputKind::iepe || !channel.scale.valid || !channel.scale.points.empty() ||
        !rmsPoints.isArray() || !referenceFrequency.isDouble() || !isKnownUnitSymbol(channel.sensor.unit)) {
        refuse("Invalid IEPE calibration snapshot");
    }
    const ChannelScale rebuilt =
        voltageInputCalibrationScale(channel, parseCalibrationPoints(rmsPoints.toArray(), kRawAbscissa),
                                     channel.scale.revision, referenceFrequency.toDouble());
    // The tolerance scales with the rebuilt gain: for a gain of 10 the stored factor may differ by
    // 1e-11. The stored factor is then kept.
    if (std::fabs(rebuilt.factor - channel.scale.factor) > rebuilt.factor * kIepeGainTolerance) {
        refuse("Invalid IEPE calibration gain");
    }
    channel.scale.points = rebuilt.points;
    channel.scale.referenceFrequencyHz = rebuilt.referenceFrequencyHz;
}

} // namespace

// Must run before readScale, which takes ranges, zero points and units from the sensor. The
// channel's input kind and simulated flag must already be set, since they decide how the nameplate
// and the bridge's unit code are checked.
void readSensor(ChannelReading& reading) {
    const QJsonObject sensor = reading.object.value(QStringLiteral("sensor")).toObject();
    ChannelDescriptor& channel = reading.channel;
    channel.sensor.id = requiredMetadataString(sensor, u"id");
    channel.sensor.name = requiredMetadataString(sensor, u"name");
    channel.sensor.serial = presentMetadataString(sensor, u"serial");
    channel.sensor.unit = presentMetadataString(sensor, u"unit");
    const QJsonValue direction = sensor.value(QStringLiteral("direction"));
    // An absent direction leaves the descriptor's default; anything present must be exactly 0 or
    // 1.
    if (!direction.isUndefined()) {
        const std::optional<double> value = wholeNumber(direction);
        if (!value || (*value != 0.0 && *value != 1.0)) {
            refuse("Invalid sensor direction");
        }
        channel.sensor.direction = static_cast<std::uint8_t>(*value);
    }
    const QJsonValue nameplate = sensor.value(QStringLiteral("voltageNameplate"));
    if (!nameplate.isUndefined()) {
        const VoltageNameplate read =
            parseVoltageNameplate(nameplate.toObject(), nameplateSensorClass(channel));
        // Only checked: a nameplate no scale can be made of is refused.
        static_cast<void>(voltageNameplateScale(channel.input, read));
        channel.sensor.voltageNameplate = read;
    }
    const QJsonValue bridgeSettings = sensor.value(QStringLiteral("bridgeSettings"));
    // An explicit null counts as no settings; any other value that is not an object is refused by
    // bridgeSettingsOf.
    if (!bridgeSettings.isUndefined() && !bridgeSettings.isNull()) {
        channel.sensor.bridgeSettings = bridgeSettingsOf(bridgeSettings, channel.simulated);
    }
}

// The order matters. Factor, validity and revision are stored first because the readers called
// below work from them, and loading points come before the IEPE snapshot, which checks that there
// are none.
void readScale(ChannelReading& reading) {
    const QJsonObject scale = reading.object.value(QStringLiteral("scale")).toObject();
    ChannelScale& channelScale = reading.channel.scale;
    const QJsonValue factor = scale.value(QStringLiteral("factor"));
    const QJsonValue offset = scale.value(QStringLiteral("offset"));
    const QJsonValue valid = scale.value(QStringLiteral("valid"));
    if (!factor.isDouble() || !offset.isDouble() || !valid.isBool()) {
        refuse("Invalid scaling metadata");
    }
    channelScale.factor = factor.toDouble();
    channelScale.offset = offset.toDouble();
    channelScale.valid = valid.toBool();
    channelScale.revision = requiredMetadataString(scale, u"revision");
    readOutputRange(reading, scale);
    readBaseOffset(reading, scale);
    readLoadingPoints(reading, scale);
    // Has to precede the IEPE snapshot: with a NaN factor the gain comparison there would be false
    // and refuse nothing.
    if (!std::isfinite(channelScale.factor) || !std::isfinite(channelScale.offset)) {
        refuse("Invalid scale values");
    }
    readIepeSnapshot(reading, scale);
}

} // namespace tovrin::desktop::metadata_reading
