// Sample rates, the sample-timing rule and per-sample accessors.
#include "core/sample_block.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace tovrin;

namespace {
// Fails every ordered comparison, so a check written as "period <= 0" would let it through; the
// rows below expect it to be refused.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// Adding 1 to this index wraps round to 0, which is the smallest step that triggers the overflow
// error.
constexpr quint64 kMaxIndex = std::numeric_limits<quint64>::max();
} // namespace

// Qt Test runs each private slot as a test and calls one once per row when a slot of the same name
// ending in _data supplies a table. Blocks are built inside each test, so no state passes between
// them.
class SampleTimingTest : public QObject {
    Q_OBJECT

private slots:
    void sameRate_data() {
        QTest::addColumn<quint64>("an");
        QTest::addColumn<quint64>("ad");
        QTest::addColumn<quint64>("bn");
        QTest::addColumn<quint64>("bd");
        QTest::addColumn<bool>("same");
        // Both fractions are 4800, so equal rates match without having the same parts.
        QTest::newRow("reduced fractions") << quint64(9600) << quint64(2) << quint64(4800) << quint64(1) << true;
        QTest::newRow("different rates") << quint64(4800) << quint64(1) << quint64(2400) << quint64(1) << false;
        // 0/1 and 0/2 are equal as numbers yet must not match; with a zero numerator only
        // identical pairs do, as the next row shows.
        QTest::newRow("zero numerators compare raw") << quint64(0) << quint64(1) << quint64(0) << quint64(2) << false;
        QTest::newRow("identical zero rate") << quint64(0) << quint64(1) << quint64(0) << quint64(1) << true;
        // Plain cross-multiplication would give 4800 * 0 == 9600 * 0 and call these equal, so a
        // zero denominator needs its own handling.
        QTest::newRow("zero denominator") << quint64(4800) << quint64(0) << quint64(9600) << quint64(0) << false;
        QTest::newRow("fractional rate") << quint64(1) << quint64(3) << quint64(2) << quint64(6) << true;
    }
    void sameRate() {
        QFETCH(quint64, an);
        QFETCH(quint64, ad);
        QFETCH(quint64, bn);
        QFETCH(quint64, bd);
        QFETCH(bool, same);
        QCOMPARE(sameSampleRate({an, ad}, {bn, bd}), same);
        // Swapping the arguments checks that the answer does not depend on their order.
        QCOMPARE(sameSampleRate({bn, bd}, {an, ad}), same);
    }

