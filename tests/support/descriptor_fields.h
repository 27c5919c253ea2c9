/*
 * Flattens a channel descriptor into an ordered list of strings. descriptorFields() first builds
 * the block of fields that every channel has, then appends one more line for each optional part
 * that is set, so an absent part shows up as a missing line and a shorter list. The helpers in
 * descriptor_fields_detail each turn one kind of value into text without changing it. No state is
 * kept between calls, and the order of the lines depends on the code alone, so two lists can be
 * compared index by index.
 */
#pragma once

// Every field of a channel descriptor as "name=value" lines, so that a test
// comparing two descriptors names the field that differs. Numbers are written
// with 17 significant digits: equal lines mean equal doubles.

#include "core/channel_descriptor.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace testsupport {

namespace descriptor_fields_detail {

// Seventeen significant digits are enough to tell any two different doubles apart: 0.1 becomes
// 0.10000000000000001. Two NaNs give the same text, although they compare unequal as doubles.
inline QString number(double value) {
    return QString::number(value, 'g', 17);
}

// Writes "none" for an absent value, which keeps it distinct from a present zero, written as "0".
inline QString optionalNumber(const std::optional<double>& value) {
    return value ? number(*value) : QStringLiteral("none");
}

// Keeps the points in their given order, so the same points in another order give another text.
// (0, 0) and (1, 2.5) become "0:0 1:2.5"; an empty table gives an empty string.
inline QString points(const std::vector<std::pair<double, double>>& points) {
    QStringList texts;
    for (const auto& [x, y] : points) {
        texts.append(number(x) + QLatin1Char(':') + number(y));
    }
    return texts.join(QLatin1Char(' '));
}

// Sample rates are written as numerator/denominator without reducing them, so 100/2 and 50/1 count
// as different. Other element types go through double, which is exact for integers up to 2^53.
template <typename T> QString list(const std::vector<T>& values) {
    QStringList texts;
    for (const T& value : values) {
        // The choice must be made at compile time: a plain number has no numerator member, so an
        // ordinary if would not compile for it.
        if constexpr (std::is_same_v<T, tovrin::SampleRate>) {
            texts.append(QString::number(value.numerator) + QLatin1Char('/') +
                         QString::number(value.denominator));
        } else {
            texts.append(number(static_cast<double>(value)));
        }
    }
    return texts.join(QLatin1Char(' '));
}

inline QString text(const std::string& value) {
    return QString::fromStdString(value);
}

} // namespace descriptor_fields_detail

