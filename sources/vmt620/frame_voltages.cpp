/*
 * Gives each sample of an electrical frame a voltage in nanovolts and a flag. A value the
 * instrument marks valid is preferred, then an extension of the table's end segments, then NaN.
 * Slots from sampleCount on keep 0 and no flag, so callers must not take them for measured zeros.
 */
#include "sources/vmt620/frame_voltages.h"

#include "core/sample_flags.h"

#include <limits>

namespace tovrin::vmt620 {

namespace {

// The rails of the 24-bit converter are clipped, not measured: never extended.
constexpr std::int32_t kLowestExtendedCode = -8388607;
// One step inside the top code 8388607, as the lower limit is one step inside -8388608.
constexpr std::int32_t kHighestExtendedCode = 8388606;

// The line through two table points at code, in nanovolts (the table holds microvolts).
double extended(const std::pair<double, double>& p0, const std::pair<double, double>& p1, std::int32_t code) {
    // From points (1000, 10) and (2000, 20), code 2500 gives 10 + 1500 x 10 / 1000 = 25
    // microvolts, returned as 25000.
    return (p0.second + (code - p0.first) * (p1.second - p0.second) / (p1.first - p0.first)) * 1000.0;
}

} // namespace

FrameVoltages frameVoltages(const SampleFrame& frame, std::size_t sampleCount, const DeviceElectricalTable* table) {
    FrameVoltages result;
    const bool frameInvalid = samplesMarkedInvalid(frame);
    for (std::size_t i = 0; i < sampleCount && i < kElectricalSampleSlots; ++i) {
        const std::int32_t code = frame.codes[i];
        if (((frame.validityMask >> i) & 1U) != 0 && !frameInvalid) {
            result.nanovolts[i] = static_cast<double>(frame.electricalValues[i]);
            continue;
        }
        // The table must hold at least two points, since each end is extended through its outer
        // pair.
        if (table != nullptr && code >= kLowestExtendedCode && code <= kHighestExtendedCode) {
            const auto& points = table->points;
            const std::size_t last = points.size() - 1;
            if (code < points.front().first) {
                result.nanovolts[i] = extended(points[0], points[1], code);
                result.flags[i] = SampleFlags::overRange;
                continue;
            }
            if (code > points[last].first) {
                result.nanovolts[i] = extended(points[last - 1], points[last], code);
                result.flags[i] = SampleFlags::overRange;
                continue;
            }
        }
        // Codes within the table's span also end here: the table is used only beyond its ends, not
        // to replace a value the instrument did not mark valid.
        result.nanovolts[i] = std::numeric_limits<double>::quiet_NaN();
        result.flags[i] = SampleFlags::invalidValue;
    }
    return result;
}

} // namespace tovrin::vmt620
