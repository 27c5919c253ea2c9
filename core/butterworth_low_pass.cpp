#include "core/butterworth_low_pass.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace tovrin {
namespace {

// 2 cos((2k + 1) pi / 16): the most damped pole pair first.
constexpr std::array<double, 4> kDamping{
    1.9615705608064609,
    1.6629392246050905,
    1.1111404660392046,
    0.39018064403225666,
};

} // namespace

double lowPassCutoffHz(const LowPassSettings& settings, double inputHz) {
    const bool divisorValid = settings.divisor == 1 || settings.divisor == 2 || settings.divisor == 4;
    if (!divisorValid || !std::isfinite(settings.cutoffHz) || settings.cutoffHz < 0.0) {
        throw std::invalid_argument("低通设置无效");
    }
    const double outputHz = inputHz / static_cast<double>(settings.divisor);
    const double cutoff = settings.cutoffHz == 0.0 ? 0.25 * outputHz : settings.cutoffHz;
    // Without decimation the limit is the input's Nyquist frequency; with it,
    // half of the new Nyquist frequency so that little aliases into the output.
    const bool allowed = settings.divisor == 1 ? cutoff < 0.5 * outputHz : cutoff <= 0.25 * outputHz;
    if (!allowed) {
        throw std::invalid_argument("截止频率超出当前采样率允许范围");
    }
    return cutoff;
}

ButterworthLowPass ButterworthLowPass::design(const LowPassSettings& settings, const SampleRate& inputRate) {
    const double fs = sampleRateHz(inputRate);
    const double fc = lowPassCutoffHz(settings, fs);
    // Bilinear transform with the cut-off pre-warped at the input rate.
    const double k = std::tan(std::numbers::pi * fc / fs);
    const double k2 = k * k;
    ButterworthLowPass filter;
    for (std::size_t i = 0; i < filter.sections.size(); ++i) {
        const double d = kDamping[i];
        const double n = 1.0 / (k2 + d * k + 1.0);
        ButterworthSection& section = filter.sections[i];
        section.b0 = k2 * n;
        section.a1 = 2.0 * (k2 - 1.0) * n;
        section.a2 = (k2 - d * k + 1.0) * n;
        section.s1 = 0.0;
        section.s2 = 0.0;
    }
    filter.primed = false;
    return filter;
}

} // namespace tovrin
