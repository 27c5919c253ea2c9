#pragma once

#include <cstdint>

namespace tovrin::vmt620 {

// Device-to-host frame types; the first byte of a frame fixes its length.
// 0x88 is a frame type too (16 bytes) but has no name and no reader.
enum class ResponseType : std::uint8_t {
    ack = 0x81,
    rawSamples = 0x82,
    configuration = 0x83,
    teds = 0x84,
    nak = 0x85,
    identity = 0x86,
    userCalibration = 0x87,
    sensorDescriptor = 0x89,
    calibrationTable = 0x8B,
    electricalSamples = 0x8D,
    electricalTable = 0x8E,
    portableCalibrationPage = 0x8F,
    measurementTypes = 0x90,
    tedsPage = 0x91,
};

constexpr std::uint8_t typeByte(ResponseType type) {
    return static_cast<std::uint8_t>(type);
}

// The frames streamed while acquiring.
constexpr bool isSampleFrameType(std::uint8_t type) {
    return type == typeByte(ResponseType::rawSamples) || type == typeByte(ResponseType::electricalSamples);
}

} // namespace tovrin::vmt620
