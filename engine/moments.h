/*
 * Accumulates count, mean, spread, extremes and an alarm flag without storing the values
 * themselves. Single values and whole sets feed the same state, so both can be mixed, and the
 * reported figures are derived from it only on request.
 */
#pragma once

#include "core/series_point.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tovrin {

// Running statistics of a set of values that combine exactly when sets
// merge (Chan's parallel combination of the mean and M2), fed by single
// values and by other sets.
struct Moments {
    std::uint64_t count = 0;
    double mean = 0.0;
    double m2 = 0.0; // sum of squared deviations from the mean
    double sumSquares = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    bool alarm = false;

    static Moments of(std::uint64_t count, double mean, double m2, double sumSquares, double minimum, double maximum,
                      bool alarm) {
        Moments m;
        m.count = count;
        m.mean = mean;
        m.m2 = m2;
        m.sumSquares = sumSquares;
        m.minimum = minimum;
        m.maximum = maximum;
        m.alarm = alarm;
        // An empty set leaves this false, so the first value added replaces the extremes passed
        // in.
        m.hasExtremes_ = count > 0;
        return m;
    }

    void add(double v, bool alarmed) {
        ++count;
        const double oldMean = mean;
        mean += (v - oldMean) / static_cast<double>(count);
        // One factor uses the mean before v, the other the mean after it. Adding 2 and then 4
        // moves the mean from 2 to 3 and adds 2 * 1 = 2.
        m2 += (v - oldMean) * (v - mean);
        sumSquares += v * v;
        extend(v, v);
        alarm = alarm || alarmed;
    }

    void merge(const Moments& other) {
        if (other.count == 0) {
            return;
        }
        const double n = static_cast<double>(count);
        const double m = static_cast<double>(other.count);
        const double d = other.mean - mean;
        mean += d * m / (n + m);
        // Merging {4} into {2} gives d = 2 and m2 = 4 * 1 * 1 / 2 = 2, the same as adding both
        // values singly.
        m2 += other.m2 + d * d * n * m / (n + m);
        sumSquares += other.sumSquares;
        extend(other.minimum, other.maximum);
        alarm = alarm || other.alarm;
        count += other.count;
    }

    WindowStatistics statistics() const {
        WindowStatistics result;
        if (count == 0) {
            return result;
        }
        const double n = static_cast<double>(count);
        result.count = count;
        result.minimum = minimum;
        result.maximum = maximum;
        result.mean = mean;
        result.rms = std::sqrt(std::max(sumSquares / n, 0.0));
        // Divides by n, not n - 1. The clamp keeps a slightly negative rounding result from
        // becoming NaN.
        result.standardDeviation = std::sqrt(std::max(m2 / n, 0.0));
        result.flags = alarm ? 1 : 0;
        return result;
    }

private:
    void extend(double low, double high) {
        // Without the flag the initial 0.0 would count as a value: a first value of 5 would leave
        // the minimum at 0.
        if (!hasExtremes_) {
            minimum = low;
            maximum = high;
            hasExtremes_ = true;
        } else {
            minimum = std::min(minimum, low);
            maximum = std::max(maximum, high);
        }
    }

    bool hasExtremes_ = false;
};

} // namespace tovrin
