#pragma once

// The bin rules of the spectrum display: which bins a shown frequency range
// admits, the main peak of the reading, the peak a pointer lands on and the
// one-bin step of a cursor that follows a drifting peak. Pure functions of the
// amplitudes, so the panel, the plot and the tests share one definition.

#include "core/fft_amplitude.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace tovrin::desktop {

// The last bin the cursor and the peak searches may use for a shown maximum
// of maxHz: min(bins - 1, floor(maxHz / binWidthHz + 1e-10)). The small
// allowance keeps a maximum that is an exact multiple of the bin width from
// losing its own bin to rounding. 0 for a spectrum without bins.
std::size_t lastCursorBin(const AmplitudeSpectrum& spectrum, double maxHz);

// The last bin the curve is drawn through: min(bins - 1, ceil(maxHz /
// binWidthHz)), so the curve reaches the right edge of the plot.
std::size_t lastPaintedBin(const AmplitudeSpectrum& spectrum, double maxHz);

// The largest peak among bins 1 … floor(maxHz / binWidthHz): a bin that
// rises above the bin below it and is not below the bin above it. The DC bin
// is never a peak, nor is a bin on the slope down from it (a slow signal's
// leakage into bin 1 is no peak at Δf); the first of equal peaks wins. Empty
// when that range holds no peak.
std::optional<std::size_t> mainPeakBin(const AmplitudeSpectrum& spectrum, double maxHz);

// The bin a pointer at fractional bin position pointer picks: the largest
// amplitude among the bins within radius of it (clamped to 0 … last); of
// equal amplitudes the one nearer the pointer, the lower on a tie.
std::size_t nearestPeakBin(const std::vector<double>& amplitudes, double pointer, double radius,
                           std::size_t last);

// How far the cursor may stray from where the user pointed while following,
// and by how much a neighbour must exceed the cursor's bin to draw it over.
struct FollowRule {
    std::size_t reachBins;
    double gain;
};
FollowRule followRule(SpectrumResolution resolution);

// Where a following cursor goes in a new spectrum: the largest bin within one
// bin of cursor, within the rule's reach of anchor and at most last, when it
// exceeds the cursor's bin by the rule's gain; otherwise the cursor stays.
std::size_t followedPeakBin(const std::vector<double>& amplitudes, std::size_t cursor, std::size_t anchor,
                            std::size_t last, SpectrumResolution resolution);

} // namespace tovrin::desktop
