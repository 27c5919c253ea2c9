/*
 * Checks multipoint settings against the channel they are meant for. Parsing reads the JSON fields
 * with fallbacks and then applies the same check as direct callers get, so both accept the same
 * settings.
 */
#include "desktop/controller/multipoint_settings.h"

#include "core/sample_rate.h"
#include "core/units.h"

#include <QJsonValue>

#include <cmath>

namespace tovrin::desktop {

namespace {

constexpr double kMinReferenceFrequencyHz = 1.0;

bool unitSuits(const ChannelDescriptor& channel, std::uint8_t unitCode) {
    switch (channel.input) {
    case InputKind::bridge:
        // A real bridge channel is limited to units deviceUnitInfo knows; a simulated one may use
        // whatever unitInfo knows.
        return channel.simulated ? unitInfo(unitCode).has_value() : deviceUnitInfo(unitCode).has_value();
    case InputKind::iepe:
    case InputKind::voltage: return unitInfo(unitCode).has_value();
    case InputKind::engineering: return false;
    }
    return false;
}

bool referenceFrequencySuits(const ChannelDescriptor& channel, double frequencyHz) {
    if (channel.input != InputKind::iepe) {
        // Other inputs have no reference frequency and must carry exactly 0.
        return frequencyHz == 0.0;
    }
    // Half the sample rate is itself excluded: at 1000 Hz, 499 passes and 500 does not.
    return std::isfinite(frequencyHz) && frequencyHz >= kMinReferenceFrequencyHz &&
           frequencyHz < sampleRateHz(channel.rate) / 2.0;
}

} // namespace

bool validMultipointSettings(const ChannelDescriptor& channel, const MultipointSettings& settings) {
    return unitSuits(channel, settings.unitCode) && std::isfinite(settings.range) &&
           settings.range >= kMinMultipointRange && settings.range <= kMaxMultipointRange &&
           referenceFrequencySuits(channel, settings.referenceFrequencyHz);
}

ParsedMultipointSettings parseMultipointSettings(const QJsonObject& object, const ChannelDescriptor& channel) {
    ParsedMultipointSettings parsed;
    // A missing, non-numeric or fractional code becomes -1. The range check precedes the cast,
    // where 256 would turn into 0.
    const int unitCode = object.value(QStringLiteral("unitCode")).toInt(-1);
    if (unitCode < 0 || unitCode > 255) {
        return parsed;
    }
    parsed.settings.unitCode = static_cast<std::uint8_t>(unitCode);
    parsed.settings.range = object.value(QStringLiteral("range")).toDouble(0.0);
    // A missing frequency becomes 0, which suits every input but IEPE.
    parsed.settings.referenceFrequencyHz = object.value(QStringLiteral("referenceFrequencyHz")).toDouble(0.0);
    // The settings stay filled in even when the check fails, so callers must look at valid first.
    parsed.valid = validMultipointSettings(channel, parsed.settings);
    return parsed;
}

double roundToThousandths(double value) {
    // 1.2346 becomes 1234.6, then 1235, then 1.235; halves round away from zero.
    return std::round(value * 1000.0) / 1000.0;
}

} // namespace tovrin::desktop
