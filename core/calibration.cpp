/*
 * Builds the ChannelScale that turns a channel's raw codes or voltages into engineering values,
 * either from a sensor's nameplate or from measured calibration points. The two bridge nameplate
 * builders share one usability check and answer a scale marked invalid when it fails, while the
 * voltage and calibration builders throw invalid_argument. The calibration builders sort their
 * points by input before comparing neighbours, so the order of entry does not matter to them; the
 * natural zero shift, however, relies on the zero-load point coming first.
 */
#include "core/calibration.h"

#include "core/units.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace tovrin {
namespace {

constexpr std::size_t kMinCalibrationPoints = 2;
constexpr std::size_t kMaxCalibrationPoints = 11;
constexpr double kAdcFullScale = 8388608.0; // 2^23: raw code of a full-scale input at gain 1
constexpr double kMinReferenceFrequencyHz = 1.0;

// Factor 1 and offset 0 leave the input unchanged; the cleared valid flag tells this scale from a
// real one with the same numbers.
ChannelScale unconfiguredScale() {
    ChannelScale scale;
    scale.revision = kScaleRawUnconfigured;
    scale.factor = 1.0;
    scale.offset = 0.0;
    scale.valid = false;
    return scale;
}

// The nameplate a bridge scale can be built from, or null.
const BridgeSettings* usableBridgeNameplate(const InputConfiguration& configuration,
                                            const SensorInfo& sensor) {
    // A gain of zero would put a zero in the divisor of ratiometricScale.
    if (!configuration.sixWire || configuration.gain == 0) {
        return nullptr;
    }
    const auto& settings = sensor.bridgeSettings;
    if (!settings || !settings->valid || !unitInfo(settings->unitCode)) {
        return nullptr;
    }
    // Both bridge scales divide by the sensitivity. A negative one is accepted and gives a falling
    // scale.
    if (!std::isfinite(settings->sensitivityMvPerV) || settings->sensitivityMvPerV == 0.0) {
        return nullptr;
    }
    if (!std::isfinite(settings->range) || settings->range <= 0.0) {
        return nullptr;
    }
    // Points into the caller's sensor, so it must not be used after that sensor is gone.
    return &*settings;
}

// Sorts by input; an input that is not a number sorts first, so that the
// point-by-point checks report it as unusable. Plain `<` on NaN would break
// the ordering the sort relies on.
void sortByInput(CalibrationPoints& points) {
    std::stable_sort(points.begin(), points.end(), [](const CalibrationPoint& a, const CalibrationPoint& b) {
        const bool aNan = std::isnan(a.first);
        const bool bNan = std::isnan(b.first);
        if (aNan || bNan) {
            // Two NaN inputs count as equal and a NaN comes before any number, which keeps the
            // ordering strict.
            return aNan && !bNan;
        }
        return a.first < b.first;
    });
}

bool storableLoadingPoint(const CalibrationPoint& point) {
    const auto& [raw, load] = point;
    return std::isfinite(raw) && raw >= kMinRawCode && raw <= kMaxRawCode && std::isfinite(load) &&
           std::fabs(load) <= kMaxStoredLoad;
}

} // namespace

// Stricter than usableBridgeNameplate, as it also caps the sensitivity and the range. Settings
// that pass are returned unchanged; the first failing check decides the message.
BridgeSettings validateBridgeSensor(const BridgeSettings& settings) {
    if (!settings.valid || settings.unitCode >= kUnitCount) {
        throw std::invalid_argument("请选择传感器单位");
    }
    const double sensitivity = settings.sensitivityMvPerV;
    if (!std::isfinite(sensitivity) || sensitivity == 0.0 || std::fabs(sensitivity) > 100.0) {
        throw std::invalid_argument("传感器灵敏度须为非零数，范围 -100 至 100 mV/V");
    }
    if (!std::isfinite(settings.range) || settings.range <= 0.0 || settings.range > kMaxStoredRange) {
        throw std::invalid_argument("量程须大于 0，最大为 16777.215（所选单位）");
    }
    return settings;
}

