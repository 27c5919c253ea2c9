#pragma once

// The scale of an IEPE or voltage input's calibration curve. The points'
// abscissas are input volts (RMS volts for IEPE) measured on the input's
// calibrated voltage range, so a curve only makes sense inside that range.

#include "core/channel_descriptor.h"
#include "core/device_records.h"

#include <optional>
#include <string>

namespace tovrin::desktop {

// The channel must be an IEPE or voltage input with a voltage limit above 0
// and an input calibration revision, and every abscissa finite and within
// the limit in magnitude: invalid_argument "标定点必须在已校准的电压输入量程内"
// otherwise. IEPE: the reference frequency must be given, finite, at least
// 1 Hz and below half the channel's rate (invalid_argument
// "参考频率须至少为 1 Hz，且低于采样率的一半。"); the scale is the IEPE fit.
// Voltage input: the loading calibration over the points. Texts translated;
// the core builders refuse unusable points with their own texts.
ChannelScale voltageInputCalibrationScale(const ChannelDescriptor& channel, CalibrationPoints points,
                                          std::string revision, std::optional<double> referenceFrequencyHz);

} // namespace tovrin::desktop
