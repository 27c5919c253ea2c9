#pragma once

// The sensitivity of a bridge template, one rule for the encoder and the
// decoder. A template does not store the sensitivity: it stores the physical
// and electrical ranges as 32-bit floats, and a reader derives the sensitivity
// from their spans. A range that is narrow against its own magnitude loses its
// electrical span in that rounding, so the encoder checks what a reader will
// derive, not only what it was asked to write.

#include <algorithm>
#include <cmath>

namespace tovrin::vmt620::teds_sensitivity {

inline constexpr double kSmallest = 1e-6;
inline constexpr double kLargest = 1000.0;

// Single-precision storage moves a sensitivity at the edge of the band by a
// few units in the last place of a float (2^-24 relative each).
inline constexpr double kStorageSlack = 0x1p-20;

inline bool isRequested(double mvPerV) {
    const double magnitude = std::abs(mvPerV);
    return std::isfinite(mvPerV) && magnitude >= kSmallest && magnitude <= kLargest;
}

inline bool isStored(double mvPerV) {
    const double magnitude = std::abs(mvPerV);
    return std::isfinite(mvPerV) && magnitude >= kSmallest * (1.0 - kStorageSlack) &&
           magnitude <= kLargest * (1.0 + kStorageSlack);
}

// How far the derived sensitivity may stray from the one written before the
// range counts as too narrow to store: ranges down to a thousandth of their
// full scale still carry four significant digits.
inline constexpr double kReadBackTolerance = 1e-4;

inline bool readsBack(double writtenMvPerV, double derivedMvPerV) {
    return std::abs(derivedMvPerV / writtenMvPerV - 1.0) <= kReadBackTolerance;
}

// What a reader derives from the stored floats; the electrical values are in V/V.
inline double derivedMvPerV(float physicalMin, float physicalMax, float electricalMin, float electricalMax) {
    const double fullScale = std::max(std::abs(double{physicalMin}), std::abs(double{physicalMax}));
    const double electricalSpan = double{electricalMax} * 1000.0 - double{electricalMin} * 1000.0;
    return fullScale * electricalSpan / (double{physicalMax} - double{physicalMin});
}

} // namespace tovrin::vmt620::teds_sensitivity