ChannelScale ratiometricScale(const InputConfiguration& configuration, const SensorInfo& sensor) {
    const BridgeSettings* nameplate = usableBridgeNameplate(configuration, sensor);
    if (!nameplate) {
        return unconfiguredScale();
    }
    // The raw code at the rated output (gain × 2^23 × sensitivity / 1000) maps to the range.
    ChannelScale scale;
    scale.revision = kScaleNameplateRatiometric;
    // For example, gain 128, 2 mV/V and range 1000 put the rated output at code 128 × 8388608 × 2
    // / 1000 = 2147483.648, which this factor maps to 1000.
    scale.factor = nameplate->range * 1000.0 /
                   (nameplate->sensitivityMvPerV * (static_cast<double>(configuration.gain) * kAdcFullScale));
    scale.offset = 0.0;
    scale.valid = true;
    scale.outputRange = nameplate->range;
    scale.baseOffset = 0.0;
    return scale;
}

ChannelScale electricalScale(const InputConfiguration& configuration, const SensorInfo& sensor,
                             double excitationVolts) {
    const BridgeSettings* nameplate = usableBridgeNameplate(configuration, sensor);
    if (!nameplate || !std::isfinite(excitationVolts) || excitationVolts <= 0.0) {
        return unconfiguredScale();
    }
    // The rated output of excitation × sensitivity mV, in microvolts, maps to the range.
    ChannelScale scale;
    scale.revision = kScaleNameplateElectrical;
    // For example, 5 V and 2 mV/V give 10 mV, or 10000 microvolts, at rated output; with range
    // 1000 the factor is 0.1.
    scale.factor = nameplate->range / ((excitationVolts * 1000.0) * nameplate->sensitivityMvPerV);
    scale.offset = 0.0;
    scale.valid = true;
    // Makes BlockSampleReader take its scale input from the companion samples instead of this
    // channel's raw codes.
    scale.voltageInput = true;
    scale.outputRange = nameplate->range;
    scale.baseOffset = 0.0;
    return scale;
}

ChannelScale voltageNameplateScale(InputKind kind, const VoltageNameplate& nameplate) {
    const auto refuse = [] { return std::invalid_argument("Invalid voltage sensor nameplate"); };
    if (kind == InputKind::bridge) {
        throw refuse();
    }
    if (!std::isfinite(nameplate.sensitivity) || nameplate.sensitivity == 0.0 ||
        !std::isfinite(nameplate.zeroVolts) || !unitInfo(nameplate.unitCode) ||
        !std::isfinite(nameplate.range) || nameplate.range < 0.0 || nameplate.range > kMaxStoredRange) {
        throw refuse();
    }
    if (kind == InputKind::iepe && (nameplate.sensitivity < 0.0 || nameplate.zeroVolts != 0.0)) {
        throw refuse();
    }
    // Volts × 1000 are millivolts, divided by a sensitivity in mV per unit;
    // engineering inputs give their sensitivity in V per unit.
    const double factor = (kind == InputKind::engineering ? 1.0 : 1000.0) / nameplate.sensitivity;
    // A finite, non-zero sensitivity can still be so small that the division overflows to
    // infinity.
    if (!std::isfinite(factor)) {
        throw refuse();
    }
    // Places the value 0 at zeroVolts. With 100 mV per unit and a zero of 2.5 V, the factor is 10
    // and the offset -25, so 3.5 V reads 10.
    const double offset = -(nameplate.zeroVolts * factor);
    if (!std::isfinite(offset)) {
        throw refuse();
    }
    ChannelScale scale;
    scale.revision = kScaleVoltageNameplate;
    scale.factor = factor;
    scale.offset = offset;
    scale.valid = true;
    // A range of 0 is accepted and means none is given, so outputRange keeps its default.
    if (nameplate.range > 0.0) {
        scale.outputRange = nameplate.range;
    }
    // Equal to the offset, so the zero shift (offset - baseOffset) is 0 and the range check
    // applies to the value itself.
    scale.baseOffset = offset;
    return scale;
}

