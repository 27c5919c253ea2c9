/*
 * Compares sample rates as exact integer fractions and converts them to hertz or seconds in
 * doubles. samplesToSeconds divides by the result of sampleRateHz, so a rate with a zero part
 * throws before anything is divided by it.
 */
#include "core/sample_rate.h"

#include <numeric>
#include <stdexcept>

namespace tovrin {

bool sameSampleRate(const SampleRate& a, const SampleRate& b) {
    if (a.numerator == b.numerator && a.denominator == b.denominator) {
        return true; // the common case, without reducing the fractions
    }
    // Reducing both fractions avoids cross products, which could overflow 64 bits. The zero test
    // also keeps 0/0 out, whose gcd of 0 would be a divisor.
    if (a.numerator != 0 && a.denominator != 0 && b.numerator != 0 && b.denominator != 0) {
        const std::uint64_t ga = std::gcd(a.numerator, a.denominator);
        const std::uint64_t gb = std::gcd(b.numerator, b.denominator);
        return a.numerator / ga == b.numerator / gb && a.denominator / ga == b.denominator / gb;
    }
    return a.numerator == b.numerator && a.denominator == b.denominator;
}

double sampleRateHz(const SampleRate& rate) {
    if (rate.numerator == 0 || rate.denominator == 0) {
        throw std::invalid_argument("Invalid sample rate");
    }
    return static_cast<double>(rate.numerator) / static_cast<double>(rate.denominator);
}

double samplesToSeconds(const SampleRate& rate, std::uint64_t n) {
    return static_cast<double>(n) / sampleRateHz(rate);
}

} // namespace tovrin
