#pragma once

// Pieces shared by the calibration documents and the recording metadata:
// exact sample rates, point arrays and revision texts.

#include "core/device_records.h"
#include "core/sample_rate.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringView>

#include <cstdint>

namespace tovrin::desktop {

// Abscissa keys of point arrays: raw ADC codes (or input volts of IEPE and
// voltage inputs), and input voltage in microvolts.
inline constexpr QStringView kRawAbscissa = u"raw";
inline constexpr QStringView kVoltageUvAbscissa = u"voltageUv";

// Revision methods (the revision text is the method, "/" and the time).
inline constexpr QStringView kMultipointMethod = u"multipoint";
inline constexpr QStringView kLoadingMethod = u"loading";
inline constexpr QStringView kVoltageLoadingMethod = u"voltage-loading";

// {"numerator": "<decimal>", "denominator": "<decimal>"}: texts, so that every
// 64-bit value survives JSON readers that hold numbers as doubles.
QJsonObject exactRateJson(const SampleRate& rate);

// The part under key of an exact rate object: a text holding only decimal
// digits of a non-zero unsigned 64-bit value. runtime_error "Invalid exact
// sample rate metadata" otherwise (a JSON number included).
std::uint64_t readExactRateField(const QJsonObject& rate, QStringView key);

// Both parts of an exact rate object, with the same refusal.
SampleRate readExactRate(const QJsonObject& rate);

// [{<abscissaKey>: x, "value": y}, ...] in the order given.
QJsonArray calibrationPointsJson(const CalibrationPoints& points, QStringView abscissaKey);

// The points of an array in which every element is an object of exactly the
// two number members abscissaKey and "value"; runtime_error "Invalid
// calibration point metadata" otherwise.
CalibrationPoints parseCalibrationPoints(const QJsonArray& points, QStringView abscissaKey);

// method + "/" + the UTC time as "yyyy-MM-ddTHH:mm:ss.zzzZ".
QString calibrationRevision(QStringView method, const QDateTime& time);

// The revision of the scale an instrument's electrical table gives a bridge
// input's voltage companion, and of curves bound to that table:
// "firmware-electrical-v1/" and the table's sequence number.
inline constexpr QStringView kFirmwareElectricalMethod = u"firmware-electrical-v1";
QString firmwareElectricalRevision(std::uint32_t tableSequence);

// Revision of a bridge scale built from the template of a sensor's TEDS.
inline constexpr QStringView kTedsTemplateScaleRevision = u"teds-template33-v1";

// Whether the document's "revision" begins with "multipoint/".
bool isMultipointRevision(const QJsonObject& document);

} // namespace tovrin::desktop
