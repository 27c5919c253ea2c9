#pragma once

// The instrument's identity, acquisition configuration and measurement-type
// answers.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tovrin::vmt620 {

struct DeviceIdentity {
    std::uint8_t firmwareMajor = 0;
    std::uint8_t firmwareMinor = 0;
    std::uint8_t firmwarePatch = 0;
    std::uint8_t reserved36 = 0; // carried, not interpreted
    std::string deviceText;      // at most 32 characters
    std::string model;           // at most 16 characters
    std::string vendor;          // at most 16 characters
    std::string serialNumber;    // at most 24 characters
    std::uint8_t measurementTypeProtocol = 0; // 1: answers the measurement-type query
};

struct AcquisitionConfig {
    bool acquiring = false;
    bool adcReady = false;
    bool excitationOn = false;
    bool sixWire = false;
    std::uint16_t gain = 0;
    std::uint32_t rateMsps = 0; // millisamples per second
    std::uint8_t reserved8 = 0; // carried, not interpreted
    bool tedsPresent = false;
};

struct MeasurementTypeSet {
    std::uint8_t current = 0;            // MeasurementType value, at most 8
    std::vector<std::uint8_t> supported; // ascending
};

// 0x86, 96 bytes.
DeviceIdentity parseIdentityFrame(std::span<const std::uint8_t> frame);

// 0x83, 32 bytes.
AcquisitionConfig parseAcquisitionConfig(std::span<const std::uint8_t> frame);

// 0x90, 16 bytes; answers one command, whose sequence and argument echo it
// must carry. Throws std::invalid_argument "VMT620 测量类型应答无效".
MeasurementTypeSet parseMeasurementTypes(std::span<const std::uint8_t> frame, std::uint16_t expectedSequence,
                                         std::uint32_t expectedEcho);

} // namespace tovrin::vmt620
