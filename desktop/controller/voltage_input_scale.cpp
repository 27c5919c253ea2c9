/*
 * Checks a calibration curve against the input's calibrated voltage range and then passes it to
 * the core builder for its input kind. The range check applies to both kinds, the frequency check
 * to IEPE alone. Points and revision are moved into the builder, so they must not be used
 * afterwards.
 */
#include "desktop/controller/voltage_input_scale.h"
#include "desktop/controller/channel_helpers.h"

#include "core/calibration.h"
#include "core/sample_rate.h"
#include "core/translation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace tovrin::desktop {
namespace {

constexpr double kMinReferenceFrequencyHz = 1.0;

bool withinCalibratedRange(const ChannelDescriptor& channel, const CalibrationPoints& points) {
    // The limit is tested for presence before it is dereferenced, and the negated comparison also
    // refuses NaN.
    if (!isVoltageInput(channel) || !channel.voltageLimit || !(*channel.voltageLimit > 0.0) ||
        channel.inputCalibrationRevision.empty()) {
        return false;
    }
    const double limit = *channel.voltageLimit;
    // With a limit of 10 V, -10 and 10 pass and 10.01 fails. An empty list passes here, so judging
    // it is left to the core builder.
    return std::all_of(points.begin(), points.end(), [limit](const CalibrationPoint& point) {
        return std::isfinite(point.first) && std::fabs(point.first) <= limit;
    });
}

} // namespace

ChannelScale voltageInputCalibrationScale(const ChannelDescriptor& channel, CalibrationPoints points,
                                          std::string revision, std::optional<double> referenceFrequencyHz) {
    if (!withinCalibratedRange(channel, points)) {
        throw std::invalid_argument(trStdString("标定点必须在已校准的电压输入量程内"));
    }
    // A reference frequency given for a voltage input is ignored.
    if (channel.input == InputKind::voltage) {
        return loadingCalibration(std::move(points), std::move(revision));
    }
    const double nyquistHz = sampleRateHz(channel.rate) / 2.0;
    // At 1000 Hz, frequencies from 1 up to but not including 500 pass. At 2 Hz or slower none can,
    // since half the rate is then no more than the minimum.
    if (!referenceFrequencyHz || !std::isfinite(*referenceFrequencyHz) ||
        !(*referenceFrequencyHz >= kMinReferenceFrequencyHz) || !(*referenceFrequencyHz < nyquistHz)) {
        throw std::invalid_argument(trStdString("参考频率须至少为 1 Hz，且低于采样率的一半。"));
    }
    return iepeCalibration(std::move(points), std::move(revision), *referenceFrequencyHz);
}

} // namespace tovrin::desktop
