#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tovrin {

// A calibration or table point: (input, value).
using ScalePoint = std::pair<double, double>;

// How input values (raw codes, volts, or a companion's microvolts) become
// engineering values, with the scale's own over-range test.
struct ChannelScale {
    std::string revision;            // method id, e.g. "nameplate-ratiometric-adc24"
    double factor = 1.0;
    double offset = 0.0;             // added after the factor or the point interpolation
    bool valid = false;              // an invalid scale passes values through unchanged
    std::vector<ScalePoint> points;  // sorted by input; empty for a linear scale
    bool voltageInput = false;       // input is the voltage companion's microvolts
    std::optional<double> outputRange;
    std::optional<double> referenceFrequencyHz; // IEPE calibration: linear even with points
    double baseOffset = 0.0;         // offset the calibration produced; offset - baseOffset is the zero shift
};

// Method ids the measurement core produces itself.
inline constexpr const char* kScaleNameplateRatiometric = "nameplate-ratiometric-adc24";
inline constexpr const char* kScaleNameplateElectrical = "nameplate-electrical-uv-v1";
inline constexpr const char* kScaleVoltageNameplate = "voltage-nameplate-v1";
inline constexpr const char* kScaleRawUnconfigured = "raw-unconfigured";

// The engineering value of input x.
double applyScale(const ChannelScale& scale, double x);

// Whether input x lies outside what the scale covers.
bool scaleOverRange(const ChannelScale& scale, double x);

} // namespace tovrin
