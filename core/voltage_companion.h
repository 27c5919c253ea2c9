#pragma once

#include "core/channel_descriptor.h"
#include "core/sample_block.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace tovrin {

// One raw code through a device electrical table (raw codes to microvolts),
// in the table's integer form: the conversion that deriveVoltageBlock applies
// to each code of a block, also used alone where only a block's extremes are
// known. The table is checked once on construction.
class ElectricalTableConversion {
public:
    struct Value {
        double nanovolts = 0.0;
        bool outOfTable = false; // extrapolated beyond the table's first or last code
    };

    explicit ElectricalTableConversion(const DeviceElectricalTable& table);

    // Whether the table can convert at all: at least two finite points whose
    // raw values increase strictly in the integer form.
    bool usable() const { return usable_; }

    // The value of one code; empty for a code at or beyond a rail of the
    // 24-bit range, an unusable table, an extrapolation segment of two equal
    // raw values, or an in-table value that does not fit 32 bits.
    std::optional<Value> convert(std::int32_t code) const;

    // The values of count codes into nanovolts, the same as convert gives
    // each, where every code lies inside the table within one of its 64-bit
    // segments or two neighbouring ones (as a slow signal's codes do, through
    // the table's middle point too): the segments are found once for the run.
    // Answers false, writing nothing, anywhere else.
    bool convertWithinSegment(const std::int32_t* codes, std::size_t count, double* nanovolts) const;

private:
    using Point = std::pair<double, double>;
    Point firstSegment_[2];       // the end segments, for extrapolation
    Point lastSegment_[2];
    std::vector<std::int64_t> x_; // raw code × 256
    std::vector<std::int64_t> y_; // nanovolts
    // Per segment k (from 1 on), ending at point k. A segment whose
    // |dy| × dx fits 63 bits interpolates in 64 bits, dividing by dx through
    // a multiply and shifts; any other in 128 bits.
    struct Segment {
        bool narrow = false;
        bool falling = false;
        std::uint64_t rise = 0;       // |dy|
        std::uint64_t multiplier = 0; // of the division by dx
        std::uint8_t shift = 0;       // ceil(log2 dx)
    };
    std::vector<Segment> segments_;
    // n divided by the segment's dx, by its multiplier and shift.
    static std::uint64_t dividedByRun(const Segment& segment, std::uint64_t n);
    bool usable_ = false;

    // The segment that code × 256 falls in when it lies inside the table (0 otherwise).
    std::size_t segmentOf(std::int64_t m) const;
    // Whether segment k interpolates in 64 bits with every value inside 32 bits.
    bool segmentFits(std::size_t k) const;
    // The codes through segment k's interpolation, where each lies in it or not
    // (the value of a code beyond it means nothing, and is defined).
    void throughSegment(std::size_t k, const std::int32_t* codes, std::size_t count, double* nanovolts) const;
};

// Whether the table was made at the rate: its millisamples per second equal
// the rate in hertz × 1000 rounded half away from zero, compared as 32 bits.
bool electricalTableMatchesRate(const DeviceElectricalTable& table, const SampleRate& rate);

// Whether b is the voltage companion of raw block a: "/voltage" id, same
// first index, count, rate and timing fields.
bool isVoltageCompanion(const SampleBlock& a, const SampleBlock& b);

// The voltage block (nanovolts as doubles) that the device electrical table of
// voltageChannel gives for the raw codes of a; null when the derivation does
// not apply. Rail codes and unusable samples become NaN with invalidValue;
// extrapolated samples set overRange. Never throws on a damaged table.
SampleBlockPtr deriveVoltageBlock(const SampleBlock& a, const ChannelDescriptor& bridgeChannel,
                                  const ChannelDescriptor& voltageChannel);

// The same into `result`, every field of which it sets, its samples in the
// storage they already have; false (result changed in part) where the
// derivation does not apply.
bool deriveVoltageBlockInto(const SampleBlock& a, const ChannelDescriptor& bridgeChannel,
                            const ChannelDescriptor& voltageChannel, SampleBlock& result);

// Whether the device voltage block b is bit for bit what deriveVoltageBlock
// makes of a (any NaN matches any NaN; 0.0 and -0.0 differ).
bool verifyVoltageBlock(const SampleBlock& a, const SampleBlock& b, const ChannelDescriptor& bridgeChannel,
                        const ChannelDescriptor& voltageChannel);

} // namespace tovrin
