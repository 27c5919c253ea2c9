#include "core/envelope.h"

#include <stdexcept>

namespace tovrin {
namespace {

__extension__ typedef unsigned __int128 UInt128;

// Collects emitted points and carries the flags of the points dropped
// between two emitted ones.
class EnvelopeBuilder {
public:
    EnvelopeBuilder(std::span<const SeriesPoint> series, std::size_t capacity) : series_(series) {
        output_.reserve(capacity);
    }

    void emitFirst() {
        output_.push_back(series_.front());
        previous_ = 0;
    }

    void emit(std::size_t index) {
        SeriesPoint point = series_[index];
        bool droppedGap = false;
        bool droppedAlarm = false;
        for (std::size_t k = previous_ + 1; k < index; ++k) {
            droppedGap = droppedGap || series_[k].gap != 0;
            droppedAlarm = droppedAlarm || series_[k].overRange != 0;
        }
        // A gap before a dropped point is a gap before this one; an alarm of a
        // dropped point shows here unless the previous point already shows one.
        if (droppedGap && point.gap == 0) {
            point.gap = 1;
        }
        if (droppedAlarm && point.overRange == 0 && output_.back().overRange == 0) {
            point.overRange = 1;
        }
        output_.push_back(point);
        previous_ = index;
    }

    std::vector<SeriesPoint> take() { return std::move(output_); }

private:
    std::span<const SeriesPoint> series_;
    std::vector<SeriesPoint> output_;
    std::size_t previous_ = 0;
};

} // namespace

std::vector<SeriesPoint> minMaxEnvelope(std::span<const SeriesPoint> series, std::uint64_t maxPoints) {
    if (maxPoints < 4) {
        throw std::invalid_argument("Envelope needs at least four points");
    }
    const std::uint64_t n = series.size();
    if (n <= maxPoints) {
        return {series.begin(), series.end()};
    }
    const std::uint64_t buckets = (maxPoints - 2) / 2;
    const std::uint64_t inner = n - 2; // indices 1 to n - 2 are bucketed
    // The bucket bounds are (n - 2) × b / B; the product can exceed 64 bits.
    const auto bound = [&](std::uint64_t b) {
        return static_cast<std::size_t>(1 + static_cast<std::uint64_t>(UInt128{inner} * b / buckets));
    };

    EnvelopeBuilder builder(series, static_cast<std::size_t>(2 + 2 * buckets));
    builder.emitFirst();
    for (std::uint64_t b = 0; b < buckets; ++b) {
        const std::size_t begin = bound(b);
        const std::size_t end = bound(b + 1);
        if (begin >= end) {
            continue;
        }
        std::size_t minimum = begin;
        std::size_t maximum = begin;
        for (std::size_t i = begin + 1; i < end; ++i) {
            if (series[i].value < series[minimum].value) {
                minimum = i;
            }
            if (series[maximum].value < series[i].value) {
                maximum = i;
            }
        }
        const std::size_t first = minimum < maximum ? minimum : maximum;
        const std::size_t second = minimum < maximum ? maximum : minimum;
        builder.emit(first);
        if (second != first) {
            builder.emit(second);
        }
    }
    builder.emit(static_cast<std::size_t>(n - 1));
    return builder.take();
}

} // namespace tovrin
