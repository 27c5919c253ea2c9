#pragma once

// Turning what the user or the device knows about a sensor into a channel
// scale. Every refusal is an invalid_argument whose text is shown to the user
// unchanged.

#include "core/channel_descriptor.h"
#include "core/channel_scale.h"
#include "core/data_source.h"
#include "core/device_records.h"

#include <string>

namespace tovrin {

// The range of a 24-bit raw code and the largest values the instrument stores
// in thousandths (24-bit and 31-bit).
inline constexpr double kMinRawCode = -8388608.0;
inline constexpr double kMaxRawCode = 8388607.0;
inline constexpr double kMaxStoredRange = 16777.215;
inline constexpr double kMaxStoredLoad = 2147483.647;

// Returns the settings unchanged when they may be stored in the instrument,
// else throws invalid_argument.
BridgeSettings validateBridgeSensor(const BridgeSettings& settings);

// Scale of a bridge channel on raw codes from its nameplate; the unconfigured
// scale ("raw-unconfigured", not valid) when the nameplate cannot be used.
ChannelScale ratiometricScale(const InputConfiguration& configuration, const SensorInfo& sensor);

// Scale of a bridge channel on its voltage companion's microvolts from its
// nameplate and the excitation; the unconfigured scale when unusable.
ChannelScale electricalScale(const InputConfiguration& configuration, const SensorInfo& sensor,
                             double excitationVolts);

// Scale of a sensor with voltage output from its nameplate; invalid_argument
// "Invalid voltage sensor nameplate" when it cannot be used.
ChannelScale voltageNameplateScale(InputKind kind, const VoltageNameplate& nameplate);

// Multi-point loading calibration: raw codes to loads, interpolated by the
// points. The points are sorted by raw code.
ChannelScale loadingCalibration(CalibrationPoints points, std::string methodId);

// IEPE sensitivity fit through the origin: measured RMS volts to reference
// amplitude at a reference frequency.
ChannelScale iepeCalibration(CalibrationPoints points, std::string methodId, double referenceFrequencyHz);

// Checks that the first point is the zero-load point and, when apply is set,
// moves it to the natural zero code, keeping every other point's distance to it.
CalibrationPoints applyNaturalZero(CalibrationPoints points, double naturalZero, bool apply);

} // namespace tovrin
