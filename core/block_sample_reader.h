#pragma once

#include "core/channel_descriptor.h"
#include "core/channel_scale.h"
#include "core/sample_block.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>

namespace tovrin {

// What a sample read into columns is (SampleColumns::marks), bit by bit.
namespace SampleMarks {
inline constexpr std::uint8_t finite = 1;         // its engineering value is finite
inline constexpr std::uint8_t inputOverRange = 2; // its raw magnitude is over the channel's limit
inline constexpr std::uint8_t alarm = 4;          // finite, and over range by its input or by the scale
} // namespace SampleMarks

// A stretch of one block's samples read at once: per sample its raw value,
// its engineering value (the scale input itself where that is not finite)
// and its marks. Small enough to live on the stack of the loop that reads it.
struct SampleColumns {
    static constexpr std::uint64_t kLength = 128;
    double raw[kLength];
    double value[kLength];
    std::uint8_t marks[kLength];
    double voltageInput[kLength]; // a voltage input's scale input (the raw value is any other's)
};

// Reads one block's samples the way the derived channels need them, giving
// exactly what SampleBlock::value, SampleBlock::scaleInput, applyScale,
// channelOverRange and SampleBlock::isOverRange give, with their per-sample
// dispatch taken out of the loops that run for every sample of every channel.
class BlockSampleReader {
public:
    BlockSampleReader(const SampleBlock& block, const ChannelDescriptor& channel);

    // SampleBlock::value of sample i (i below the block's count).
    double rawValue(std::uint64_t i) const {
        return raw_ ? static_cast<double>(raw_[i]) : real_[i];
    }

    // SampleBlock::scaleInput of sample i with the channel's scale.
    double scaleInput(std::uint64_t i) const {
        if (!voltageInput_) {
            return rawValue(i);
        }
        if (companionRaw_) {
            return static_cast<double>(companionRaw_[i]) / 1000.0;
        }
        if (companionReal_) {
            return companionReal_[i] / 1000.0;
        }
        return block_->scaleInput(i, channel_->scale); // no or a short companion
    }

    // applyScale of the channel's scale at x.
    double engineeringValue(double x) const {
        switch (scaling_) {
        case Scaling::PassThrough:
            return scaled<Scaling::PassThrough>(x);
        case Scaling::Linear:
            return scaled<Scaling::Linear>(x);
        case Scaling::Table:
        case Scaling::SortedTable:
        default:
            return scaled<Scaling::Table>(x);
        }
    }

    // channelOverRange of the channel for a raw value.
    bool rawOverRange(double raw) const { return std::fabs(raw) > rawLimit_; }

    // SampleBlock::isOverRange with the channel's scale for scale input x,
    // whose engineering value (engineeringValue(x)) is `value`.
    bool scaleOverRange(double x, double value) const {
        if (flagOverRange_) {
            return true;
        }
        switch (rangeRule_) {
        case RangeRule::OutputRange:
            return overRangeBy<RangeRule::OutputRange>(x, value);
        case RangeRule::TableInputs:
            return overRangeBy<RangeRule::TableInputs>(x, value);
        case RangeRule::None:
        default:
            return false;
        }
    }

    // How many samples from the first have a scale input: all of the block's,
    // or fewer when a voltage input's companion is shorter (scaleInput of
    // the next one throws).
    std::uint64_t readableCount() const { return readable_; }

    // Reads samples [from, from + count) into the columns; count is at most
    // SampleColumns::kLength and the samples are readable. Sample by sample
    // the same as rawValue, engineeringValue of a finite scaleInput (the
    // input itself otherwise), rawOverRange and, for a finite value,
    // rawOverRange or scaleOverRange; the scale's kind is chosen once per
    // call instead of once per sample.
    void readColumns(std::uint64_t from, std::uint64_t count, SampleColumns& out) const;

    // readColumns of a stretch, when every value it reads is finite: writes
    // the values to `value` and answers whether any sample is marked
    // SampleMarks::alarm. Empty when a value is not finite (`value` then holds
    // what readColumns would have). `scratch` holds converted inputs on the way.
    std::optional<bool> readFiniteValues(std::uint64_t from, std::uint64_t count, double* value,
                                         SampleColumns& scratch) const;

    // Whether sample i, with scale input x, is over range.
    bool overRange(std::uint64_t i, double x) const {
        return rawOverRange(rawValue(i)) || scaleOverRange(x, engineeringValue(x));
    }

    // Whether any sample in [from, to) is over range. The channel's limit is
    // a limit on the magnitude of the raw value, so the largest magnitude
    // decides; a scale that finds neither infinity nor NaN over its range is
    // never over range, leaving only what the block's own flags say.
    bool anyOverRange(std::uint64_t from, std::uint64_t to) const;

private:
    // The scale's rules, worked out once per block: the rules of applyScale,
    // channelOverRange and isOverRange that depend on the channel, the scale
    // or the block's flags only.
    // SortedTable: a table of at least two points whose inputs never fall,
    // interpolated in columns without the search of an unordered one.
    enum class Scaling : std::uint8_t { PassThrough, Linear, Table, SortedTable };
    enum class RangeRule : std::uint8_t { None, OutputRange, TableInputs };