ChannelScale loadingCalibration(CalibrationPoints points, std::string methodId) {
    if (points.size() < kMinCalibrationPoints || points.size() > kMaxCalibrationPoints) {
        throw std::invalid_argument("标定需要 2 至 11 个有效加载点");
    }
    sortByInput(points);
    int direction = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Runs before the point is compared with its neighbour, so a NaN is refused here and never
        // reaches the comparisons below.
        if (!storableLoadingPoint(points[i])) {
            throw std::invalid_argument("标定点超出设备可保存的范围");
        }
        if (i == 0) {
            continue;
        }
        const auto& [raw, load] = points[i];
        const auto& [previousRaw, previousLoad] = points[i - 1];
        // After the sort, only an equal raw code can meet the first condition.
        if (raw <= previousRaw || load == previousLoad) {
            throw std::invalid_argument("加载点的原始码或载荷重复，无法建立标定曲线");
        }
        // The first pair sets the direction and later pairs must keep it: loads 0, -50, -100 pass,
        // while 0, 50, 40 fail at the third point.
        const int step = load > previousLoad ? 1 : -1;
        if (direction == 0) {
            direction = step;
        } else if (step != direction) {
            throw std::invalid_argument("载荷与原始码不单调，请检查加载方向和采集点");
        }
    }
    ChannelScale scale;
    scale.revision = std::move(methodId);
    scale.factor = 1.0;
    scale.offset = 0.0;
    scale.valid = true;
    scale.points = std::move(points);
    scale.baseOffset = 0.0;
    return scale;
}

ChannelScale iepeCalibration(CalibrationPoints points, std::string methodId, double referenceFrequencyHz) {
    const bool usable =
        std::isfinite(referenceFrequencyHz) && referenceFrequencyHz >= kMinReferenceFrequencyHz &&
        points.size() >= kMinCalibrationPoints && points.size() <= kMaxCalibrationPoints &&
        std::all_of(points.begin(), points.end(), [](const CalibrationPoint& point) {
            return std::isfinite(point.first) && point.first > 0.0 && std::isfinite(point.second) &&
                   point.second > 0.0;
        });
    if (!usable) {
        throw std::invalid_argument("IEPE 标定需要 2 至 11 个有效的正 RMS 点和参考频率");
    }
    sortByInput(points);
    for (std::size_t i = 1; i < points.size(); ++i) {
        // Strict growth of both columns also rules out duplicates.
        if (points[i].first <= points[i - 1].first || points[i].second <= points[i - 1].second) {
            throw std::invalid_argument("IEPE 标定的实测电压与参考幅值必须同向递增，且不能重复");
        }
    }
    // Least-squares line through the origin.
    double sumProducts = 0.0;
    // The slope is sum(volts × amplitude) / sum(volts²). Points (1, 10) and (2, 22) give 54 / 5 =
    // 10.8.
    double sumSquares = 0.0;
    for (const auto& [volts, amplitude] : points) {
        sumProducts = std::fma(volts, amplitude, sumProducts);
        sumSquares = std::fma(volts, volts, sumSquares);
    }
    // Inputs are positive, but their squares can still underflow to zero.
    const double sensitivity = sumSquares > 0.0 ? sumProducts / sumSquares : 0.0;
    // Also catches sums that overflowed, including infinity divided by infinity, which is NaN.
    if (!std::isfinite(sensitivity) || !(sensitivity > 0.0)) {
        throw std::invalid_argument("IEPE 标定拟合的灵敏度无效");
    }
    ChannelScale scale;
    scale.revision = std::move(methodId);
    scale.factor = sensitivity;
    scale.offset = 0.0;
    scale.valid = true;
    scale.points = std::move(points);
    scale.referenceFrequencyHz = referenceFrequencyHz;
    scale.baseOffset = 0.0;
    return scale;
}

// Checks the first point as passed in, so call it before any sort: where codes fall as load grows,
// sorting moves the zero point to the end. When apply is false, naturalZero is ignored, even if it
// is NaN.
CalibrationPoints applyNaturalZero(CalibrationPoints points, double naturalZero, bool apply) {
    if (points.empty() || points.front().second != 0.0) {
        throw std::invalid_argument("首个加载点必须是零加载点，目标载荷为 0");
    }
    if (apply) {
        if (!std::isfinite(naturalZero)) {
            throw std::invalid_argument("自然零点无效");
        }
        // Every input moves by the same amount, so the spacing stays. With a first input of 1200
        // and a natural zero of 1000, 1200 becomes 1000 and 5200 becomes 5000.
        const double shift = points.front().first - naturalZero;
        for (auto& point : points) {
            point.first -= shift;
        }
    }
    return points;
}

} // namespace tovrin
