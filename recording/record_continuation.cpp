/*
 * Decides whether a sample block directly follows a record and appends it. appendToRecord repeats
 * none of the tests, so continuesRecord must have answered true first; it ensures equal sample
 * types and consecutive indices.
 */
#include "recording/record_continuation.h"

#include "recording/recording_format.h"

#include <algorithm>
#include <limits>

namespace tovrin {

double lastSampleTimestamp(const SampleBlock& block) {
    const std::uint64_t count = block.sampleCount();
    return count == 0 ? 0.0 : sampleTimestamp(block, count - 1);
}

bool continuesRecord(const SampleBlock& e, double lastTimestamp, const SampleBlock& b) {
    const std::uint64_t eCount = e.sampleCount();
    const std::uint64_t bCount = b.sampleCount();
    if (eCount == 0 || bCount == 0 || e.values.index() != b.values.index()) {
        return false;
    }
    // A block flagged as a gap starts a new record even when both flags agree.
    if (!sameSampleRate(e.rate, b.rate) || e.flags != b.flags || (b.flags & SampleFlags::gap) != 0) {
        return false;
    }
    // The first test keeps the sum in the second from wrapping.
    if (e.firstIndex > std::numeric_limits<std::uint64_t>::max() - eCount ||
        e.firstIndex + eCount != b.firstIndex) {
        return false;
    }
    if (eCount + bCount > kMaxRecordSamples) {
        return false;
    }
    if (e.timeAnchor.has_value() != b.timeAnchor.has_value()) {
        return false;
    }
    if (!b.timeAnchor) {
        return e.deviceTimeMs == b.deviceTimeMs;
    }
    const double t0 = sampleTimestamp(b, 0);
    const double step = t0 - lastTimestamp;
    // The allowance is four sample periods or 0.5 s, whichever is longer: 2 s at 2 Hz, 0.5 s at
    // 1000 Hz.
    return t0 > lastTimestamp && step <= std::max(4.0 / sampleRateHz(b.rate), 0.5);
}

double appendToRecord(SampleBlock& record, const SampleBlock& b) {
    std::visit(
        [&](auto& target) {
            using Samples = std::decay_t<decltype(target)>;
            const auto& source = std::get<Samples>(b.values);
            target.insert(target.end(), source.begin(), source.end());
        },
        record.values);
    const double last = lastSampleTimestamp(b);
    if (record.timeAnchor) {
        const double count = static_cast<double>(record.sampleCount());
        // Spreads the period over the whole record: 1000 samples ending 9.99 s after the anchor
        // give 0.01 s.
        record.samplePeriod = (last - *record.timeAnchor) / (count - 1.0);
    }
    return last;
}

} // namespace tovrin
