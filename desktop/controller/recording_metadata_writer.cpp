/*
 * Composes the metadata document of a recording as compact JSON text. Each channel descriptor
 * becomes one object, built from nested objects for its sensor, its scale and its electrical
 * table, and the document's members are put around the list. The schema version is not fixed but
 * worked out from the channels, as the lowest one that can express them all. Several members are
 * written only when they differ from what the reader assumes in their absence, so a change to such
 * a condition has to be matched on the reading side.
 */
#include "desktop/controller/recording_metadata_writer.h"

#include "core/physical_quantities.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/calibration_nameplate.h"
#include "desktop/controller/processing_settings.h"
#include "desktop/controller/recording_metadata_schema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <string>

namespace tovrin::desktop {
namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QJsonValue deviceElectricalJson(const ChannelDescriptor& channel) {
    // Null stands for a channel without a table; the reader treats it the same as an absent
    // member.
    if (!channel.deviceElectrical) {
        return QJsonValue::Null;
    }
    const DeviceElectricalTable& table = *channel.deviceElectrical;
    return QJsonObject{
        // A text, so that no reader rounds the 32-bit sequence number.
        {QStringLiteral("sequence"), QString::number(table.sequence)},
        {QStringLiteral("profile"), static_cast<qint64>(table.profile)},
        {QStringLiteral("rateMsps"), static_cast<qint64>(table.rateMsps)},
        {QStringLiteral("gain"), table.gain},
        {QStringLiteral("chop"), table.chop},
        {QStringLiteral("referenceCondition"), kElectricalReferenceCondition.toString()},
        {QStringLiteral("points"), calibrationPointsJson(table.points, kRawAbscissa)},
    };
}

// Gives null when the sensor has no bridge settings, so the member is there in every sensor
// object.
QJsonValue bridgeSettingsJson(const SensorInfo& sensor) {
    if (!sensor.bridgeSettings) {
        return QJsonValue::Null;
    }
    const BridgeSettings& settings = *sensor.bridgeSettings;
    return QJsonObject{
        {QStringLiteral("unitCode"), settings.unitCode},
        {QStringLiteral("sensitivityMvPerV"), settings.sensitivityMvPerV},
        {QStringLiteral("range"), settings.range},
        {QStringLiteral("valid"), settings.valid},
    };
}

QJsonObject sensorJson(const SensorInfo& sensor) {
    QJsonObject object{
        {QStringLiteral("id"), text(sensor.id)},
        {QStringLiteral("name"), text(sensor.name)},
        {QStringLiteral("serial"), text(sensor.serial)},
        {QStringLiteral("unit"), text(sensor.unit)},
        {QStringLiteral("direction"), sensor.direction},
        {QStringLiteral("bridgeSettings"), bridgeSettingsJson(sensor)},
    };
    // Left out altogether when there is none, unlike the bridge settings, which are then written
    // as null.
    if (sensor.voltageNameplate) {
        object.insert(QStringLiteral("voltageNameplate"), voltageNameplateJson(*sensor.voltageNameplate));
    }
    return object;
}

// The reference frequency is what marks an IEPE snapshot. It decides where the points go: into
// "points" for an ordinary calibration, into "iepeRmsPoints" for a snapshot, with "points" then
// written as an empty array. The two lists are never both filled.
QJsonObject scaleJson(const ChannelScale& scale) {
    // An IEPE calibration is linear even though it keeps its points: they are
    // RMS measurements, written apart so that no reader interpolates them.
    const bool iepeSnapshot = scale.referenceFrequencyHz.has_value();
    QJsonObject object{
        {QStringLiteral("revision"), text(scale.revision)},
        {QStringLiteral("factor"), scale.factor},
        {QStringLiteral("offset"), scale.offset},
        {QStringLiteral("valid"), scale.valid},
        {QStringLiteral("voltageInput"), scale.voltageInput},
        {QStringLiteral("points"),
         iepeSnapshot ? QJsonArray() : calibrationPointsJson(scale.points, kRawAbscissa)},
    };
    if (scale.outputRange) {
        object.insert(QStringLiteral("outputRange"), *scale.outputRange);
    }
    // Only an offset other than 0 is written.
    if (scale.baseOffset != 0.0) {
        object.insert(QStringLiteral("baseOffset"), scale.baseOffset);
    }
    if (iepeSnapshot) {
        object.insert(QStringLiteral("referenceFrequencyHz"), *scale.referenceFrequencyHz);
        object.insert(QStringLiteral("iepeRmsPoints"), calibrationPointsJson(scale.points, kRawAbscissa));
    }
    return object;
}

// Adds the members that depend on the kind of input. What is written here has to match the
// reader's step for the same kind, which refuses a channel whose required members are missing.
void insertInputFields(QJsonObject& object, const ChannelDescriptor& channel) {
    switch (channel.input) {
    case InputKind::iepe:
        // The revision is nested under the limit because the reader looks for it only when there
        // is a limit. An empty one is left out: the reader accepts an absent revision here but
        // refuses an empty text.
        if (channel.voltageLimit) {
            object.insert(QStringLiteral("voltageLimit"), *channel.voltageLimit);
            if (!channel.inputCalibrationRevision.empty()) {
                object.insert(QStringLiteral("inputCalibrationRevision"),
                              text(channel.inputCalibrationRevision));
            }
        }
        break;
    case InputKind::voltage:
        // Limit and revision are inserted unconditionally, since the reader requires both for a
        // voltage input.
        object.insert(QStringLiteral("voltageLimit"), channel.voltageLimit.value_or(0.0));
        object.insert(QStringLiteral("inputCalibrationRevision"), text(channel.inputCalibrationRevision));
        // Written only when true; the reader takes absence as false.
        if (channel.directVoltage) {
            object.insert(QStringLiteral("directVoltage"), true);
        }
        break;
    case InputKind::engineering:
        // An engineering input exists only because its device reports
        // measurement types, so the type is always there to write.
        if (channel.measurementType) {
            // Stored as the numeric code, which the reader casts back to the type after checking
            // it. The codes are thus part of the document format, and renumbering them would
            // change the meaning of existing recordings.
            object.insert(QStringLiteral("measurementType"),
                          static_cast<int>(channel.measurementType->current));
        }
        break;
    // Nothing to add: channelJson inserts the bridge members itself.
    case InputKind::bridge:
        break;
    }
}

// Starts with the members that every channel has, flags included even when false, and then adds
// the optional ones. Gain, "sixWire" and "simulated" have to stay in the first group, because the
// reader refuses a channel without them.
QJsonObject channelJson(const ChannelDescriptor& channel) {
    QJsonObject object{
        {QStringLiteral("id"), text(channel.id)},
        {QStringLiteral("name"), text(channel.name)},
        {QStringLiteral("deviceId"), text(channel.deviceId)},
        {QStringLiteral("deviceName"), text(channel.deviceName)},
        {QStringLiteral("groupId"), text(channel.groupId)},
        {QStringLiteral("clockId"), text(channel.clockId)},
        {QStringLiteral("input"), inputKindName(channel.input).toString()},
        {QStringLiteral("rate"), exactRateJson(channel.rate)},
        {QStringLiteral("gain"), channel.gain},
        {QStringLiteral("sixWire"), channel.sixWire},
        {QStringLiteral("simulated"), channel.simulated},
        {QStringLiteral("calculated"), channel.calculated},
        {QStringLiteral("deviceCalculated"), channel.deviceCalculated},
        {QStringLiteral("deviceElectricalByChop"), channel.deviceElectricalByChop},
        {QStringLiteral("deviceElectrical"), deviceElectricalJson(channel)},
        {QStringLiteral("sensor"), sensorJson(channel.sensor)},
        {QStringLiteral("scale"), scaleJson(channel.scale)},
    };
    if (channel.physicalQuantity) {
        object.insert(QStringLiteral("physicalQuantity"), physicalQuantityToJson(*channel.physicalQuantity));
    }
    // A full bridge is written by leaving the type out, which the reader takes as code 0.
    if (channel.bridgeType != BridgeType::full) {
        object.insert(QStringLiteral("bridgeType"), static_cast<qint64>(channel.bridgeType));
    }
    // Excitation and range are left out when unknown and never written as null, because the reader
    // accepts their absence but refuses any value that is not a positive number.
    if (channel.bridgeExcitationVolts) {
        object.insert(QStringLiteral("bridgeExcitationVolts"), *channel.bridgeExcitationVolts);
    }
    if (channel.bridgeLimitMvPerV) {
        object.insert(QStringLiteral("bridgeLimitMvPerV"), *channel.bridgeLimitMvPerV);
    }
    insertInputFields(object, channel);
    return object;
}

// Takes the highest version that any channel needs, starting from 2. A bridge channel alone stays
// at 2, although its kind exists since version 1; a scale on the input voltage raises that to 3; a
// voltage input beside them gives 4, and an engineering input gives 5. Using the lowest sufficient
// version keeps documents readable by a reader that knows only the earlier ones.
int schemaVersion(std::span<const ChannelDescriptor> channels) {
    int version = kLoadingCalibrationMetadataVersion;
    for (const ChannelDescriptor& channel : channels) {
        version = std::max(version, firstMetadataVersionOf(channel.input));
        if (channel.scale.voltageInput) {
            version = std::max(version, kVoltageInputScaleMetadataVersion);
        }
    }
    return version;
}

QJsonArray calculationsJson(const RecordingMetadataInputs& inputs) {
    // Filters first, as the engine receives them.
    QJsonArray calculations = mathDefinitionsJson(inputs.filterDefinitions);
    // Appended one by one, because appending the array itself would nest it as a single element.
    for (const QJsonValue& definition : mathDefinitionsJson(inputs.calculatedDefinitions)) {
        calculations.append(definition);
    }
    return calculations;
}

} // namespace

