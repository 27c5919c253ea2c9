#pragma once

#include "core/math_channel_definition.h"

namespace tovrin::desktop {

// The cut-off in hertz that a low-pass with these settings uses on an input
// sampled at sampleRateHz: the given cut-off, or a quarter of the decimated
// rate when it is 0. Throws invalid_argument "低通设置无效" (divisor not 1, 2
// or 4, cut-off negative or not finite) or "截止频率超出当前采样率允许范围"
// (without decimation at or above half the rate, with decimation above a
// quarter of the decimated rate); the texts are the engine's own and are
// translated where they are shown.
double validateLowPass(const LowPassSettings& settings, double sampleRateHz);

} // namespace tovrin::desktop
