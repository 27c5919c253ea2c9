#pragma once

// Records that instruments hand through the data-source interface. They are
// plain data; the instrument code parses, encodes and validates them.

#include "core/channel_descriptor.h"
#include "core/sample_rate.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovrin {

// A calibration point: (raw code or input voltage, load).
using CalibrationPoint = std::pair<double, double>;
using CalibrationPoints = std::vector<CalibrationPoint>;

} // namespace tovrin

namespace tovrin::vmt620 {

// The decoded IEEE 1451.4 bridge template (template 33) of a sensor's TEDS.
struct TedsRecord {
    std::uint8_t unitCode = 0;
    double physicalMin = 0.0;
    double physicalMax = 0.0;
    double electricalMinMvPerV = 0.0;
    double electricalMaxMvPerV = 0.0;
    double fullScale = 0.0;
    double sensitivityMvPerV = 0.0;
    std::uint8_t bridgeType = 255; // TEDS codes: 0 quarter, 1 half, 2 full; 255 not given
    double bridgeImpedanceOhms = 0.0;
    double responseTimeSeconds = 0.0;
    double excitationNominalVolts = 0.0;
    double excitationMinVolts = 0.0;
    double excitationMaxVolts = 0.0;
    std::uint16_t calibrationDays = 0; // days after 1998-01-01, 0 = none
    std::string calibrationDate;
    std::string calibrationInitials;
    std::uint16_t calibrationPeriodDays = 0;
    std::uint16_t measurementLocationId = 0;
    std::string userText;
    std::string manufacturerText;
    std::string modelText;
    std::string typeText;
    bool valid = false;
};

// The outcome of one TEDS read.
struct TedsReadResult {
    bool received = false;
    std::uint8_t status = 0; // 0 = image read
    std::uint8_t familyCode = 0;
    std::uint8_t templateId = 0;
    std::uint16_t manufacturerId = 0;
    std::uint16_t modelNumber = 0;
    char versionLetter = 0;
    std::uint8_t versionNumber = 0;
    bool romCrcValid = false;
    std::uint32_t serialNumber = 0; // 24 bits
    std::string templateText;
    std::uint64_t romId = 0;
    std::vector<std::uint8_t> image;
    std::optional<TedsRecord> record;
};

// The calibration record an instrument keeps in its portable-calibration area.
struct PortableCalibration {
    std::vector<std::pair<double, double>> points; // (input microvolts, load)
    BridgeSettings bridgeSettings;
    std::string sensorIdentity; // 1 to 15 characters
    std::string revision;       // 1 to 63 characters
    std::uint32_t tableSequence = 0;
    std::uint16_t gain = 32;
    std::uint8_t calibrationMode = 1; // 1 to 3
    std::uint8_t sensorDirection = 0;
    bool sixWire = false;
    std::uint8_t conditionsBound = 0;
};

// The instrument's stored calibration table with its conditions.
struct DeviceCalibrationTable {
    bool valid = false;
    std::uint8_t direction = 0;
    std::uint16_t gain = 0;
    bool sixWire = false;
    SampleRate rate;
    std::vector<std::pair<double, double>> points; // raw code, load in thousandths
};

} // namespace tovrin::vmt620
