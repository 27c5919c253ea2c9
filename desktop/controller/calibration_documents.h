#pragma once

// The calibration documents of the archive, built whole. The readers of these
// documents take them apart with the fragment and binding helpers; JSON objects
// list their members in key order, and no reader depends on that order.

#include "core/channel_descriptor.h"
#include "core/device_records.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace tovrin::desktop {

// "valueEncoding" of a bridge loading file: loads held to thousandths, the
// resolution in which an instrument stores them.
inline constexpr QStringView kMilliUnitEncoding = u"milli-unit";
// "inputUnit" of a voltage-loading document.
inline constexpr QStringView kMicrovoltInputUnit = u"µV";

// Methods of voltage-input curves (also their revision prefixes).
inline constexpr QStringView kIepeMethod = u"iepe-ac-rms";
inline constexpr QStringView kDirectVoltageMethod = u"direct-voltage";
inline constexpr QStringView kLvdtVoltageMethod = u"lvdt-voltage";

// The method of an IEPE or voltage input's curve by its input kind and sensor
// type; empty for other channels.
QString voltageInputMethod(const ChannelDescriptor& channel);

// A bridge channel's loading curve, as saved on simulated devices.
struct BridgeLoadingCurve {
    bool enabled = false;
    QJsonObject binding;      // bridge binding with the curve's sensor parameters
    CalibrationPoints points; // raw codes and loads, already rounded and sorted
    QString revision;
    std::int32_t mode = 1;
    std::optional<double> naturalZero;
};

// Format 1: "format", "enabled", "binding", "points" (abscissa "raw"),
// "revision", "mode", "valueEncoding" "milli-unit", "naturalZero" (null when
// none was used).
QJsonObject bridgeLoadingDocument(const BridgeLoadingCurve& curve);

// Format 2, the form in which an instrument's voltage-loading record is
// presented and copied: "format", "enabled" (the record's conditions-bound
// flag), "inputUnit" "µV", "binding" (voltageLoadingBinding), "points"
// (abscissa "voltageUv"), "revision", "mode".
QJsonObject voltageLoadingDocument(const ChannelDescriptor& channel, const vmt620::PortableCalibration& record);

// An IEPE or voltage input's curve.
struct VoltageInputCurve {
    bool enabled = false;
    QString unit;             // unit symbol of the curve's unit
    CalibrationPoints points; // input volts (RMS volts for IEPE) and values, sorted
    QString revision;
    std::optional<double> referenceFrequencyHz; // IEPE only
    std::optional<std::uint8_t> unitCode;       // with the multipoint parameters
    std::optional<double> range;                // with the multipoint parameters
};

// Format 1 with a method: "format", "enabled", "method", "binding"
// (voltageCalibrationBinding), "unit", "revision", "points" (abscissa "raw");
// "referenceFrequencyHz", "unitCode" and "range" only when given.
QJsonObject voltageInputCalibrationDocument(const ChannelDescriptor& channel, const VoltageInputCurve& curve);

// The multipoint parameters file: "unitCode", "range" and, for IEPE inputs,
// "referenceFrequencyHz".
QJsonObject multipointSettingsDocument(std::uint8_t unitCode, double range,
                                       std::optional<double> referenceFrequencyHz);

} // namespace tovrin::desktop
