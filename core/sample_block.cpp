/*
 * Reads a block's samples as doubles, whichever type they are stored in, picks the input that a
 * channel scale works on, and computes the time of a sample. The x that isOverRange expects is
 * what scaleInput returns for the same scale. A voltage-input scale turns both from the block to
 * its companion. Nothing here changes an existing block: withFlags builds a new one.
 */
#include "core/sample_block.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tovrin {

std::uint64_t SampleBlock::sampleCount() const {
    return std::visit([](const auto& samples) { return static_cast<std::uint64_t>(samples.size()); }, values);
}

double SampleBlock::value(std::uint64_t i) const {
    return std::visit(
        [i](const auto& samples) -> double {
            if (i >= samples.size()) {
                throw std::out_of_range("Sample index out of range");
            }
            return static_cast<double>(samples[i]);
        },
        values);
}

double SampleBlock::scaleInput(std::uint64_t i, const ChannelScale& scale) const {
    if (scale.voltageInput) {
        if (!companion) {
            return std::numeric_limits<double>::quiet_NaN();
        }
        // A companion with fewer samples than this block throws out_of_range here for an i past
        // its end, while a missing companion gives NaN above.
        return companion->value(i) / 1000.0; // nanovolts to microvolts
    }
    return value(i);
}

bool SampleBlock::isOverRange(const ChannelScale& scale, double x) const {
    if (scaleOverRange(scale, x)) {
        return true;
    }
    // The flag speaks for the whole block, so with no points one over-range sample marks every
    // sample of it.
    if (scale.points.empty() && (flags & SampleFlags::overRange) != 0) {
        return true;
    }
    return scale.voltageInput && companion && (companion->flags & SampleFlags::overRange) != 0;
}

SampleBlockPtr withFlags(const SampleBlock& block, std::uint32_t flags) {
    // The sample vector is copied as well, so the cost grows with the block's length.
    auto copy = std::make_shared<SampleBlock>(block);
    copy->flags = flags;
    return copy;
}

double sampleTimestamp(const SampleBlock& block, std::uint64_t i) {
    const std::uint64_t n = block.firstIndex;
    // Compares i with the room left above n, because n + i itself would wrap: with n at the
    // maximum, i = 1 overflows and i = 0 does not.
    const bool overflows = i > std::numeric_limits<std::uint64_t>::max() - n;
    double t = 0.0;
    if (block.samplePeriod) {
        if (!block.timeAnchor) {
            throw std::runtime_error("Sample period requires time anchor");
        }
        if (overflows) {
            throw std::runtime_error("Sample index overflow");
        }
        const double period = *block.samplePeriod;
        if (!std::isfinite(period) || period <= 0.0) {
            throw std::runtime_error("Invalid sample period");
        }
        // Counts from the anchor and leaves firstIndex out: anchor 2.0, period 0.5 and i = 3 give
        // 3.5 s.
        t = *block.timeAnchor + period * static_cast<double>(i);
    } else {
        if (overflows) {
            throw std::runtime_error("Sample index overflow");
        }
        const double hz = sampleRateHz(block.rate);
        // An anchor describes the block's first sample; without one the time
        // runs from the start of the stream.
        t = block.timeAnchor ? *block.timeAnchor + static_cast<double>(i) / hz
                             : static_cast<double>(n + i) / hz;
    }
    // Phrased as what is accepted, then negated, so that NaN, which fails every comparison, is
    // refused along with negative and infinite times.
    if (!(t == 0.0 || (t > 0.0 && std::isfinite(t)))) {
        throw std::runtime_error("Invalid sample timestamp");
    }
    return t;
}

} // namespace tovrin
