#pragma once

#include "core/formula_program.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tovrin {

// Turns a channel reference of a formula into an input index. Called with the
// name as written and whether it stood in square brackets; no answer makes
// the compile fail.
using FormulaResolver = std::function<std::optional<std::uint64_t>(std::string_view name, bool bracketed)>;

// A calculated channel's formula, compiled once into a postfix program with one
// state per stateful call (avg, rms, lowpass, diff, integral).
class Formula {
public:
    // Compiles `text`; throws std::invalid_argument with the user's message.
    // The resolver is consulted only here and dropped afterwards.
    Formula(std::string_view text, FormulaResolver resolver, double sampleRate);
    ~Formula();
    Formula(Formula&& other) noexcept;
    Formula& operator=(Formula&& other) noexcept;
    Formula(const Formula&) = delete;
    Formula& operator=(const Formula&) = delete;

    // Whether the program reads the second input variable y.
    bool usesY() const;
    // Clears the state of every stateful instruction.
    void reset();

    // One sample: the inputs in the order of the resolver's indices and the
    // sample time in seconds. A sample that cannot be computed gives NaN and
    // clears every state; never throws and never allocates.
    double evaluate(const double* inputs, std::uint64_t count, double time);
    // One sample of a formula over x and y (y is read only when usesY()).
    double evaluate(double x, double y, double time);

    // A run of n consecutive samples at once: input j of sample k is
    // inputs[j][k], its time times[k]. A sample marked in invalid (which may
    // be null) could not be read: it clears every state and gives NaN without
    // being evaluated. Writes out[0 .. n) and leaves the states exactly as
    // that sequence of reset and evaluate calls would, result for result; it
    // only gets there faster, each instruction running down the whole run.
    // Returns how many of the n results are NaN (failed samples), counted
    // as they are written.
    std::uint64_t evaluateRun(const double* const* inputs, std::uint64_t count, const double* times,
                     const std::uint8_t* invalid, std::size_t n, double* out);

    // The compiled program, in postfix order.
    const std::vector<FormulaInstruction>& program() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace tovrin
