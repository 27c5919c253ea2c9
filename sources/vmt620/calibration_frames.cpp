/*
 * Decodes stored calibration points and the sensor nameplate from fixed-layout frames into plain
 * structs. Both parsers pass the frame to requireFrameShape with the expected length and type,
 * then check the header values, and only then fill the result, so a rejected header yields an
 * exception and no partial struct.
 */
#include "sources/vmt620/calibration_frames.h"

#include "sources/vmt620/response_type.h"
#include "sources/vmt620/wire_bytes.h"

#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr std::size_t kCalibrationPointsOffset = 16;
constexpr std::uint8_t kMaxState = 2;
constexpr std::uint8_t kLastDeviceUnitCode = 50;
constexpr std::uint8_t kNoUnit = 255;

} // namespace

CalibrationFrame parseCalibrationFrame(std::span<const std::uint8_t> frame) {
    // Anything but a table frame, an empty one included, is held to the user calibration's type
    // and length.
    const bool table = !frame.empty() && frame[0] == typeByte(ResponseType::calibrationTable);
    const std::uint8_t type = table ? typeByte(ResponseType::calibrationTable) : typeByte(ResponseType::userCalibration);
    requireFrameShape(frame, table ? 104 : 96, type);
    const std::size_t maxPoints = table ? 11 : 10;
    const std::uint8_t count = frame[3];
    // The count comes from the frame and bounds the loop below. Eleven points end at 16 + 8 × 11 =
    // 104, ten at 96, exactly the frame lengths.
    if (count > maxPoints || frame[1] > kMaxState) {
        throw std::invalid_argument("Invalid calibration header");
    }
    CalibrationFrame calibration;
    calibration.state = frame[1];
    calibration.direction = frame[2];
    calibration.gain = readU16(frame, 4);
    calibration.sixWire = frame[6] != 0;
    calibration.rateMsps = readU32(frame, 8);
    calibration.points.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t at = kCalibrationPointsOffset + 8 * i;
        calibration.points.emplace_back(readI32(frame, at), readI32(frame, at + 4));
    }
    return calibration;
}

SensorDescriptor parseSensorDescriptor(std::span<const std::uint8_t> frame) {
    requireFrameShape(frame, 16, typeByte(ResponseType::sensorDescriptor));
    const std::uint8_t configured = frame[1];
    const std::uint8_t unitCode = frame[2];
    const std::uint8_t direction = frame[3];
    // The unit code is checked only when a sensor is configured; otherwise any value passes and is
    // stored as it is.
    const bool unitInvalid = configured != 0 && unitCode > kLastDeviceUnitCode && unitCode != kNoUnit;
    if (configured > 1 || direction > 1 || unitInvalid) {
        throw std::invalid_argument("Invalid VMT620 sensor descriptor");
    }
    SensorDescriptor descriptor;
    descriptor.configured = configured != 0;
    descriptor.unitCode = unitCode;
    descriptor.direction = direction;
    descriptor.serial = readU32(frame, 4);
    descriptor.sensitivity = readI32(frame, 8);
    // Three bytes, lowest first: 0x10, 0x27, 0x00 give 10000.
    descriptor.range = static_cast<std::uint32_t>(frame[12]) | (static_cast<std::uint32_t>(frame[13]) << 8) |
                       (static_cast<std::uint32_t>(frame[14]) << 16);
    return descriptor;
}

} // namespace tovrin::vmt620