    template <Scaling kind>
    double scaled(double x) const {
        if constexpr (kind == Scaling::PassThrough) {
            return x;
        } else if constexpr (kind == Scaling::Linear) {
            return std::fma(factor_, x, offset_);
        } else {
            return applyScale(channel_->scale, x);
        }
    }
    // The scale's own range rule (the block's flags aside).
    template <RangeRule rule>
    bool overRangeBy(double x, double value) const {
        if constexpr (rule == RangeRule::OutputRange) {
            const double d = value - zeroShift_;
            return !std::isfinite(d) || std::fabs(d) > outputRange_;
        } else if constexpr (rule == RangeRule::TableInputs) {
            return x < lowestInput_ || x > highestInput_;
        } else {
            return false;
        }
    }

    // The steps of readColumns. rawColumn answers the raw values: codes
    // converted into `column`, a block's values read in place unless copied
    // there. scaleInputs answers the scale's inputs: the raw values
    // themselves, or a voltage input's, written to `voltage`.
    const double* rawColumn(std::uint64_t from, std::uint64_t count, double* column, bool copied) const;
    const double* scaleInputs(std::uint64_t from, std::uint64_t count, const double* raw, double* voltage) const;
    void scaleColumn(std::uint64_t count, const double* input, double* value) const;
    template <Scaling kind>
    void scaleColumnBy(std::uint64_t count, const double* input, double* value) const;
    // How sortedTableColumn read a column: whether every input was finite
    // and all lay in one segment, and if so their smallest and largest and
    // whether the values of those two are finite.
    struct OneSegment {
        bool taken = false;
        double low = 0.0;
        double high = 0.0;
        bool endsFinite = false;
    };
    OneSegment sortedTableColumn(std::uint64_t count, const double* input, double* value) const;
    // readFiniteValues of a stretch of codes through a table whose inputs never fall.
    std::optional<bool> readTableStretch(std::uint64_t from, std::uint64_t count, double* value,
                                         SampleColumns& scratch) const;
    // readFiniteValues's answer for a stretch already read into its columns.
    std::optional<bool> finiteStretchAlarm(std::uint64_t count, const double* input, const double* raw,
                                           const double* value) const;
    template <RangeRule rule>
    void markColumn(std::uint64_t count, const double* input, SampleColumns& out) const;
    // The marks every sample has and those any one has.
    template <RangeRule rule>
    void combineMarks(std::uint64_t count, const double* input, const double* raw, const double* value,
                      std::uint8_t& every, std::uint8_t& any) const;
    // The marks of one sample, markColumn's rule taken sample by sample.
    template <RangeRule rule>
    std::uint8_t sampleMarks(double input, double raw, double value) const;

    const SampleBlock* block_;
    const ChannelDescriptor* channel_;
    Scaling scaling_ = Scaling::PassThrough;
    RangeRule rangeRule_ = RangeRule::None;
    bool flagOverRange_ = false; // the block's (or its companion's) flags say over range
    // No raw value can pass the limit and neither the scale nor the flags
    // put a sample over range: a finite sample is never marked alarm.
    bool neverAlarmed_ = false;
    double factor_ = 1.0;
    double offset_ = 0.0;
    double rawLimit_ = 0.0;     // raw magnitudes above it are over range (infinity: none is)
    double zeroShift_ = 0.0;    // offset - baseOffset
    double outputRange_ = 0.0;
    double lowestInput_ = 0.0;  // the table's first and last input
    double highestInput_ = 0.0;
    const std::int32_t* raw_ = nullptr;
    const double* real_ = nullptr;
    bool voltageInput_;
    const std::int32_t* companionRaw_ = nullptr;
    const double* companionReal_ = nullptr;
    std::uint64_t readable_ = 0;
};

// The times of one block's samples, equal to sampleTimestamp of each. The
// first and last sample of the range are checked by sampleTimestamp itself
// (which throws its errors); a time grows with the sample, so the samples in
// between are then valid as well.
//
// The rule is kept in a form a store of many samples can hold per run of
// samples: a kind and two numbers (the first index as its bits for Index).
class BlockClock {
public:
    enum class Kind : std::uint8_t {
        Period, // anchor + period * i
        Anchor, // anchor + i / hz
        Index,  // (first index + i) / hz
    };

    BlockClock(const SampleBlock& block, std::uint64_t first, std::uint64_t last);
    // The same clock without the checks: at() is then only meaningful for
    // samples that a checked clock of the block covers.
    static BlockClock unchecked(const SampleBlock& block);

    double at(std::uint64_t i) const { return timeOf(kind_, origin_, step_, i); }
    // at() of samples [from, from + count), the rule's kind chosen once.
    void timesOf(std::uint64_t from, std::uint64_t count, double* times) const;

    Kind kind() const { return kind_; }
    std::uint64_t origin() const { return origin_; } // the anchor's bits, or the first index
    double step() const { return step_; }            // the period, or the rate in hertz

    // The time of sample i under a rule given by its parts.
    static double timeOf(Kind kind, std::uint64_t origin, double step, std::uint64_t i) {
        switch (kind) {
        case Kind::Period:
            return std::bit_cast<double>(origin) + step * static_cast<double>(i);
        case Kind::Anchor:
            return std::bit_cast<double>(origin) + static_cast<double>(i) / step;
        case Kind::Index:
        default:
            return static_cast<double>(origin + i) / step;
        }
    }

private:
    explicit BlockClock(const SampleBlock& block);

    Kind kind_;
    std::uint64_t origin_;
    double step_;
};

} // namespace tovrin
