// Calibration files and stored processing settings come from disk: any bytes
// must be read as a document the readers refuse with their own errors or
// accept, and whatever they accept must survive being written and read again.
#include "fuzz/fuzz_require.h"
#include "core/units.h"
#include "desktop/controller/calibration_bindings.h"
#include "desktop/controller/calibration_files.h"
#include "desktop/controller/calibration_fragments.h"
#include "desktop/controller/calibration_nameplate.h"
#include "desktop/controller/processing_settings.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

using namespace tovrin;
using namespace tovrin::desktop;

namespace {

using fuzzcheck::require;

void nameplates(const QJsonObject& object) {
    for (std::uint32_t sensorClass = 0; sensorClass <= kEngineeringSensorClass; ++sensorClass) {
        try {
            const VoltageNameplate nameplate = parseVoltageNameplate(object, sensorClass);
            require(unitInfo(nameplate.unitCode).has_value());
            const VoltageNameplate again = parseVoltageNameplate(voltageNameplateJson(nameplate), sensorClass);
            require(again.sensitivity == nameplate.sensitivity && again.zeroVolts == nameplate.zeroVolts &&
                    again.unitCode == nameplate.unitCode && again.range == nameplate.range);
        } catch (const std::invalid_argument&) {
        }
    }
}

void points(const QJsonValue& value) {
    for (const QStringView key : {kRawAbscissa, kVoltageUvAbscissa}) {
        try {
            const CalibrationPoints read = parseCalibrationPoints(value.toArray(), key);
            require(read.size() == static_cast<std::size_t>(value.toArray().size()));
            require(parseCalibrationPoints(calibrationPointsJson(read, key), key) == read);
        } catch (const std::runtime_error&) {
        }
    }
}

void exactRate(const QJsonObject& object) {
    try {
        const SampleRate rate = readExactRate(object);
        require(rate.numerator != 0 && rate.denominator != 0);
        const SampleRate again = readExactRate(exactRateJson(rate));
        require(again.numerator == rate.numerator && again.denominator == rate.denominator);
    } catch (const std::runtime_error&) {
    }
}

void binding(const QJsonObject& document) {
    const QJsonObject stored = document.value(QStringLiteral("binding")).toObject();
    exactRate(stored.value(QStringLiteral("rate")).toObject());
    ChannelDescriptor channel;
    channel.id = "ch1";
    QJsonObject current = bridgeCalibrationBinding(channel, QStringLiteral("basis/profile"));
    copyNameplateBindingFields(current, stored);
    for (const char* key : {"unitCode", "range", "sensitivityMvPerV", "sensorValid"}) {
        require(current.value(QLatin1String(key)) == stored.value(QLatin1String(key)));
    }
    require(current.value(QStringLiteral("channel")).toString() == QStringLiteral("ch1"));
    static_cast<void>(isMultipointRevision(document));
}

void calibrationDocument(const QByteArray& bytes) {
    if (bytes.size() > kMaxCalibrationFileBytes) {
        return; // refused before it is parsed
    }
    const QJsonObject document = parseCalibrationDocument(bytes);
    nameplates(document);
    nameplates(document.value(QStringLiteral("voltageNameplate")).toObject());
    points(document.value(QStringLiteral("points")));
    exactRate(document);
    exactRate(document.value(QStringLiteral("rate")).toObject());
    binding(document);
}

void storedProcessing(const QByteArray& bytes) {
    try {
        const auto definitions = parseStoredProcessing(bytes);
        require(definitions.size() <= kMaxStoredProcessingEntries);
        const QByteArray stored = storedProcessingValue(definitions);
        require(storedProcessingValue(parseStoredProcessing(stored)) == stored);
    } catch (const std::invalid_argument&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    calibrationDocument(bytes);
    storedProcessing(bytes);
    return 0;
}