    void rateConversionsRejectZeroParts() {
        QCOMPARE(sampleRateHz({9600, 2}), 4800.0);
        // 2400 samples at 4800 per second last 0.5 s.
        QCOMPARE(samplesToSeconds({4800, 1}, 2400), 0.5);
        // A zero numerator is refused as well as a zero denominator, because turning samples into
        // seconds divides by the rate.
        for (const SampleRate rate : {SampleRate{0, 1}, SampleRate{4800, 0}}) {
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, sampleRateHz(rate));
            QVERIFY_THROWS_EXCEPTION(std::invalid_argument, samplesToSeconds(rate, 1));
        }
        // The loop has already shown that this rate throws; the catch is here to compare the
        // message, which the macro does not look at.
        try {
            sampleRateHz({0, 1});
        } catch (const std::invalid_argument& error) {
            QCOMPARE(QString(error.what()), QString("Invalid sample rate"));
        }
    }

    // A row with an empty error is judged by its expected time; otherwise only the error counts
    // and expected is a filler. Several rows break two rules at once to fix the order of the
    // checks.
    void timestamp_data() {
        QTest::addColumn<quint64>("firstIndex");
        QTest::addColumn<quint64>("index");
        QTest::addColumn<quint64>("rateNumerator");
        QTest::addColumn<bool>("hasAnchor");
        QTest::addColumn<double>("anchor");
        QTest::addColumn<bool>("hasPeriod");
        QTest::addColumn<double>("period");
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("error");

        QTest::newRow("stream index without anchor")
            << quint64(0) << quint64(4800) << quint64(4800) << false << 0.0 << false << 0.0 << 1.0 << "";
        // Without an anchor the time counts from stream index 0: (4800 + 2400) / 4800 = 1.5.
        QTest::newRow("first index counts without anchor")
            << quint64(4800) << quint64(2400) << quint64(4800) << false << 0.0 << false << 0.0 << 1.5 << "";
        // With an anchor only the index inside the block adds time: 10.0 + 4800 / 4800 = 11.0.
        QTest::newRow("anchor ignores first index")
            << quint64(999999) << quint64(4800) << quint64(4800) << true << 10.0 << false << 0.0 << 11.0 << "";
        QTest::newRow("anchor zero at index zero")
            << quint64(0) << quint64(0) << quint64(4800) << true << 0.0 << false << 0.0 << 0.0 << "";
        // The measured period replaces the rate: 2.0 + 4 * 0.25 = 3.0, where the rate would give
        // about 2.0008.
        QTest::newRow("measured period")
            << quint64(7) << quint64(4) << quint64(4800) << true << 2.0 << true << 0.25 << 3.0 << "";
        // The anchor is required even at index 0, where the period would contribute nothing.
        QTest::newRow("period without anchor, index zero")
            << quint64(0) << quint64(0) << quint64(4800) << false << 0.0 << true << 0.25 << 0.0
            << "Sample period requires time anchor";
        QTest::newRow("period checks anchor before overflow")
            << kMaxIndex << quint64(1) << quint64(4800) << false << 0.0 << true << 0.25 << 0.0
            << "Sample period requires time anchor";
        QTest::newRow("overflow with period")
            << kMaxIndex << quint64(1) << quint64(4800) << true << 0.0 << true << 0.25 << 0.0 << "Sample index overflow";
        QTest::newRow("overflow checked before period")
            << kMaxIndex << quint64(1) << quint64(4800) << true << 0.0 << true << -1.0 << 0.0 << "Sample index overflow";
        // The anchored time does not use the first index, yet the sum of both indices must still
        // fit in 64 bits.
        QTest::newRow("overflow with anchor")
            << kMaxIndex << quint64(1) << quint64(4800) << true << 0.0 << false << 0.0 << 0.0 << "Sample index overflow";
        QTest::newRow("overflow without anchor")
            << kMaxIndex << quint64(1) << quint64(4800) << false << 0.0 << false << 0.0 << 0.0 << "Sample index overflow";
        QTest::newRow("overflow checked before rate")
            << kMaxIndex << quint64(1) << quint64(0) << false << 0.0 << false << 0.0 << 0.0 << "Sample index overflow";
        QTest::newRow("zero period")
            << quint64(0) << quint64(0) << quint64(4800) << true << 0.0 << true << 0.0 << 0.0 << "Invalid sample period";
        QTest::newRow("negative period")
            << quint64(0) << quint64(0) << quint64(4800) << true << 0.0 << true << -0.5 << 0.0 << "Invalid sample period";
        // Infinity passes a "greater than zero" test, and 0 * infinity would give NaN, so the
        // period must also be finite.
        QTest::newRow("infinite period")
            << quint64(0) << quint64(0) << quint64(4800) << true << 0.0 << true << kInf << 0.0 << "Invalid sample period";
        QTest::newRow("NaN period")
            << quint64(0) << quint64(0) << quint64(4800) << true << 0.0 << true << kNaN << 0.0 << "Invalid sample period";
        QTest::newRow("zero rate")
            << quint64(0) << quint64(1) << quint64(0) << false << 0.0 << false << 0.0 << 0.0 << "Invalid sample rate";
        QTest::newRow("negative anchor")
            << quint64(0) << quint64(0) << quint64(4800) << true << -1.0 << false << 0.0 << 0.0 << "Invalid sample timestamp";
        QTest::newRow("NaN anchor")
            << quint64(0) << quint64(0) << quint64(4800) << true << kNaN << false << 0.0 << 0.0 << "Invalid sample timestamp";
        QTest::newRow("infinite anchor")
            << quint64(0) << quint64(0) << quint64(4800) << true << kInf << false << 0.0 << 0.0 << "Invalid sample timestamp";
        // -0.0 is not less than 0.0 and compares equal to the expected 0.0, so a sign-bit test
        // would be too strict.
        QTest::newRow("negative zero anchor is accepted")
            << quint64(0) << quint64(0) << quint64(4800) << true << -0.0 << false << 0.0 << 0.0 << "";
    }
    void timestamp() {
        QFETCH(quint64, firstIndex);
        QFETCH(quint64, index);
        QFETCH(quint64, rateNumerator);
        QFETCH(bool, hasAnchor);
        QFETCH(double, anchor);
        QFETCH(bool, hasPeriod);
        QFETCH(double, period);
        QFETCH(double, expected);
        QFETCH(QString, error);

        SampleBlock block;
        block.firstIndex = firstIndex;
        block.rate = {rateNumerator, 1};
        // The anchor is assigned only on request, since 0.0 is a real anchor and cannot stand for
        // a missing one.
        if (hasAnchor) {
            block.timeAnchor = anchor;
        }
        if (hasPeriod) {
            block.samplePeriod = period;
        }
        // Eight values are enough even for index 4800: the timestamp is not limited by the block's
        // sample count.
        block.values = RawSamples(8, 0);
        if (error.isEmpty()) {
            QCOMPARE(sampleTimestamp(block, index), expected);
            return;
        }
        try {
            sampleTimestamp(block, index);
            QFAIL("expected an error");
        } catch (const std::runtime_error& e) {
            // std::invalid_argument does not derive from std::runtime_error, so the two handlers
            // never overlap.
            QCOMPARE(QString(e.what()), error);
        } catch (const std::invalid_argument& e) {
            QCOMPARE(QString(e.what()), error);
            // Of the listed errors, only the bad rate may arrive as invalid_argument.
            QCOMPARE(error, QString("Invalid sample rate"));
        }
    }

    void accessors() {
        SampleBlock block;
        QVERIFY(sameSampleRate(block.rate, {4800, 1}));
        block.values = RawSamples{-8388608, 0, 8388607};
        QCOMPARE(block.sampleCount(), quint64(3));
        QCOMPARE(block.value(0), -8388608.0);
        QCOMPARE(block.value(2), 8388607.0);
        // Index 3 equals the count, the first one out of range.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, block.value(3));

        ChannelScale voltageScale;
        voltageScale.voltageInput = true;
        // A voltage input reads the companion block; without one the result is NaN, not the
        // block's own value.
        QVERIFY(std::isnan(block.scaleInput(1, voltageScale)));
        auto companion = std::make_shared<SampleBlock>();
        companion->values = RealSamples{0.0, 2500000.0, 0.0};
        block.companion = companion;
        // The companion's value at the same index is divided by 1000: 2500000 becomes 2500.
        QCOMPARE(block.scaleInput(1, voltageScale), 2500.0);
        // A default scale reads the block's own value, 0, although the companion is still
        // attached.
        QCOMPARE(block.scaleInput(1, ChannelScale{}), 0.0);
    }

    void overRangeUsesScaleThenFlags() {
        SampleBlock block;
        block.values = RealSamples{1.0};
        ChannelScale linear;
        linear.valid = true;
        // With no points in the scale, the block flag alone decides: the same input of 1.0 is over
        // range only once the flag is set.
        QVERIFY(!block.isOverRange(linear, 1.0));
        block.flags = SampleFlags::overRange;
        QVERIFY(block.isOverRange(linear, 1.0));

        ChannelScale table = linear;
        // The points cover inputs 0 to 10, so 5.0 is inside and 11.0 outside.
        table.points = {{0, 0}, {10, 1}};
        QVERIFY(!block.isOverRange(table, 5.0)); // a point table ignores the block flag
        QVERIFY(block.isOverRange(table, 11.0));

        SampleBlock raw;
        raw.values = RawSamples{0};
        auto companion = std::make_shared<SampleBlock>();
        companion->flags = SampleFlags::overRange;
        companion->values = RealSamples{0.0};
        raw.companion = companion;
        table.voltageInput = true;
        // For a voltage input the companion's flag counts, even though 5.0 lies within the table.
        QVERIFY(raw.isOverRange(table, 5.0));
        table.voltageInput = false;
        // Without voltage input the companion's flag is ignored and the table range decides again.
        QVERIFY(!raw.isOverRange(table, 5.0));
    }

    void withFlagsCopiesEverythingButFlags() {
        auto companion = std::make_shared<const SampleBlock>();
        SampleBlock original;
        original.channelId = "dev/ch1";
        original.firstIndex = 42;
        original.rate = {9600, 2};
        original.flags = SampleFlags::simulated;
        original.values = RawSamples{1, 2, 3};
        original.timeAnchor = 1.5;
        original.deviceTimeMs = 77;
        original.samplePeriod = 0.001;
        original.companion = companion;
        const SampleBlockPtr copy = withFlags(original, SampleFlags::simulated | SampleFlags::gap);
        // The source block must stay unchanged, since the new flags belong to the copy alone.
        QCOMPARE(original.flags, SampleFlags::simulated);
        QCOMPARE(copy->flags, SampleFlags::simulated | SampleFlags::gap);
        QCOMPARE(copy->channelId, original.channelId);
        QCOMPARE(copy->firstIndex, original.firstIndex);
        QVERIFY(copy->values == original.values);
        QCOMPARE(copy->timeAnchor, original.timeAnchor);
        QCOMPARE(copy->deviceTimeMs, original.deviceTimeMs);
        QCOMPARE(copy->samplePeriod, original.samplePeriod);
        // Comparing pointers shows that the copy shares the companion and does not duplicate it.
        QCOMPARE(copy->companion.get(), companion.get());
    }
};

// Runs the tests without creating an application object, so no test here may rely on an event
// loop. The moc include after it is needed because the Q_OBJECT class is defined in a source file.
QTEST_APPLESS_MAIN(SampleTimingTest)
#include "test_sample_timing.moc"
