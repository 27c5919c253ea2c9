#pragma once

// The calibration table and the bridge-sensor nameplate the instrument stores.

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace tovrin::vmt620 {

struct CalibrationFrame {
    std::uint8_t state = 0; // 0: nothing stored
    std::uint8_t direction = 0;
    std::uint16_t gain = 0;
    bool sixWire = false;
    std::uint32_t rateMsps = 0;
    std::vector<std::pair<double, double>> points; // (raw code, load x 1000)
};

struct SensorDescriptor {
    bool configured = false;
    std::uint8_t unitCode = 0;  // at most 50, or 255, when configured
    std::uint8_t direction = 0;
    std::uint32_t serial = 0;   // 0: unknown
    std::int32_t sensitivity = 0; // 1e-6 mV/V
    std::uint32_t range = 0;    // 24 bits, 0.001 of the sensor unit
};

// 0x87 (96 bytes, at most 10 points) or 0x8B (104 bytes, at most 11 points).
// Throws std::invalid_argument "Invalid calibration header".
CalibrationFrame parseCalibrationFrame(std::span<const std::uint8_t> frame);

// 0x89, 16 bytes. Throws std::invalid_argument "Invalid VMT620 sensor descriptor".
SensorDescriptor parseSensorDescriptor(std::span<const std::uint8_t> frame);

} // namespace tovrin::vmt620