// Channels keep the order of the inputs, and the reader returns them in that same order. Neither
// their number nor the uniqueness of their ids is checked here, although the reader refuses more
// than 256 channels and repeated ids.
QString composeRecordingMetadata(const RecordingMetadataInputs& inputs) {
    QJsonArray channels;
    for (const ChannelDescriptor& channel : inputs.channels) {
        channels.append(channelJson(channel));
    }
    // The device information is blanked for a simulated source, even if the inputs carry some. The
    // creation time is converted to UTC, so the text does not depend on the time zone of the
    // machine. QJsonObject orders members by key, so the order of this list does not show in the
    // text.
    const QJsonObject document{
        {QStringLiteral("schemaVersion"), schemaVersion(inputs.channels)},
        {QStringLiteral("softwareVersion"), inputs.softwareVersion},
        {QStringLiteral("source"), (inputs.realDevices ? kInstrumentSource : kSimulatorSource).toString()},
        {QStringLiteral("deviceInfo"), inputs.realDevices ? inputs.deviceInfo : QString()},
        {QStringLiteral("createdAt"), inputs.createdAt.toUTC().toString(Qt::ISODateWithMs)},
        {QStringLiteral("channels"), channels},
        {QStringLiteral("calculations"), calculationsJson(inputs)},
        {QStringLiteral("displayLayout"), inputs.displayLayout},
    };
    return QString::fromUtf8(QJsonDocument(document).toJson(QJsonDocument::Compact));
}

} // namespace tovrin::desktop
