#include "desktop/controller/low_pass_validation.h"

#include "core/butterworth_low_pass.h"

namespace tovrin::desktop {

double validateLowPass(const LowPassSettings& settings, double sampleRateHz) {
    // The same rule the engine's filter applies, so the editor never accepts
    // settings that the next acquisition would refuse.
    return lowPassCutoffHz(settings, sampleRateHz);
}

} // namespace tovrin::desktop