// A field added to the descriptor needs its own line here, otherwise two descriptors that differ
// in it give equal lists.
inline QStringList descriptorFields(const tovrin::ChannelDescriptor& channel) {
    using namespace descriptor_fields_detail;
    const tovrin::SensorInfo& sensor = channel.sensor;
    const tovrin::ChannelScale& scale = channel.scale;
    // Enums are written as their integer values and flags as 0 or 1. The single rate is wrapped in
    // a one-element vector so that it takes the same fraction form as supportedRates.
    QStringList fields{
        "id=" + text(channel.id),
        "name=" + text(channel.name),
        "deviceId=" + text(channel.deviceId),
        "deviceName=" + text(channel.deviceName),
        "groupId=" + text(channel.groupId),
        "clockId=" + text(channel.clockId),
        "input=" + QString::number(static_cast<int>(channel.input)),
        "rate=" + list(std::vector{channel.rate}),
        "gain=" + QString::number(channel.gain),
        "sixWire=" + QString::number(channel.sixWire),
        "supportedRates=" + list(channel.supportedRates),
        "supportedGains=" + list(channel.supportedGains),
        "sensor.id=" + text(sensor.id),
        "sensor.name=" + text(sensor.name),
        "sensor.serial=" + text(sensor.serial),
        "sensor.unit=" + text(sensor.unit),
        "sensor.direction=" + QString::number(sensor.direction),
        "scale.revision=" + text(scale.revision),
        "scale.factor=" + number(scale.factor),
        "scale.offset=" + number(scale.offset),
        "scale.valid=" + QString::number(scale.valid),
        "scale.points=" + points(scale.points),
        "scale.voltageInput=" + QString::number(scale.voltageInput),
        "scale.outputRange=" + optionalNumber(scale.outputRange),
        "scale.referenceFrequencyHz=" + optionalNumber(scale.referenceFrequencyHz),
        "scale.baseOffset=" + number(scale.baseOffset),
        "simulated=" + QString::number(channel.simulated),
        "calculated=" + QString::number(channel.calculated),
        "deviceCalculated=" + QString::number(channel.deviceCalculated),
        "deviceElectricalByChop=" + QString::number(channel.deviceElectricalByChop),
        "electricalChopPair=" + QString::number(channel.electricalChopPair),
        "inputModeSwitchable=" + QString::number(channel.inputModeSwitchable),
        "voltageLimit=" + optionalNumber(channel.voltageLimit),
        "inputCalibrationRevision=" + text(channel.inputCalibrationRevision),
        "supportedVoltageLimits=" + list(channel.supportedVoltageLimits),
        "directVoltage=" + QString::number(channel.directVoltage),
        "bridgeType=" + QString::number(channel.bridgeType),
        "supportedBridgeTypes=" + list(channel.supportedBridgeTypes),
        "bridgeExcitationVolts=" + optionalNumber(channel.bridgeExcitationVolts),
        "supportedExcitationVolts=" + list(channel.supportedExcitationVolts),
        "bridgeLimitMvPerV=" + optionalNumber(channel.bridgeLimitMvPerV),
    };
    // The values of an optional part share one line without names, so their order here is what
    // identifies them. The + operators bind tighter than <<, which makes the joined text a single
    // list entry.
    if (const auto& settings = sensor.bridgeSettings) {
        fields << "sensor.bridgeSettings=" + QString::number(settings->unitCode) + QLatin1Char(' ') +
                      number(settings->sensitivityMvPerV) + QLatin1Char(' ') + number(settings->range) +
                      QLatin1Char(' ') + QString::number(settings->valid);
    }
    if (const auto& nameplate = sensor.voltageNameplate) {
        fields << "sensor.voltageNameplate=" + number(nameplate->sensitivity) + QLatin1Char(' ') +
                      number(nameplate->zeroVolts) + QLatin1Char(' ') + QString::number(nameplate->unitCode) +
                      QLatin1Char(' ') + number(nameplate->range);
    }
    if (const auto& table = channel.deviceElectrical) {
        fields << "deviceElectrical=" + QString::number(table->sequence) + QLatin1Char(' ') +
                      QString::number(table->profile) + QLatin1Char(' ') + QString::number(table->rateMsps) +
                      QLatin1Char(' ') + QString::number(table->gain) + QLatin1Char(' ') +
                      QString::number(table->chop) + QLatin1Char(' ') + points(table->points);
    }
    // The current type comes first, then the supported ones in their stored order: type 3 out of 0
    // and 3 reads "measurementType=3 of 0 3".
    if (const auto& types = channel.measurementType) {
        QStringList supported;
        for (const tovrin::MeasurementType type : types->supported) {
            supported << QString::number(static_cast<int>(type));
        }
        fields << "measurementType=" + QString::number(static_cast<int>(types->current)) + " of " +
                      supported.join(QLatin1Char(' '));
    }
    // The bars separate the two texts, so that a space inside a category or label does not read as
    // a boundary.
    if (const auto& quantity = channel.physicalQuantity) {
        fields << "physicalQuantity=" + text(quantity->category) + QLatin1Char('|') + text(quantity->label) +
                      QLatin1Char('|') + QString::number(quantity->useDefaultUnit);
    }
    return fields;
}

} // namespace testsupport
