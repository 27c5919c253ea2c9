#pragma once

// The calibration record an instrument carries from one computer to another,
// and its fixed 288-byte image in the instrument's portable-calibration area.

#include "core/device_records.h"

#include <array>
#include <cstdint>

namespace tovrin::vmt620 {

inline constexpr std::size_t kPortableCalibrationPayloadSize = 288;
using PortableCalibrationPayload = std::array<std::uint8_t, kPortableCalibrationPayloadSize>;

// The payload of a valid record, points sorted by voltage. Throws
// std::invalid_argument (also the refusals of the bridge-sensor and loading
// calibration checks).
PortableCalibrationPayload encodePortableCalibration(const PortableCalibration& calibration);

// The record of a payload. Each record has exactly one payload, so anything
// the encoder would write differently is refused (std::invalid_argument).
PortableCalibration decodePortableCalibration(const PortableCalibrationPayload& payload);

} // namespace tovrin::vmt620
