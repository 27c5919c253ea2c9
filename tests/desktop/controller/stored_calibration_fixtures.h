// A bridge channel with its sensor, and the stored curves the evaluation
// meets: loading files of the archive, the instrument's voltage-loading
// record with the bridge's voltage companion, and its raw-code point table.
#pragma once

#include "archive_channels.h"
#include "desktop/controller/calibration_bindings.h"
#include "desktop/controller/calibration_documents.h"
#include "desktop/controller/calibration_fragments.h"

#include <QJsonObject>
#include <QString>

namespace testsupport {

inline const QString kLoadingRevision = QStringLiteral("loading/2026-03-01T08:00:00.000Z");
inline const QString kMultipointRevision = QStringLiteral("multipoint/2026-03-01T08:00:00.000Z");
inline constexpr std::uint32_t kTableSequence = 7;

// A 2 mV/V force sensor of 100 N on a full bridge.
inline tovrin::ChannelDescriptor forceBridge(tovrin::SampleRate rate = {20, 1}) {
    tovrin::ChannelDescriptor channel = bridgeChannel();
    channel.rate = rate;
    channel.sensor.unit = "N";
    channel.sensor.bridgeSettings = tovrin::BridgeSettings{4, 2.0, 100.0, true};
    return channel;
}

// The loading file a curve taken on `taken` leaves in the archive.
inline QJsonObject loadingFile(const tovrin::ChannelDescriptor& taken, const QString& rawCodeBasis,
                               tovrin::CalibrationPoints points = {{0.0, 0.0}, {100000.0, 1.2344}},
                               const QString& revision = kLoadingRevision) {
    tovrin::desktop::BridgeLoadingCurve curve;
    curve.enabled = true;
    curve.binding = tovrin::desktop::bridgeCalibrationBinding(taken, rawCodeBasis);
    curve.points = std::move(points);
    curve.revision = revision;
    return tovrin::desktop::bridgeLoadingDocument(curve);
}

// A multipoint curve: the binding carries the parameters' unit and range,
// sensitivity 1, valid.
inline QJsonObject multipointFile(const tovrin::ChannelDescriptor& taken, double range) {
    QJsonObject document = loadingFile(taken, QString(), {{0.0, 0.0}, {100000.0, 1.2344}}, kMultipointRevision);
    QJsonObject binding = document.value(QStringLiteral("binding")).toObject();
    binding.insert(QStringLiteral("unitCode"), 4);
    binding.insert(QStringLiteral("range"), range);
    binding.insert(QStringLiteral("sensitivityMvPerV"), 1.0);
    binding.insert(QStringLiteral("sensorValid"), true);
    document.insert(QStringLiteral("binding"), binding);
    return document;
}

// The instrument's table of the default loading file's points at 10 Hz.
inline tovrin::vmt620::DeviceCalibrationTable pointTable(double storedLoad = 1234.0,
                                                         tovrin::SampleRate rate = {10, 1}) {
    tovrin::vmt620::DeviceCalibrationTable table;
    table.valid = true;
    table.gain = 32;
    table.sixWire = true;
    table.rate = rate;
    table.points = {{0.0, 0.0}, {100000.0, storedLoad}};
    return table;
}

// The device-calculated input voltage of the bridge, on electrical tables of
// both chop modes.
inline tovrin::ChannelDescriptor voltageCompanion(const tovrin::ChannelDescriptor& bridge,
                                                  std::uint32_t sequence = kTableSequence) {
    tovrin::ChannelDescriptor companion = bridge;
    companion.id = bridge.id + tovrin::kVoltageChannelSuffix;
    companion.calculated = true;
    companion.deviceCalculated = true;
    companion.deviceElectricalByChop = true;
    companion.electricalChopPair = true;
    tovrin::DeviceElectricalTable table;
    table.sequence = sequence;
    table.gain = bridge.gain;
    table.chop = true;
    companion.deviceElectrical = table;
    companion.scale.revision = tovrin::desktop::firmwareElectricalRevision(sequence).toStdString();
    return companion;
}

// The record a voltage-loading calibration of the force sensor leaves in the
// instrument.
inline tovrin::vmt620::PortableCalibration voltageLoadingRecord(std::size_t pointCount = 3) {
    tovrin::vmt620::PortableCalibration record;
    for (std::size_t i = 0; i < pointCount; ++i) {
        record.points.emplace_back(500.0 * static_cast<double>(i), 25.0 * static_cast<double>(i));
    }
    record.bridgeSettings = tovrin::BridgeSettings{4, 2.0, 100.0, true};
    record.sensorIdentity = "SN-7";
    record.revision = "voltage-loading/2026-03-01T08:00:00.000Z";
    record.tableSequence = kTableSequence;
    record.gain = 32;
    record.calibrationMode = 1;
    record.sixWire = true;
    record.conditionsBound = 1;
    return record;
}

} // namespace testsupport
