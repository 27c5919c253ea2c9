// Deriving and verifying a bridge channel's voltage companion block.
#include "core/voltage_companion.h"

#include <QtTest>

#include <bit>
#include <cmath>
#include <limits>

using namespace tovrin;

namespace {

// Checks that raw bridge codes become the right block of nanovolts, that a given voltage block can
// be verified against that derivation, and that a raw block and its voltage block are recognised
// as a pair. The helpers build a matching bridge channel, voltage channel and raw block, and the
// tests alter parts of that set before calling the library. Table outputs are in microvolts but
// derived values in nanovolts, hence the factors of 1000. Two sweeping tests complement each
// other: one recomputes the integer rule independently, the other compares whole blocks with the
// single-code conversion.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Must agree with voltageChannel(), whose id is this one plus "/voltage" and whose table has gain
// 32 and rate 4800 × 1000 = 4800000. If only one side changes, the derivation refuses the pair.
ChannelDescriptor bridgeChannel() {
    ChannelDescriptor channel;
    channel.id = "dev/ch1";
    channel.rate = {4800, 1};
    channel.gain = 32;
    return channel;
}

// Three points: raw codes -8388606..8388606 map to -3000..3000 µV, through 0.
ChannelDescriptor voltageChannel() {
    ChannelDescriptor channel;
    channel.id = "dev/ch1/voltage";
    channel.calculated = true;
    channel.deviceCalculated = true;
    DeviceElectricalTable table;
    table.sequence = 7;
    table.rateMsps = 4800000;
    table.gain = 32;
    // Both segments rise 3000 µV over 8000000 codes, so one code is worth 0.375 nV. The expected
    // values in the tests that keep this table rest on that slope.
    table.points = {{-8000000.0, -3000.0}, {0.0, 0.0}, {8000000.0, 3000.0}};
    channel.deviceElectrical = table;
    return channel;
}

// The same channel with the table of the given raw codes and microvolts.
ChannelDescriptor voltageChannelWithTable(const QList<double>& inputs, const QList<double>& outputs) {
    ChannelDescriptor channel = voltageChannel();
    channel.deviceElectrical->points.clear();
    // Both lists are read at the same index but only inputs sets the count, so outputs must be at
    // least as long.
    for (qsizetype k = 0; k < inputs.size(); ++k) {
        channel.deviceElectrical->points.push_back({inputs[k], outputs[k]});
    }
    return channel;
}

// Leaves timeAnchor and samplePeriod unset; a test that needs them sets them itself. First index
// 100 and device time 5 are the values the timing checks expect to find copied.
SampleBlock rawBlock(RawSamples codes, std::uint32_t flags = 0) {
    SampleBlock block;
    block.channelId = "dev/ch1";
    block.firstIndex = 100;
    block.flags = flags;
    block.values = std::move(codes);
    block.deviceTimeMs = 5;
    return block;
}

// The block must be non-null and hold doubles: std::get throws if it still holds raw codes. The
// reference points into the block and is valid only while that block lives.
const RealSamples& reals(const SampleBlockPtr& block) {
    return std::get<RealSamples>(block->values);
}

} // namespace

