// Compiles arbitrary bytes as a formula and evaluates what compiles over a
// few synthetic channels, including NaN inputs and a repeated time. The first
// byte chooses the resolver and the sample rate; the rest is the text.
#include "core/formula.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

namespace {

std::optional<std::uint64_t> resolveSynthetic(std::string_view name, bool bracketed) {
    if (name == "a" || name == "A") {
        return 0;
    }
    if (name == "b" || (bracketed && name == "b c")) {
        return 1;
    }
    if (name == "力 1" || name == "电压1") {
        return 2;
    }
    if (name == "far") {
        return 7; // beyond the inputs handed in: every sample must be NaN
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::uint8_t mode = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const double rates[] = {1000.0, 4800.0, 1e9, 0.5};
    const double rate = rates[(mode >> 1) % 4];
    tovrin::FormulaResolver resolver;
    if (mode & 1) {
        resolver = resolveSynthetic;
    }
    try {
        tovrin::Formula formula(text, std::move(resolver), rate);
        constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
        const double samples[][4] = {
            {1.0, 2.0, -3.0, 0.0},  {1e300, -1e-300, 0.5, 0.001}, {kNaN, 1.0, 1.0, 0.002},
            {2.0, 0.0, 4.0, 0.003}, {-0.0, 5.0, 1e10, 0.003},     {3.0, 2.0, 1.0, 0.004},
        };
        for (const auto& sample : samples) {
            const double value = formula.evaluate(sample, 3, sample[3]);
            if (!std::isnan(value) && !std::isfinite(value)) {
                __builtin_trap(); // results are finite or NaN
            }
            formula.evaluate(sample[0], sample[1], sample[3]);
        }
        formula.reset();
        formula.evaluate(nullptr, 0, 0.0);

        // The same samples run as one column must give the same bits as
        // evaluating them one at a time, an unreadable sample included.
        tovrin::Formula single(text, mode & 1 ? resolveSynthetic : tovrin::FormulaResolver{}, rate);
        tovrin::Formula run(text, mode & 1 ? resolveSynthetic : tovrin::FormulaResolver{}, rate);
        constexpr std::size_t kCount = sizeof samples / sizeof samples[0];
        const std::uint8_t invalid[kCount] = {0, 0, 0, 0, 1, 0};
        const bool marked = (mode & 0x10) != 0;
        double columns[3][kCount];
        double times[kCount];
        double expected[kCount];
        for (std::size_t k = 0; k < kCount; ++k) {
            for (std::size_t j = 0; j < 3; ++j) {
                columns[j][k] = samples[k][j];
            }
            times[k] = samples[k][3];
            if (marked && invalid[k] != 0) {
                single.reset();
                expected[k] = kNaN;
            } else {
                expected[k] = single.evaluate(samples[k], 3, samples[k][3]);
            }
        }
        const double* inputs[3] = {columns[0], columns[1], columns[2]};
        double actual[kCount];
        run.evaluateRun(inputs, 3, times, marked ? invalid : nullptr, kCount, actual);
        for (std::size_t k = 0; k < kCount; ++k) {
            if (std::memcmp(&expected[k], &actual[k], sizeof(double)) != 0) {
                __builtin_trap();
            }
        }
    } catch (const std::invalid_argument&) {
        // Every compile failure is an invalid-argument error with a message.
    }
    return 0;
}
