#pragma once

#include "core/math_channel_definition.h"
#include "core/sample_rate.h"

#include <array>

namespace tovrin {

// Method id of the filter; a filter channel's scale carries it as its revision.
inline constexpr const char* kButterworthLowPassRevision = "butterworth8-lowpass-v1";

// The cut-off in hertz that a filter with these settings uses on an input of
// inputHz: the given one, or a quarter of the output rate when it is 0.
// invalid_argument "低通设置无效" for a divisor other than 1, 2, 4 or a cut-off
// that is negative or not finite; "截止频率超出当前采样率允许范围" when the
// cut-off is too high for the output rate.
double lowPassCutoffHz(const LowPassSettings& settings, double inputHz);

// One second-order section in transposed direct form II. The numerator is
// b0 * (1 + 2 z^-1 + z^-2), the denominator 1 + a1 z^-1 + a2 z^-2.
struct ButterworthSection {
    double b0 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;
    double s1 = 0.0;
    double s2 = 0.0;
};

// Eighth-order Butterworth low-pass made of four sections. When not primed,
// the next step first loads every section with the steady state of its input,
// so the filter starts at the level of the signal without a transient.
struct ButterworthLowPass {
    std::array<ButterworthSection, 4> sections{};
    bool primed = false;

    // Checks the settings against the input rate (lowPassCutoffHz) and
    // designs the filter (not primed); "Invalid sample rate" for a rate with a
    // zero part.
    static ButterworthLowPass design(const LowPassSettings& settings, const SampleRate& inputRate);

    // Filters one finite value. Inline: it runs for every input sample of
    // every filter channel.
    double step(double x) {
        double v = x;
        for (ButterworthSection& section : sections) {
            if (!primed) {
                // The steady state of a constant input v: the output is v.
                section.s1 = v * (1.0 - section.b0);
                section.s2 = v * (section.b0 - section.a2);
            }
            // b0 * v once; doubling it is exact, so 2 * b0 * v is unchanged.
            const double b0v = section.b0 * v;
            const double y = section.s1 + b0v;
            section.s1 = section.s2 - section.a1 * y + (b0v + b0v);
            section.s2 = b0v - section.a2 * y;
            v = y;
        }
        primed = true;
        return v;
    }
};

} // namespace tovrin