class VoltageCompanionTest : public QObject {
    Q_OBJECT

private slots:
    void deriveSamples_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("expected"); // NaN: invalid value
        QTest::addColumn<uint>("flags");
        QTest::newRow("zero") << 0 << 0.0 << 0u;
        // The two extreme 24-bit codes give no voltage at all, while the codes one step inside
        // them still give a number, marked as over range.
        QTest::newRow("positive rail") << 8388607 << kNaN << uint(SampleFlags::invalidValue);
        QTest::newRow("negative rail") << -8388608 << kNaN << uint(SampleFlags::invalidValue);
        // 8388606 lies beyond the last table point: extrapolated, over range.
        QTest::newRow("below positive rail")
            << 8388606 << (3000.0 * 8388606.0 / 8000000.0) * 1000.0 << uint(SampleFlags::overRange);
        // Outside the table the fraction is kept: -8388607 lies 388607 codes below the first
        // point, which takes 145.727625 µV off -3000 µV and gives -3145727.625 nV. Inside the
        // table the results are whole nanovolts.
        QTest::newRow("above negative rail")
            << -8388607 << (-3000.0 + (-8388607.0 + 8000000.0) * 3000.0 / 8000000.0) * 1000.0
            << uint(SampleFlags::overRange);
        // Interior: integer interpolation truncating toward zero.
        QTest::newRow("interior positive") << 1000 << 375.0 << 0u;  // 3000000*1000*256/(8e6*256) = 375
        QTest::newRow("interior truncates") << 1 << 0.0 << 0u;      // 0.375 nV truncated
        // Code -3 is 7999997 codes above the first point, so the rise is 3000000 × 7999997 /
        // 8000000 = 2999998.875, cut to 2999998. Added to -3000000 that gives -2; truncating the
        // finished sum of -1.125 would give -1.
        QTest::newRow("interior negative truncates") << -3 << -2.0 << 0u; // the fraction truncates, not the sum
        // The end point still belongs to the table, so no overRange flag is expected.
        QTest::newRow("last point exactly") << 8000000 << 3000000.0 << 0u;
    }
    void deriveSamples() {
        QFETCH(int, code);
        QFETCH(double, expected);
        QFETCH(uint, flags);
        const SampleBlockPtr derived = deriveVoltageBlock(rawBlock({code}), bridgeChannel(), voltageChannel());
        QVERIFY(derived);
        // The whole flag word is compared, so an unexpected extra flag fails the row as surely as
        // a missing one.
        QCOMPARE(derived->flags, flags);
        if (std::isnan(expected)) {
            QVERIFY(std::isnan(reals(derived)[0]));
        } else {
            QCOMPARE(reals(derived)[0], expected);
        }
    }

    // Into a new block, and into one used before (as a scan recycles them):
    // every field is the raw block's, nothing of the earlier block remains.
    void derivedBlockCarriesTimingAndLowFlags_data() {
        QTest::addColumn<bool>("intoUsedBlock");
        QTest::newRow("a new block") << false;
        QTest::newRow("a block used before") << true;
    }
    void derivedBlockCarriesTimingAndLowFlags() {
        QFETCH(bool, intoUsedBlock);
        // Both codes lie inside the table, so the derivation has no reason of its own to set
        // overRange. If the flag shows up in the result, it was copied from the raw block.
        SampleBlock raw = rawBlock({0, 10}, SampleFlags::gap | SampleFlags::simulated | SampleFlags::overRange);
        raw.timeAnchor = 2.5;
        raw.samplePeriod = 0.001;
        SampleBlockPtr derived = deriveVoltageBlock(raw, bridgeChannel(), voltageChannel());
        if (intoUsedBlock) {
            // The used block differs from the expected result in sample count, flags, values,
            // companion and first index, so a field that the derivation forgets to overwrite is
            // caught by the checks below.
            auto used = std::make_shared<SampleBlock>(rawBlock({1, 2, 3, 4, 5}, SampleFlags::invalidValue));
            used->values = RealSamples{1.0, 2.0, 3.0, 4.0, 5.0};
            // Uses the freshly derived block as a stale companion, so this must come before
            // derived is pointed at the used block. A leftover link would fail the companion
            // check.
            used->companion = derived;
            used->firstIndex = 7;
            QVERIFY(deriveVoltageBlockInto(raw, bridgeChannel(), voltageChannel(), *used));
            derived = used;
        }
        QVERIFY(derived);
        // Code 10 is worth 3.75 nV, truncated to 3. The comparison also covers the length, so none
        // of the five old samples may remain.
        QCOMPARE(reals(derived), (RealSamples{0.0, 3.0}));
        QCOMPARE(derived->channelId, std::string("dev/ch1/voltage"));
        QCOMPARE(derived->firstIndex, quint64(100));
        QCOMPARE(derived->timeAnchor, std::optional<double>(2.5));
        QCOMPARE(derived->samplePeriod, std::optional<double>(0.001));
        QCOMPARE(derived->deviceTimeMs, std::optional<std::uint32_t>(5));
        QCOMPARE(derived->flags, SampleFlags::gap | SampleFlags::simulated); // overRange of the raw block dropped
        QVERIFY(!derived->companion);
        QVERIFY(isVoltageCompanion(raw, *derived));
    }

    // Codes 0 and 1 would convert normally, so the NaNs can come only from the deviceInvalid flag
    // of the raw block. That flag is carried over and invalidValue is added to it.
    void deviceInvalidMakesEverySampleNaN() {
        const SampleBlockPtr derived =
            deriveVoltageBlock(rawBlock({0, 1}, SampleFlags::deviceInvalid), bridgeChannel(), voltageChannel());
        QVERIFY(derived);
        QCOMPARE(derived->flags, SampleFlags::deviceInvalid | SampleFlags::invalidValue);
        QVERIFY(std::isnan(reals(derived)[0]) && std::isnan(reals(derived)[1]));
    }

    void derivationDoesNotApply_data() {
        QTest::addColumn<int>("variant");
        QTest::newRow("other channel id") << 0;
        QTest::newRow("voltage id not companion") << 1;
        QTest::newRow("not device calculated") << 2;
        QTest::newRow("no table") << 3;
        QTest::newRow("block of doubles") << 4;
        QTest::newRow("empty block") << 5;
        QTest::newRow("one table point") << 6;
        QTest::newRow("gain mismatch") << 7;
        QTest::newRow("rate mismatch") << 8;
        QTest::newRow("inputs not increasing") << 9;
        QTest::newRow("non-finite point") << 10;
        QTest::newRow("point beyond 64-bit range") << 11;
        QTest::newRow("zero channel rate") << 12;
        QTest::newRow("equal inputs") << 13;
    }
    // Starts from a set that derives successfully and spoils one thing per variant, so a refusal
    // can be put down to that change alone. Refusal shows as a null block.
    void derivationDoesNotApply() {
        QFETCH(int, variant);
        SampleBlock raw = rawBlock({0, 1, 2});
        ChannelDescriptor bridge = bridgeChannel();
        ChannelDescriptor voltage = voltageChannel();
        // Refers into the optional table that variant 3 resets, after which the reference must not
        // be used. Each case therefore ends in a break.
        auto& points = voltage.deviceElectrical->points;
        switch (variant) {
        case 0: raw.channelId = "dev/ch2"; break;
        case 1: voltage.id = "dev/ch1/volts"; break;
        case 2: voltage.deviceCalculated = false; break;
        case 3: voltage.deviceElectrical.reset(); break;
        case 4: raw.values = RealSamples{0.0}; break;
        case 5: raw.values = RawSamples{}; break;
        // A single point leaves no segment to interpolate on.
        case 6: points.resize(1); break;
        case 7: bridge.gain = 64; break;
        case 8: bridge.rate = {2400, 1}; break;
        // Puts the middle point below the first one at -8000000, so the inputs fall and then rise.
        // Variant 13 covers the border case of two equal inputs, a segment of zero width.
        case 9: points[1].first = -9000000.0; break;
        case 10: points[2].second = std::numeric_limits<double>::infinity(); break;
        // Finite, but far too large for a 64-bit integer, so a check for finite values alone would
        // let it through.
        case 11: points[2].first = 1e300; break;
        // The second number is the divisor of the rate, so this rate has no value to compare with
        // the table's.
        case 12: bridge.rate = {4800, 0}; break;
        case 13: points[1].first = points[0].first; break;
        }
        QVERIFY(!deriveVoltageBlock(raw, bridge, voltage));
    }

    // The channel runs at 2400 while the table says 4800000, the same mismatch that is refused in
    // derivationDoesNotApply. With deviceElectricalByChop set, the derivation must go ahead; the
    // gain still matches here.
    void chopTableIgnoresRate() {
        ChannelDescriptor bridge = bridgeChannel();
        bridge.rate = {2400, 1};
        ChannelDescriptor voltage = voltageChannel();
        voltage.deviceElectricalByChop = true;
        QVERIFY(deriveVoltageBlock(rawBlock({0}), bridge, voltage));
    }

    void rateComparedInMillisamples() {
        ChannelDescriptor bridge = bridgeChannel();
        // 9600 / 2 is again 4800, or 4800000 in the table's unit, so rates have to be compared by
        // value and not by numerator and denominator.
        bridge.rate = {9600, 2};
        QVERIFY(deriveVoltageBlock(rawBlock({0}), bridge, voltageChannel()));
        bridge.rate = {14401, 3}; // 4800.333 Hz → 4800333 mS/s
        ChannelDescriptor voltage = voltageChannel();
        voltage.deviceElectrical->rateMsps = 4800333;
        QVERIFY(deriveVoltageBlock(rawBlock({0}), bridge, voltage));
    }

    // A crafted table whose products overflow 64 bits must still give a
    // defined answer: NaN where the result leaves the i32 range.
    void craftedTableStaysDefined() {
        ChannelDescriptor voltage = voltageChannel();
        // In nanovolts the ends are ±9e18, which fit 64 bits, but their difference of 1.8e19 does
        // not. Code 0 sits exactly halfway and gives 0, while code 1 already gives about 1.07e12
        // nV, far outside 32 bits. All three codes lie within the table, so invalidValue is the
        // only flag expected.
        voltage.deviceElectrical->points = {{-8388000.0, -9.0e15}, {8388000.0, 9.0e15}};
        const SampleBlockPtr derived =
            deriveVoltageBlock(rawBlock({8000000, 0, 1}), bridgeChannel(), voltage);
        QVERIFY(derived);
        QVERIFY(std::isnan(reals(derived)[0]));
        QCOMPARE(reals(derived)[1], 0.0);
        QVERIFY(std::isnan(reals(derived)[2]));
        QCOMPARE(derived->flags, SampleFlags::invalidValue);
    }

    // Every in-table code against the integer rule worked out at full width
    // here: y0 + (y1 - y0) × (code × 256 − x0) / (x1 − x0) truncated toward
    // zero, NaN outside 32 bits; for tables whose segments' products fit 64
    // bits, just do not, or fall, each swept across its points and between.
    void interpolationFollowsTheIntegerRule_data() {
        QTest::addColumn<QList<double>>("inputs");  // raw codes of the table's points
        QTest::addColumn<QList<double>>("outputs"); // microvolts
        QTest::newRow("the instrument's three points")
            << QList<double>{-8000000.0, 0.0, 8000000.0} << QList<double>{-250000.0, 10.0, 250020.0};
        // The outputs span 2.2e9 nV and the inputs 16000000 × 256 = 4.096e9, so the largest
        // product is about 9.01e18, just under the signed 64-bit limit of about 9.22e18.
        QTest::newRow("products just inside 64 bits")
            << QList<double>{-8000000.0, 8000000.0} << QList<double>{-1.1e6, 1.1e6};
        // With 2.4e9 nV the largest product becomes about 9.83e18, past the signed 64-bit limit.
        // Together with the row above this tests both sides of the limit.
        QTest::newRow("products just beyond 64 bits")
            << QList<double>{-8000000.0, 8000000.0} << QList<double>{-1.2e6, 1.2e6};
        // The middle segment climbs 2e12 nV over 20 codes, or 1e11 nV per code. Code 0 gives 0,
        // but its neighbours already leave the 32-bit range and must be NaN.
        QTest::newRow("a steep middle between flat ends")
            << QList<double>{-8000000.0, -10.0, 10.0, 8000000.0} << QList<double>{-1.0, -1.0e9, 1.0e9, 1.0};
        QTest::newRow("falling") << QList<double>{-6000000.0, 6000000.0} << QList<double>{1.0e6, -1.0e6};
        QTest::newRow("a power-of-two width") << QList<double>{-65536.0, 0.0, 65536.0}
                                               << QList<double>{-7.0, 0.5, 9.0};
        // Scaled by 256 the inputs become -128, 1 and 960, so they are whole numbers although they
        // are not whole codes. Codes 0 to 3 are the ones inside this table.
        QTest::newRow("inputs between codes") << QList<double>{-0.5, 0.00390625, 3.75}
                                               << QList<double>{-1.0, 0.0, 1.0};
    }
    void interpolationFollowsTheIntegerRule() {
        QFETCH(QList<double>, inputs);
        QFETCH(QList<double>, outputs);
        const ChannelDescriptor voltage = voltageChannelWithTable(inputs, outputs);
        RawSamples codes;
        for (qsizetype k = 0; k < inputs.size(); ++k) {
            const auto at = static_cast<std::int32_t>(inputs[k]);
            for (const std::int32_t step : {-1000003, -77, -1, 0, 1, 77, 1000003}) {
                const std::int64_t code = std::int64_t(at) + step;
                // Compares in units of 1/256 code, so fractional table ends are respected: with a
                // first input of -0.5, code -1 becomes -256, lies below -128 and is dropped. Codes
                // outside the table are extrapolated differently and would not follow the rule
                // checked here.
                if (code * 256 >= std::int64_t(inputs.front() * 256.0) &&
                    code * 256 <= std::int64_t(inputs.back() * 256.0)) {
                    codes.push_back(static_cast<std::int32_t>(code));
                }
            }
        }
        // Codes swinging through each point between two segments, as a
        // signal near the table's middle does: whole runs on both sides of it.
        std::uint64_t draw = 88172645463325252ULL;
        // An xorshift generator with a fixed start value, so each run of the test draws the same
        // codes and a failure can be repeated. The state must not be zero, or it would stay zero.
        const auto next = [&draw] {
            draw ^= draw << 13;
            draw ^= draw >> 7;
            draw ^= draw << 17;
            return draw;
        };
        // Visits inner points only; a table of two points has none and skips this loop.
        for (qsizetype k = 1; k + 1 < inputs.size(); ++k) {
            const auto at = static_cast<std::int64_t>(inputs[k]);
            for (int n = 0; n < 1100; ++n) {
                // The remainder runs from 0 to 4000, so the codes fall within 2000 on either side
                // of the point.
                const std::int64_t code = at + std::int64_t(next() % 4001) - 2000;
                if (code * 256 >= std::int64_t(inputs.front() * 256.0) &&
                    code * 256 <= std::int64_t(inputs.back() * 256.0)) {
                    codes.push_back(static_cast<std::int32_t>(code));
                }
            }
        }
        // And codes spread over the whole table.
        const auto lowest = static_cast<std::int64_t>(std::ceil(inputs.front()));
        // Rounding the ends inwards keeps each drawn code inside the table, and the + 1 includes
        // the last one. For inputs from -0.5 to 3.75 the lowest code is 0 and the span 4, giving
        // codes 0 to 3.
        const auto span = static_cast<std::uint64_t>(std::int64_t(std::floor(inputs.back())) - lowest + 1);
        for (int k = 0; k < 4000; ++k) {
            codes.push_back(static_cast<std::int32_t>(lowest + std::int64_t(next() % span)));
        }
        const SampleBlockPtr derived = deriveVoltageBlock(rawBlock(codes), bridgeChannel(), voltage);
        QVERIFY(derived);
        // 128 bits hold the products that overflow 64, so the expected value needs no special path
        // for large tables.
        __extension__ typedef __int128 Wide;
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const Wide m = Wide(codes[i]) * 256;
            qsizetype k = 1;
            // Stops at the first segment whose upper end is not below the code, so a code exactly
            // on an inner point is worked out in the segment beneath it. The bound keeps k on the
            // last segment.
            while (k < inputs.size() - 1 && m > Wide(inputs[k] * 256.0)) {
                ++k;
            }
            const Wide x0 = Wide(inputs[k - 1] * 256.0);
            const Wide x1 = Wide(inputs[k] * 256.0);
            const Wide y0 = Wide(outputs[k - 1] * 1000.0);
            const Wide y1 = Wide(outputs[k] * 1000.0);
            // Multiplies before dividing, so that precision is lost only once, and the integer
            // division truncates before y0 is added. Changing this order would change results by a
            // nanovolt.
            const Wide expected = y0 + (y1 - y0) * (m - x0) / (x1 - x0);
            const QByteArray where = QByteArray::number(codes[i]);
            if (expected < std::numeric_limits<std::int32_t>::min() ||
                expected > std::numeric_limits<std::int32_t>::max()) {
                QVERIFY2(std::isnan(reals(derived)[i]), where);
            } else {
                // Exact equality on purpose: the results are whole numbers within 32 bits, which a
                // double holds without rounding.
                QVERIFY2(reals(derived)[i] == double(expected), where);
            }
        }
    }

    // Blocks of consecutive codes, so that long runs lie within one segment
    // (and some reach its ends or cross into the next): every value is what
    // the table gives that code alone, whichever way the block was converted.
    void runsOfCodesGiveEachCodesOwnValue_data() {
        QTest::addColumn<QList<double>>("inputs");  // raw codes of the table's points
        QTest::addColumn<QList<double>>("outputs"); // microvolts
        QTest::addColumn<QList<int>>("starts");     // first codes of the blocks
        // Each block covers 4099 codes from its start. The one from -2000 crosses the point at 0,
        // and the one from 7995904 ends at 8000002, two codes past the table, so extrapolation is
        // covered too.
        QTest::newRow("the instrument's three points")
            << QList<double>{-8000000.0, 0.0, 8000000.0} << QList<double>{-250000.0, 10.0, 250020.0}
            << QList<int>{-8000000, -2000, 1234567, 7995904};
        QTest::newRow("falling") << QList<double>{-6000000.0, 6000000.0} << QList<double>{1.0e6, -1.0e6}
                                 << QList<int>{-6000000, -3001, 5995904};
        QTest::newRow("products just inside 64 bits")
            << QList<double>{-8000000.0, 8000000.0} << QList<double>{-1.1e6, 1.1e6} << QList<int>{-8000000, 17};
        QTest::newRow("an odd width")
            << QList<double>{-4099.0, 4097.0} << QList<double>{-2.000001, 2.000003} << QList<int>{-4099, 0};
        // The block from -4000 reaches 98 and so contains the whole middle segment with both
        // changes of slope, while the block from -10 begins exactly on a point.
        QTest::newRow("a steep middle between flat ends")
            << QList<double>{-8000000.0, -10.0, 10.0, 8000000.0} << QList<double>{-1.0, -1.0e9, 1.0e9, 1.0}
            << QList<int>{-4000, -10, 5000};
        QTest::newRow("a segment reaching far below the codes")
            << QList<double>{-1.0e13, 8000000.0} << QList<double>{-3.0, 0.5} << QList<int>{-8000000, 7995000};
        // With no rise at all, each code must give the same 3500 nV.
        QTest::newRow("a flat segment") << QList<double>{-100000.0, 100000.0} << QList<double>{3.5, 3.5}
                                        << QList<int>{-100000, -7};
        QTest::newRow("inputs between codes") << QList<double>{-5000.5, 0.00390625, 5000.75}
                                               << QList<double>{-1.0, 0.0, 1.0} << QList<int>{-5000, -2048};
        // Code 5358167 has a remainder smaller than the rounding of its
        // quotient's product with the run.
        QTest::newRow("a product whose rounding would hide a remainder's sign")
            << QList<double>{-8388607.0, 8388606.0} << QList<double>{-1073741.823, 1073741.823}
            << QList<int>{5358167 - 2000};
    }
    void runsOfCodesGiveEachCodesOwnValue() {
        QFETCH(QList<double>, inputs);
        QFETCH(QList<double>, outputs);
        QFETCH(QList<int>, starts);
        const ChannelDescriptor voltage = voltageChannelWithTable(inputs, outputs);
        // Converts one code at a time and serves as the reference. This shows that block and
        // single conversion agree, also outside the table; that the rule itself is right is shown
        // by interpolationFollowsTheIntegerRule.
        const ElectricalTableConversion conversion(*voltage.deviceElectrical);
        for (const int start : starts) {
            RawSamples codes(4096 + 3); // not a whole number of runs
            for (std::size_t i = 0; i < codes.size(); ++i) {
                codes[i] = start + static_cast<std::int32_t>(i);
            }
            const SampleBlockPtr derived = deriveVoltageBlock(rawBlock(codes), bridgeChannel(), voltage);
            QVERIFY(derived);
            for (std::size_t i = 0; i < codes.size(); ++i) {
                const auto value = conversion.convert(codes[i]);
                const QByteArray where = QByteArray::number(codes[i]);
                // An empty conversion result has to appear as NaN in the block; otherwise the
                // nanovolts must be exactly equal, not merely close.
                QVERIFY2(value ? reals(derived)[i] == value->nanovolts : std::isnan(reals(derived)[i]), where);
            }
        }
    }

    // The table rises 2 µV over 2000 codes, or 1 nV per code, so code -3000 continues the line to
    // -3000 nV instead of being held at the first point's -1000 nV.
    void extrapolatesFirstSegmentBelowTable() {
        ChannelDescriptor voltage = voltageChannel();
        voltage.deviceElectrical->points = {{-1000.0, -1.0}, {1000.0, 1.0}};
        const SampleBlockPtr derived = deriveVoltageBlock(rawBlock({-3000}), bridgeChannel(), voltage);
        QVERIFY(derived);
        QCOMPARE(reals(derived)[0], -3000.0);
        QCOMPARE(derived->flags, SampleFlags::overRange);
    }

    void verify_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("matches");
        QTest::newRow("identical") << 0 << true;
        QTest::newRow("last bit differs") << 1 << false;
        QTest::newRow("negative zero differs") << 2 << false;
        QTest::newRow("only flags differ") << 3 << false;
        QTest::newRow("any NaN matches") << 4 << true;
        QTest::newRow("raw codes instead of doubles") << 5 << false;
        QTest::newRow("different first index") << 6 << false;
        QTest::newRow("anchor only on one") << 7 << false;
        QTest::newRow("derivation does not apply") << 8 << false;
    }
    void verify() {
        QFETCH(int, variant);
        QFETCH(bool, matches);
        // Derives to 0.0, 375.0 and NaN, one value for each kind of change to the samples made
        // below.
        const SampleBlock raw = rawBlock({0, 1000, 8388607});
        ChannelDescriptor bridge = bridgeChannel();
        SampleBlock device = *deriveVoltageBlock(raw, bridge, voltageChannel());
        // Points into the block's variant. Variant 5 replaces the variant's content, so the
        // reference must not be used after that.
        auto& values = std::get<RealSamples>(device.values);
        switch (variant) {
        // Flips the lowest bit of 375.0, the smallest possible change, so a comparison with a
        // tolerance would wrongly accept the block.
        case 1: values[1] = std::bit_cast<double>(std::bit_cast<std::uint64_t>(values[1]) ^ 1u); break;
        // -0.0 == 0.0 holds in C++, so this row passes only if the values are compared by their
        // bits.
        case 2: values[0] = -0.0; break;
        case 3: device.flags |= SampleFlags::gap; break;
        // Its bits may differ from those of the derived NaN, yet it must match: NaNs are the
        // exception to the bitwise comparison.
        case 4: values[2] = -std::numeric_limits<double>::quiet_NaN(); break;
        case 5: device.values = RawSamples{0, 375, 0}; break;
        case 6: device.firstIndex += 1; break;
        case 7: device.timeAnchor = 1.0; break;
        // Changed only after the device block was derived, so the block itself is good and the
        // refusal must come from the derivation no longer applying.
        case 8: bridge.gain = 64; break;
        }
        QCOMPARE(verifyVoltageBlock(raw, device, bridge, voltageChannel()), matches);
    }

    void companionRelation_data() {
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("companion");
        QTest::newRow("same timing") << 0 << true;
        QTest::newRow("equivalent rate") << 1 << true;
        QTest::newRow("wrong id") << 2 << false;
        QTest::newRow("another channel's voltage") << 7 << false;
        QTest::newRow("the voltage's own voltage") << 8 << false;
        QTest::newRow("the channel itself") << 9 << false;
        QTest::newRow("count differs") << 3 << false;
        QTest::newRow("device time differs") << 4 << false;
        QTest::newRow("period on one only") << 5 << false;
        QTest::newRow("rate differs") << 6 << false;
    }
    void companionRelation() {
        QFETCH(int, variant);
        QFETCH(bool, companion);
        const SampleBlock raw = rawBlock({1, 2});
        // A copy shares all timing with the raw block, so each variant spoils a single property.
        // The values are not what a table would give, which shows that the relation does not look
        // at them.
        SampleBlock voltage = raw;
        voltage.channelId = "dev/ch1/voltage";
        voltage.values = RealSamples{1.0, 2.0};
        switch (variant) {
        case 1: voltage.rate = {9600, 2}; break;
        // Without the slash the id merely begins with the channel's id, so a plain prefix test
        // would accept it.
        case 2: voltage.channelId = "dev/ch1voltage"; break;
        case 3: voltage.values = RealSamples{1.0}; break;
        case 4: voltage.deviceTimeMs = 6; break;
        case 5: voltage.samplePeriod = 0.1; break;
        case 6: voltage.rate = {2400, 1}; break;
        case 7: voltage.channelId = "dev/ch2/voltage"; break;
        // Ends in "/voltage" and begins with the raw id, yet is no companion: the id must be the
        // raw id plus exactly one suffix.
        case 8: voltage.channelId = "dev/ch1/voltage/voltage"; break;
        case 9: voltage.channelId = raw.channelId; break;
        }
        QCOMPARE(isVoltageCompanion(raw, voltage), companion);
    }
};

// Runs the tests without creating an application object; they call plain functions and need no
// event loop.
QTEST_APPLESS_MAIN(VoltageCompanionTest)
#include "test_voltage_companion.moc"
