/*
 * Converts frequencies and pointer positions into bin indexes and picks peaks among the
 * amplitudes, keeping no state between calls. Frequencies are divided by the bin width and clamped
 * to the spectrum before they serve as indexes. A pointer search yields the bin a cursor starts
 * from; the follow step then moves that cursor by at most one bin per call, measured against an
 * anchor the caller holds.
 */
#include "desktop/displays/frequency_peak.h"

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

// A bin position as an index of a spectrum with bins bins: clamped first, so
// a huge ratio (a tiny or zero bin width) or NaN never reaches the cast.
std::size_t clampedBin(double position, std::size_t bins) {
    // The negated comparison is also true for NaN. Zero bins must return here, before bins - 1
    // wraps.
    if (bins == 0 || !(position > 0.0)) {
        return 0;
    }
    const double highest = static_cast<double>(bins - 1);
    return position >= highest ? bins - 1 : static_cast<std::size_t>(position);
}

double binsIn(const AmplitudeSpectrum& spectrum, double hz) {
    return hz / spectrum.binWidthHz;
}

double distance(double a, double b) {
    return std::abs(a - b);
}

} // namespace

std::size_t lastCursorBin(const AmplitudeSpectrum& spectrum, double maxHz) {
    // For example, 0.3 / 0.1 comes out just below 3 in floating point; the allowance lifts it
    // over, so bin 3 stays reachable.
    return clampedBin(std::floor(binsIn(spectrum, maxHz) + 1e-10), spectrum.amplitudes.size());
}

std::size_t lastPaintedBin(const AmplitudeSpectrum& spectrum, double maxHz) {
    // At 10 Hz with 4 Hz bins the ratio is 2.5: the curve runs to bin 3, while the cursor stops at
    // bin 2.
    return clampedBin(std::ceil(binsIn(spectrum, maxHz)), spectrum.amplitudes.size());
}

std::optional<std::size_t> mainPeakBin(const AmplitudeSpectrum& spectrum, double maxHz) {
    const std::vector<double>& amplitudes = spectrum.amplitudes;
    // A range narrower than one bin holds only DC. Written negated so that a NaN ratio is rejected
    // too.
    if (amplitudes.size() < 2 || !(std::floor(binsIn(spectrum, maxHz)) >= 1.0)) {
        return std::nullopt;
    }
    const std::size_t top = clampedBin(std::floor(binsIn(spectrum, maxHz)), amplitudes.size());
    std::optional<std::size_t> best;
    for (std::size_t i = 1; i <= top; ++i) {
        const bool rises = amplitudes[i] > amplitudes[i - 1];
        // The neighbour above is read even when it lies beyond top, so a slope still climbing at
        // the shown limit is no peak. In 1, 3, 3, 2 the first 3 counts and the second does not
        // rise.
        const bool holds = i + 1 == amplitudes.size() || amplitudes[i] >= amplitudes[i + 1];
        if (rises && holds && (!best || amplitudes[i] > amplitudes[*best])) {
            best = i;
        }
    }
    return best;
}

std::size_t nearestPeakBin(const std::vector<double>& amplitudes, double pointer, double radius,
                           std::size_t last) {
    if (amplitudes.empty()) {
        return 0;
    }
    last = std::min(last, amplitudes.size() - 1);
    // Rounding inward keeps only bins within the radius: pointer 4.3 with radius 1 searches bins 4
    // to 5.
    const std::size_t lo = std::min(last, clampedBin(std::ceil(std::max(pointer - radius, 0.0)), last + 1));
    const std::size_t hi = std::min(last, clampedBin(std::floor(pointer + radius), last + 1));
    std::size_t best = lo;
    for (std::size_t i = lo + 1; i <= hi; ++i) {
        const bool larger = amplitudes[i] > amplitudes[best];
        const bool nearerTie = amplitudes[i] == amplitudes[best] &&
                               distance(static_cast<double>(i), pointer) < distance(static_cast<double>(best), pointer);
        if (larger || nearerTie) {
            best = i;
        }
    }
    return best;
}

FollowRule followRule(SpectrumResolution resolution) {
    return resolution == SpectrumResolution::High ? FollowRule{3, 1.05} : FollowRule{1, 1.15};
}

std::size_t followedPeakBin(const std::vector<double>& amplitudes, std::size_t cursor, std::size_t anchor,
                            std::size_t last, SpectrumResolution resolution) {
    if (cursor >= amplitudes.size()) {
        return cursor;
    }
    const FollowRule rule = followRule(resolution);
    // Intersects the anchor's reach with one step around the cursor, guarding the unsigned
    // subtractions. At high resolution, anchor 10 and cursor 12 give 11 to 13.
    const std::size_t lowest = std::max({anchor > rule.reachBins ? anchor - rule.reachBins : 0,
                                         cursor > 0 ? cursor - 1 : 0});
    const std::size_t highest = std::min({anchor + rule.reachBins, last, cursor + 1, amplitudes.size() - 1});
    // Happens when the cursor lies too far from the anchor for a single step, as with anchor 10,
    // cursor 13 and a reach of 1.
    if (lowest > highest) {
        return cursor;
    }
    std::size_t best = lowest;
    for (std::size_t i = lowest + 1; i <= highest; ++i) {
        const bool larger = amplitudes[i] > amplitudes[best];
        const bool nearerTie = amplitudes[i] == amplitudes[best] &&
                               distance(static_cast<double>(i), static_cast<double>(cursor)) <
                                   distance(static_cast<double>(best), static_cast<double>(cursor));
        if (larger || nearerTie) {
            best = i;
        }
    }
    // The gain keeps noise from shaking the cursor: at 1.05, a bin of 2.0 is left only for more
    // than 2.1.
    if (best != cursor && amplitudes[best] > amplitudes[cursor] * rule.gain) {
        return best;
    }
    return cursor;
}

} // namespace tovrin::desktop
