/*
 * Builds the JSON objects whose equality decides whether a stored curve still applies, so a change
 * to a member's name, value or presence here stops stored bindings from matching. The bridge
 * binding is the base of the voltage-loading one, which overwrites in it what the instrument's
 * record states for itself. The voltage-input binding is built separately.
 */
#include "desktop/controller/calibration_bindings.h"

#include "core/units.h"
#include "desktop/controller/calibration_fragments.h"

#include <QStringList>

namespace tovrin::desktop {
namespace {

// Above this rate the instrument's filter profile does not shape the raw
// codes, so a curve taken there does not depend on it.
constexpr double kFilterProfileMaxHz = 50.0;

// A rate with a zero numerator or denominator is refused before it is converted to hertz. The
// limit itself is included: 50/1 applies, 100/1 does not.
bool filterProfileApplies(const SampleRate& rate) {
    return rate.numerator != 0 && rate.denominator != 0 && sampleRateHz(rate) <= kFilterProfileMaxHz;
}

// Writes all four members even without settings, so the absence of settings gives fixed values
// instead of missing members. Inserting replaces what is there, which lets voltageLoadingBinding
// call this on a binding already filled from the channel.
void setBridgeSettings(QJsonObject& binding, const std::optional<BridgeSettings>& settings) {
    binding.insert(QStringLiteral("unitCode"), settings ? settings->unitCode : kUnitNewton);
    binding.insert(QStringLiteral("sensitivityMvPerV"), settings ? settings->sensitivityMvPerV : 0.0);
    binding.insert(QStringLiteral("range"), settings ? settings->range : 0.0);
    binding.insert(QStringLiteral("sensorValid"), settings && settings->valid);
}

} // namespace

QJsonObject bridgeCalibrationBinding(const ChannelDescriptor& channel, const QString& rawCodeBasis) {
    QJsonObject binding{
        {QStringLiteral("channel"), QString::fromStdString(channel.id)},
        {QStringLiteral("sensorSerial"), QString::fromStdString(channel.sensor.serial)},
        {QStringLiteral("direction"), channel.sensor.direction},
        {QStringLiteral("gain"), channel.gain},
        {QStringLiteral("sixWire"), channel.sixWire},
        {QStringLiteral("rate"), exactRateJson(channel.rate)},
    };
    setBridgeSettings(binding, channel.sensor.bridgeSettings);
    // A full bridge is marked by the member's absence; writing it for one too would make its
    // binding differ from stored ones that lack it.
    if (channel.bridgeType != BridgeType::full) {
        binding.insert(QStringLiteral("bridgeType"), static_cast<qint64>(channel.bridgeType));
    }
    if (!rawCodeBasis.isEmpty()) {
        // Only the first slash splits the text: "a/b/c" gives the basis "a" and, at 50 Hz or
        // slower, the profile "b/c". Without a slash the whole text is the basis.
        const qsizetype slash = rawCodeBasis.indexOf(QLatin1Char('/'));
        binding.insert(QStringLiteral("rawCodeBasis"), rawCodeBasis.left(slash < 0 ? rawCodeBasis.size() : slash));
        if (slash >= 0 && filterProfileApplies(channel.rate)) {
            binding.insert(QStringLiteral("filterProfile"), rawCodeBasis.mid(slash + 1));
        }
    }
    return binding;
}

QJsonObject voltageCalibrationBinding(const ChannelDescriptor& channel) {
    return QJsonObject{
        {QStringLiteral("deviceId"), QString::fromStdString(channel.deviceId)},
        {QStringLiteral("channelId"), QString::fromStdString(channel.id)},
        {QStringLiteral("sensorSerial"), QString::fromStdString(channel.sensor.serial)},
        {QStringLiteral("rate"), exactRateJson(channel.rate)},
        {QStringLiteral("gain"), channel.gain},
        {QStringLiteral("voltageLimit"), channel.voltageLimit.value_or(0.0)},
        {QStringLiteral("inputCalibrationRevision"), QString::fromStdString(channel.inputCalibrationRevision)},
    };
}

QJsonObject voltageLoadingBinding(const ChannelDescriptor& channel, const vmt620::PortableCalibration& record) {
    // The empty basis keeps "rawCodeBasis" and "filterProfile" out. After the replacements below,
    // only "channel" and a possible "bridgeType" still come from the channel.
    QJsonObject binding = bridgeCalibrationBinding(channel, QString());
    binding.remove(QStringLiteral("rate"));
    binding.insert(QStringLiteral("sensorSerial"), QString::fromStdString(record.sensorIdentity));
    setBridgeSettings(binding, record.bridgeSettings);
    binding.insert(QStringLiteral("direction"), record.sensorDirection);
    binding.insert(QStringLiteral("gain"), record.gain);
    binding.insert(QStringLiteral("sixWire"), record.sixWire);
    binding.insert(QStringLiteral("electricalRevision"), firmwareElectricalRevision(record.tableSequence));
    return binding;
}

void copyNameplateBindingFields(QJsonObject& target, const QJsonObject& source) {
    for (const QStringView key : {u"unitCode", u"range", u"sensitivityMvPerV", u"sensorValid"}) {
        // Inserting an undefined value removes the member.
        target.insert(key.toString(), source.value(key));
    }
}

} // namespace tovrin::desktop
