#pragma once

// Every command the instrument source sends: its opcode, the frame type that
// answers it (0x81 for an acknowledgement alone) and how long to wait for it.
// Arguments are the callers'; unlisted ones are 0.

#include "sources/vmt620/response_type.h"

#include <cstdint>

namespace tovrin::vmt620 {

struct CommandSpec {
    std::uint8_t opcode = 0;
    std::uint8_t reply = typeByte(ResponseType::ack);
    int timeoutMs = 2000;
};

namespace command {

constexpr std::uint8_t kAck = typeByte(ResponseType::ack);

inline constexpr CommandSpec startAcquisition{1, kAck};
inline constexpr CommandSpec stopAcquisition{2, kAck};
inline constexpr CommandSpec setSampleRate{3, kAck};    // millisamples per second, half rounded up
inline constexpr CommandSpec setGain{4, kAck};
inline constexpr CommandSpec readTeds{5, typeByte(ResponseType::teds), 4000};
inline constexpr CommandSpec readConfiguration{6, typeByte(ResponseType::configuration)};
inline constexpr CommandSpec switchExcitation{7, kAck};  // 1 on, 0 off
inline constexpr CommandSpec beginUserCalibration{11, kAck}; // point count, direction 1 to 3
inline constexpr CommandSpec userCalibrationPoint{12, kAck}; // index, raw code, load x 1000
inline constexpr CommandSpec commitUserCalibration{13, kAck};
inline constexpr CommandSpec abortUserCalibration{14, kAck};
inline constexpr CommandSpec readUserCalibration{15, typeByte(ResponseType::userCalibration)};
inline constexpr CommandSpec setSixWire{19, kAck};
inline constexpr CommandSpec writeSensorNameplate{20, kAck}; // serial, sensitivity x 1e6, 0x10000 + direction x 256 + unit
inline constexpr CommandSpec readSensorDescriptor{21, typeByte(ResponseType::sensorDescriptor)};
inline constexpr CommandSpec writeSensorRange{24, kAck};
inline constexpr CommandSpec serialNumberChunk{31, kAck};
inline constexpr CommandSpec readCalibrationTable{38, typeByte(ResponseType::calibrationTable)};
inline constexpr CommandSpec beginElectricalWrite{40, kAck};
inline constexpr CommandSpec electricalBankHeader{41, kAck}; // point count x 256 + bank, rate, profile
// bank x 256 + index, code x 256, nanovolts. The value is the bank's own
// nanovolts, not microvolts: the banks read back hold nanovolts and must carry
// exactly the points written.
inline constexpr CommandSpec electricalPoint{42, kAck};
inline constexpr CommandSpec commitElectricalTables{43, kAck};
inline constexpr CommandSpec readElectricalTable{44, typeByte(ResponseType::electricalTable)}; // bank
inline constexpr CommandSpec abortElectricalWrite{45, kAck};
inline constexpr CommandSpec stopKeepingExcitation{46, kAck};
inline constexpr CommandSpec selectElectricalFrames{47, kAck};
inline constexpr CommandSpec beginPortableWrite{48, kAck};
inline constexpr CommandSpec portableChunk{49, kAck};
inline constexpr CommandSpec commitPortable{50, kAck};
inline constexpr CommandSpec readPortablePage{51, typeByte(ResponseType::portableCalibrationPage)}; // page
inline constexpr CommandSpec abortPortableWrite{52, kAck};
inline constexpr CommandSpec readMeasurementTypes{53, typeByte(ResponseType::measurementTypes)};
inline constexpr CommandSpec readTedsPage{54, typeByte(ResponseType::tedsPage)}; // page
inline constexpr CommandSpec tedsBurnChunk{55, kAck};
inline constexpr CommandSpec commitTedsBurn{56, kAck, 8000};
inline constexpr CommandSpec readIdentity{0xF0, typeByte(ResponseType::identity)};

} // namespace command

} // namespace tovrin::vmt620
