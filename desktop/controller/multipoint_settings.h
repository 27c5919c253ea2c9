#pragma once

// What a multipoint curve is made for: the unit of the reference values, the
// sensor's full range and, for IEPE accelerometers, the reference frequency
// of the RMS points. The same rules decide whether the user's parameters, a
// stored parameters file or a proposal may be used for a channel.

#include "core/channel_descriptor.h"

#include <QJsonObject>

#include <cstdint>

namespace tovrin::desktop {

struct MultipointSettings {
    std::uint8_t unitCode = 255; // 255: no unit proposed
    double range = 0.0;          // full range in that unit
    double referenceFrequencyHz = 0.0; // 0 except for IEPE inputs
};

// The range bounds of a curve's parameters, both inclusive.
inline constexpr double kMinMultipointRange = 0.001;
inline constexpr double kMaxMultipointRange = 16777.215;

// Whether the parameters suit the channel: a unit the channel may use (an
// instrument's bridge input only what the instrument can store, codes 0 to
// 50; a simulated bridge, IEPE or voltage input any unit of the table; an
// engineering input none), a finite range from 0.001 to 16777.215, and for
// IEPE a finite reference frequency of at least 1 Hz below half the sample
// rate, for every other input exactly 0.
bool validMultipointSettings(const ChannelDescriptor& channel, const MultipointSettings& settings);

// Parameters read from a parameters file or a binding object: "unitCode" an
// integer 0 to 255 (absent: refused), "range" and "referenceFrequencyHz"
// numbers (absent: 0).
struct ParsedMultipointSettings {
    MultipointSettings settings;
    bool valid = false;
};
ParsedMultipointSettings parseMultipointSettings(const QJsonObject& object, const ChannelDescriptor& channel);

// Half away from zero, to the thousandth: the resolution in which an
// instrument stores loads and ranges.
double roundToThousandths(double value);

} // namespace tovrin::desktop
