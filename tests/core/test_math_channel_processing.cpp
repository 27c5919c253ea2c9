// Turning batches of measured blocks into calculated and filtered blocks:
// alignment, gaps, invalid values, notices, the cache bound, chained channels
// and indices that never run backwards.
#include "core/math_channels.h"
#include "math_block_fixtures.h"
#include "tests/support/exception_text.h"

#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>

using namespace tovrin;
using namespace tovrin::testing;

namespace {

const std::string kA = "dev1/a";
const std::string kB = "dev1/b";

// The factors differ so that mixing up the inputs shows: code 2 is 1.0 on A and 2.0 on B. The
// measured channels take places 0 and 1 of the table, so the first derived descriptor is number 2.
std::vector<ChannelDescriptor> twoInputs() {
    return {bridgeChannel(kA, "A", 0.5), bridgeChannel(kB, "B", 1.0)};
}

// The name repeats the id, which keeps names unique as long as ids are. A formula that uses x
// reads channel A unless told otherwise.
MathChannelDefinition calculated(const std::string& id, const std::string& expression,
                                 const std::string& inputX = kA, const std::string& inputY = "") {
    MathChannelDefinition d;
    d.id = id;
    d.name = id;
    d.expression = expression;
    d.inputX = inputX;
    d.inputY = inputY;
    return d;
}

MathChannelDefinition filter(const std::string& id, std::uint32_t divisor, const std::string& input = kA) {
    MathChannelDefinition d = calculated(id, "x", input);
    d.lowPass = LowPassSettings{divisor, 0.0};
    return d;
}

// Runs one batch and returns the derived blocks.
std::vector<SampleBlockPtr> run(MathChannels& math, const std::vector<SampleBlockPtr>& batch) {
    // Hands the object its own descriptors, so the table always matches how it was built. Tests
    // that need another table call process directly.
    return math.process(batch.data(), batch.size(), math.descriptors);
}

// std::get throws if the block holds raw codes, so each use also checks that derived blocks carry
// real values.
const RealSamples& values(const SampleBlockPtr& block) {
    return std::get<RealSamples>(block->values);
}

SampleBlockPtr constant(const std::string& id, std::uint64_t first, std::uint64_t count, std::int32_t code) {
    return rawBlock(id, first, count, [code](std::uint64_t) { return code; });
}

// Every field of two blocks the same, the values bit for bit.
bool sameBlock(const SampleBlock& a, const SampleBlock& b) {
    const RealSamples& x = std::get<RealSamples>(a.values);
    const RealSamples& y = std::get<RealSamples>(b.values);
    // The values are compared as bytes because a NaN is not equal to itself, and invalid samples
    // are NaN. The size test comes first so that memcmp stays within both arrays, and the empty
    // test avoids passing it a null pointer.
    return a.channelId == b.channelId && a.firstIndex == b.firstIndex && sameSampleRate(a.rate, b.rate) &&
           a.flags == b.flags && x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0) &&
           a.timeAnchor == b.timeAnchor && a.deviceTimeMs == b.deviceTimeMs && a.samplePeriod == b.samplePeriod &&
           a.companion == b.companion;
}



// What changes between two batches of a running acquisition.
enum class ConfigurationChange {
    TableReordered,    // the same channels in another order
    InputRescaled,     // an input's scale changed in place
    DeviceReconnected, // a new table: other scales, another channel, other positions
    // From here on the definitions change, so the object is built anew and starts without history.
    // The three changes above hand the running object a different table.
    ChannelAdded,
    ChannelRemoved,
    FormulaEdited,
    CutoffChanged,
};

// Mixes channels that keep history (the integral and both filters) with a plain sum and a chained
// formula. Positions matter: the test edits entry 0 as the formula and entry 2 as the filter.
std::vector<MathChannelDefinition> changingDefinitions() {
    MathChannelDefinition slow = filter("math/f", 2);
    // An explicit cut-off gives the later change to 400 Hz a known starting point.
    slow.lowPass->cutoffHz = 100.0;
    return {calculated("math/s", "x * 2 + y", kA, kB), calculated("math/i", "integral(x)", kB), slow,
            filter("math/g", 1, kB), calculated("math/c", "[math/g] - x")};
}

// Batches of both inputs in blocks of uneven sizes, with a skipped stretch.
std::vector<std::vector<SampleBlockPtr>> changingBatches() {
    // The code depends only on the absolute index, so the same index gives the same sample however
    // the blocks are cut.
    auto wave = [](std::uint64_t k) { return static_cast<std::int32_t>(900.0 * std::sin(0.07 * k) + 5 * (k % 17)); };
    std::vector<std::vector<SampleBlockPtr>> batches;
    const std::uint64_t sizes[] = {32, 7, 33, 5, 64, 1, 32, 19, 40, 3};
    std::uint64_t first = 0;
    for (std::size_t b = 0; b < std::size(sizes); ++b) {
        // Leaves out 11 indices before batch 6: the first six batches end at 142 and this one
        // starts at 153. Since the configuration changes at batch 4, the gap is met under the new
        // one.
        first += b == 6 ? 11 : 0;
        batches.push_back({rawBlock(kA, first, sizes[b], wave), rawBlock(kB, first, sizes[b], wave)});
        first += sizes[b];
    }
    return batches;
}

} // namespace

// Lets the enum be used as a test data column. The macro has to stand at global scope, outside the
// namespace that holds the type.
Q_DECLARE_METATYPE(ConfigurationChange)

class MathChannelProcessingTest : public QObject {
    Q_OBJECT

private slots:
    // Contiguous blocks continue the formula; a jump restarts it with a gap.
    void singleInputContinuityAndGap() {
        // An integral is used because it remembers: its last value tells whether the formula ran
        // on from the block before or began again.
        MathChannels math(twoInputs(), {calculated("math/i", "integral(x)")});
        const auto first = run(math, {constant(kA, 0, 100, 2)}); // engineering value 1
        const auto second = run(math, {constant(kA, 100, 100, 2)});
        QCOMPARE(first.size(), std::size_t{1});
        QCOMPARE(first[0]->firstIndex, 0ull);
        QCOMPARE(second[0]->firstIndex, 100ull);
        QCOMPARE(first[0]->flags, 0u);
        QCOMPARE(second[0]->flags, 0u);
        // The integral runs on across the block boundary: 199 sample periods.
        QVERIFY(std::fabs(values(second[0]).back() - 199.0 / 4800.0) < 1e-12);

        // The second block ended at 200, so 50 samples are absent. Integrating across them would
        // invent values, hence the restart from zero with the gap flag.
        const auto jumped = run(math, {constant(kA, 250, 100, 2)});
        QCOMPARE(jumped[0]->firstIndex, 250ull);
        QCOMPARE(jumped[0]->flags, SampleFlags::gap);
        QCOMPARE(values(jumped[0]).front(), 0.0); // restarted
        QCOMPARE(jumped[0]->rate.numerator, 4800ull);
        QCOMPARE(jumped[0]->channelId, std::string("math/i"));
    }

    // Blocks of 100 and 50 samples align by index into windows of 50.
    void twoInputsOfDifferentBlockSizes() {
        MathChannels math(twoInputs(), {calculated("math/s", "x + y", kA, kB)});
        // Twice the index times A's factor of 0.5 gives the index itself. Both inputs then equal
        // k, and the sum must be 2k.
        auto a = rawBlock(kA, 0, 100, [](std::uint64_t k) { return static_cast<std::int32_t>(2 * k); });
        // A window ends where the shorter block ends. The first uses half of A's block with B's
        // first 50 samples, and the second has to go on from sample 50 inside that same A block.
        const auto out = run(math, {a, indexBlock(kB, 0, 50), indexBlock(kB, 50, 50)});
        QCOMPARE(out.size(), std::size_t{2});
        QCOMPARE(out[0]->firstIndex, 0ull);
        QCOMPARE(out[0]->sampleCount(), 50ull);
        QCOMPARE(out[1]->firstIndex, 50ull);
        QCOMPARE(out[1]->sampleCount(), 50ull);
        QCOMPARE(values(out[1])[7], 2.0 * 57); // 0.5 * 114 + 57
        QCOMPARE(out[0]->flags | out[1]->flags, 0u);
    }

    // B starts at 10: the first output covers [10, 100) without a gap.
    void offsetStart() {
        MathChannels math(twoInputs(), {calculated("math/d", "x - y", kA, kB)});
        // A covers [0, 100) and B covers [10, 110). Nothing has been produced yet, so skipping A's
        // first ten samples interrupts nothing and sets no flag. B's samples from 100 on have no
        // partner yet.
        const auto out = run(math, {indexBlock(kA, 0, 100), indexBlock(kB, 10, 100)});
        QCOMPARE(out.size(), std::size_t{1});
        QCOMPARE(out[0]->firstIndex, 10ull);
        QCOMPARE(out[0]->sampleCount(), 90ull);
        QCOMPARE(out[0]->flags, 0u);
        QCOMPARE(values(out[0])[0], 0.5 * 10 - 10);
    }

    void staleDataIsDroppedWithAGap() {
        // The average spans 10000 samples, far more than this test supplies, so any older sample
        // still counted would shift the first result away from -500.
        MathChannels math(twoInputs(), {calculated("math/d", "avg(x - y, 10000)", kA, kB)});
        // B's first block ends at 100, long before A begins at 1000, and can never find a partner.
        // In offsetStart only the head of a block is skipped; here a whole block is dropped, and
        // the output has to say so.
        const auto out = run(math, {indexBlock(kA, 1000, 100), indexBlock(kB, 0, 100), indexBlock(kB, 1000, 100)});
        QCOMPARE(out.size(), std::size_t{1});
        QCOMPARE(out[0]->firstIndex, 1000ull);
        QCOMPARE(out[0]->flags, SampleFlags::gap);
        QCOMPARE(values(out[0])[0], 0.5 * 1000 - 1000); // the average starts afresh
    }

    // B stops at 4800 Hz: A's cache is bounded at 9600 samples.
    void cacheLimitAt4800Hz() {
        MathChannels math(twoInputs(), {calculated("math/d", "x - y", kA, kB)});
        QCOMPARE(run(math, {indexBlock(kA, 0, 100), indexBlock(kB, 0, 100)}).size(), std::size_t{1});
        std::uint64_t next = 100;
        // Adds 96 blocks of 100, from 100 up to 9700, which fills A's cache to exactly 9600
        // samples: two seconds at 4800 Hz. With B silent no window can form, so every run returns
        // nothing.
        for (; next < 100 + 9600; next += 100) {
            QVERIFY(run(math, {indexBlock(kA, next, 100)}).empty());
        }
        // Reaching the bound exactly is still allowed. Only going over it may drop data and raise
        // the notice.
        QVERIFY(math.channels[0].notice.empty());
        QCOMPARE(cachedSamples(math.channels[0].caches[0]), 9600ull);
        // This block would make 9700 samples, so the oldest one, [100, 200), has to go. The count
        // returns to 9600 and the front of the queue moves to 200.
        QVERIFY(run(math, {indexBlock(kA, next, 100)}).empty());
        next += 100;
        const std::string dropped = "输入未同步，已丢弃过期运算缓存并标记缺口";
        QCOMPARE(math.notice(math.descriptors.back()), dropped);
        QCOMPARE(cachedSamples(math.channels[0].caches[0]), 9600ull);
        QCOMPARE(math.channels[0].caches[0].blocks.front()->firstIndex, 200ull);

        // B comes back: the next window carries the gap and replaces the notice.
        const auto out = run(math, {indexBlock(kA, next, 100), indexBlock(kB, 300, 100)});
        // B resumes at 300, inside the range A still holds, so the windows start there. Samples
        // 100 to 299 never got a result, which is what the gap flag reports.
        QVERIFY(!out.empty());
        QCOMPARE(out[0]->firstIndex, 300ull);
        QCOMPARE(out[0]->flags, SampleFlags::gap);
        QVERIFY(math.notice(math.descriptors.back()).empty());
    }

    void divisionByZeroCountsInvalidSamples() {
        MathChannels math(twoInputs(), {calculated("math/q", "x / y", kA, kB)});
        // Zeros at 2, 5 and 6 give one lone invalid sample and two neighbours, so the expected
        // count of 3 separates counting samples from counting runs, which would give 2.
        auto b = rawBlock(kB, 0, 10, [](std::uint64_t k) { return (k == 2 || k == 5 || k == 6) ? 0 : 1; });
        const auto out = run(math, {constant(kA, 0, 10, 8), b});
        QCOMPARE(out[0]->flags, SampleFlags::invalidValue);
        QVERIFY(std::isnan(values(out[0])[2]) && std::isnan(values(out[0])[5]) && std::isnan(values(out[0])[6]));
        QCOMPARE(values(out[0])[3], 4.0);
        QCOMPARE(math.notice(math.descriptors.back()),
                 std::string("本段有3个无效运算样本（除零/定义域/溢出），已断线"));
        // The notice describes the latest window only, so one batch without invalid samples must
        // clear it.
        run(math, {constant(kA, 10, 10, 8), constant(kB, 10, 10, 1)});
        QVERIFY(math.notice(math.descriptors.back()).empty());
    }

    // A scale that takes the voltage companion, on a block without one.
    void voltageInputWithoutCompanion() {
        auto inputs = twoInputs();
        // With this set the scale takes its input from the companion block and not from the
        // block's own codes.
        inputs[0].scale.voltageInput = true;
        MathChannels math(inputs, {calculated("math/v", "x * 2")});
        // The block's own codes are all 0, so the expected 4.0 can only have come from the
        // companion.
        auto withCompanion = std::make_shared<SampleBlock>(*constant(kA, 10, 4, 0));
        withCompanion->companion = rawBlock(kA + "/voltage", 10, 4, [](std::uint64_t) { return 4000; });
        const auto good = run(math, {withCompanion});
        QCOMPARE(values(good[0]).front(), 4.0); // 4000 nV = 4 uV, scale 0.5, times 2
        // Follows on at index 14, so no gap flag mixes in. Using the raw code 100 instead would
        // give a plausible 100 * 0.5 * 2 = 100; without its companion each sample must be NaN.
        const auto out = run(math, {constant(kA, 14, 6, 100)});
        QCOMPARE(out[0]->flags, SampleFlags::invalidValue);
        for (double v : values(out[0])) {
            QVERIFY(std::isnan(v));
        }
    }

    // Raw codes are scaled a column of samples at a time: every kind of
    // scale, on blocks shorter than a column, exactly one, and running over
    // into a second and third, gives each sample what the scale itself gives.
    void rawCodesTakeTheirScale_data() {
        QTest::addColumn<int>("kind"); // 0 linear, 1 table, 2 passed through (invalid)
        QTest::addColumn<qulonglong>("count");
        const char* kinds[] = {"linear", "table", "passed through"};
        for (int kind = 0; kind < 3; ++kind) {
            // With columns of 128 samples, 300 is two full columns and a rest of 44, while 129
            // leaves a single sample for the second column.
            for (const qulonglong count : {5ull, 128ull, 129ull, 300ull}) {
                QTest::addRow("%s, %llu samples", kinds[kind], count) << kind << count;
            }
        }
    }

    void rawCodesTakeTheirScale() {
        QFETCH(int, kind);
        QFETCH(qulonglong, count);
        auto inputs = twoInputs();
        // A reference into inputs: the edits below reach the descriptor that math is built from,
        // and the same scale later computes the expected values. They have to be made before the
        // constructor runs.
        ChannelScale& scale = inputs[0].scale;
        // 0.3 has no exact binary form, so scaling with the operations in another order can show
        // up in the last bit.
        scale.factor = 0.3;
        scale.offset = -1.25;
        if (kind == 1) {
            // The codes run from -500 to 500, so they use both segments of the table and its
            // middle point.
            scale.points = {{-500.0, -2.0}, {0.0, 0.5}, {700.0, 9.0}};
        } else if (kind == 2) {
            scale.valid = false;
        }
        MathChannels math(inputs, {calculated("math/x", "x")});
        // 37 and 1001 share no factor, so 300 samples give 300 different codes. The cast comes
        // before the subtraction: at k = 40 the remainder is 479, and 479 - 500 must give -21 and
        // not wrap around as an unsigned number.
        const auto code = [](std::uint64_t k) { return static_cast<std::int32_t>((k * 37) % 1001) - 500; };
        // Starts at 40 so that a sample's absolute index differs from its place in the block.
        const auto out = run(math, {rawBlock(kA, 40, count, code)});
        QCOMPARE(out.size(), std::size_t{1});
        const RealSamples& got = values(out[0]);
        QCOMPARE(got.size(), std::size_t{count});
        for (std::uint64_t i = 0; i < count; ++i) {
            const double expected = applyScale(scale, static_cast<double>(code(40 + i)));
            // Compares bits and not a tolerance, since scaling by the column must match applyScale
            // exactly. A failure prints the place within the block.
            QVERIFY2(std::memcmp(&got[i], &expected, sizeof expected) == 0, qPrintable(QString::number(i)));
        }
    }

    void overRangeAndTiming() {
        auto inputs = twoInputs();
        inputs[0].bridgeLimitMvPerV = 1.0;
        MathChannels math(inputs, {calculated("math/o", "x")});
        // A copy is altered because the fields below are not parameters of the helper. The code of
        // 300000 is far enough out to exceed the bridge limit set above.
        auto block = std::make_shared<SampleBlock>(*constant(kA, 20, 10, 300000));
        block->timeAnchor = 1.5;
        block->deviceTimeMs = 77u;
        block->samplePeriod = 0.0002;
        // A flag from the source must survive next to the one added here, so the result carries
        // both and not just overRange.
        block->flags = SampleFlags::simulated;
        const auto out = run(math, {block});
        QCOMPARE(out[0]->flags, SampleFlags::simulated | SampleFlags::overRange);
        // The output starts at the block's own first sample, so the anchor and the device time
        // apply to it unchanged.
        QCOMPARE(*out[0]->timeAnchor, 1.5);
        QCOMPARE(*out[0]->deviceTimeMs, 77u);
        QCOMPARE(*out[0]->samplePeriod, 0.0002);
        // The companion belongs to the measured input; a calculated block must not pass it on.
        QVERIFY(!out[0]->companion);
    }

    // Input repeating indices already produced: neither path may hand out an
    // index below the end of its previous block.
    void repeatedIndexRangeOnBothPaths() {
        MathChannels math(twoInputs(), {calculated("math/c", "x"), filter("math/f", 4)});
        run(math, {indexBlock(kA, 0, 100)});
        // Covers [50, 150) after [0, 100) has been produced. The calculation may only deliver the
        // new half, [100, 150), and flags it because its source stepped back.
        const auto out = run(math, {indexBlock(kA, 50, 100)});
        QCOMPARE(out.size(), std::size_t{2});
        QCOMPARE(out[0]->channelId, std::string("math/c"));
        QCOMPARE(out[0]->firstIndex, 100ull);
        QCOMPARE(out[0]->sampleCount(), 50ull);
        QCOMPARE(out[0]->flags, SampleFlags::gap);
        QCOMPARE(out[1]->channelId, std::string("math/f"));
        // Filter indices count decimated samples: 100 inputs with divisor 4 gave outputs 0 to 24,
        // so the next block may start no lower than 25.
        QCOMPARE(out[1]->firstIndex, 25ull);
        QCOMPARE(out[1]->flags, SampleFlags::gap);
    }

    // Random jumps, repeats and gaps: derived indices never decrease.
    void indicesNeverDecrease() {
        MathChannels math(twoInputs(), {calculated("math/c", "x + y", kA, kB), filter("math/f", 4),
                                        filter("math/g", 2, kB)});
        // The fixed seed makes every run draw the same sequence, so a failure can be repeated.
        std::mt19937_64 random(1234);
        // Holds the end of each channel's latest block. A channel seen for the first time starts
        // at 0, so its first block always passes.
        std::map<std::string, std::uint64_t> ends;
        std::uint64_t a = 0;
        std::uint64_t b = 0;
        for (int batch = 0; batch < 400; ++batch) {
            auto move = [&](std::uint64_t& position) {
                // One draw in six steps back, one skips ahead, and the rest continue directly
                // after the last block.
                const int kind = static_cast<int>(random() % 6);
                if (kind == 0) {
                    // The test for more than 60 keeps the unsigned position from wrapping below
                    // zero, as the step back is at most 59. Smaller positions return to 0.
                    position = position > 60 ? position - random() % 60 : 0; // repeat
                } else if (kind == 1) {
                    position += random() % 30; // jump
                }
                // Between 1 and 40 samples, never 0, because an empty block is refused when a
                // calculated channel is present.
                const std::uint64_t count = 1 + random() % 40;
                const std::uint64_t first = position;
                position += count;
                return std::make_pair(first, count);
            };
            // Drawn in two separate statements so that A always takes its random numbers before B
            // and the sequence stays the same everywhere.
            const auto [aFirst, aCount] = move(a);
            const auto [bFirst, bCount] = move(b);
            for (const SampleBlockPtr& out : run(math, {indexBlock(kA, aFirst, aCount), indexBlock(kB, bFirst, bCount)})) {
                auto& end = ends[out->channelId];
                QVERIFY2(out->firstIndex >= end, out->channelId.c_str());
                // Counted in the channel's own indices, which for the filters are decimated, so no
                // conversion to input samples is needed.
                end = out->firstIndex + out->sampleCount();
            }
        }
        // Makes sure all three channels produced something; otherwise the checks above could pass
        // without having looked at one of them.
        QCOMPARE(ends.size(), std::size_t{3});
    }

    // A calculated channel built after a filter sees the filter's block of the
    // same batch; the filter itself reads only the measured blocks.
    void chainedChannelsInOneBatch() {
        // The calculation is listed before the filter it reads. Building has to turn them around,
        // and both the processing and the output follow the built order.
        MathChannels math(twoInputs(), {calculated("math/d", "[math/f] - x"), filter("math/f", 1)});
        QCOMPARE(math.channels[0].definition.id, std::string("math/f"));
        const auto out = run(math, {constant(kA, 0, 16, 40)});
        QCOMPARE(out.size(), std::size_t{2});
        QCOMPARE(out[0]->channelId, std::string("math/f"));
        QCOMPARE(out[1]->channelId, std::string("math/d"));
        QCOMPARE(out[1]->sampleCount(), 16ull);
        // Code 40 is 20.0 on A. The difference is near zero from the first sample only if the
        // filter starts out settled at 20 and does not climb from zero; the tolerance allows for
        // rounding.
        for (double v : values(out[1])) {
            QVERIFY(std::fabs(v) < 1e-9); // a constant passes the filter unchanged
        }
    }

    // Filters of one input run together; each must give exactly what it
    // gives alone, through restarts, gaps and invalid samples.
    void filtersTogetherEqualFiltersAlone() {
        std::vector<MathChannelDefinition> defs;
        const std::uint32_t divisors[] = {1, 2, 4};
        for (int i = 0; i < 3; ++i) {
            defs.push_back(filter("math/f" + std::to_string(i), divisors[i]));
            // Gives the filters cut-offs of 100, 200 and 300 Hz on top of their different
            // divisors, so that one using another's settings or state would show.
            defs.back().lowPass->cutoffHz = 100.0 * (i + 1);
        }
        MathChannels together(twoInputs(), defs);
        // One object per filter, in the order of the definitions. Their outputs joined in that
        // order are expected to match the joint run block for block.
        std::vector<std::unique_ptr<MathChannels>> alone;
        for (const auto& d : defs) {
            alone.push_back(std::make_unique<MathChannels>(twoInputs(), std::vector<MathChannelDefinition>{d}));
        }
        auto wave = [](std::uint64_t k) { return static_cast<std::int32_t>(1000.0 * std::sin(0.05 * k) + 7 * (k % 13)); };
        // In turn: a start, an invalid stretch that follows directly, a jump from 98 to 120, and a
        // block flagged as a gap although its indices continue. The last block, [100, 164), lies
        // wholly behind the 180 already reached.
        const std::vector<SampleBlockPtr> batches[] = {
            {rawBlock(kA, 0, 37, wave)},
            {rawBlock(kA, 37, 20, wave, SampleFlags::deviceInvalid)},
            {rawBlock(kA, 57, 41, wave), rawBlock(kA, 120, 30, wave)},
            {rawBlock(kA, 150, 30, wave, SampleFlags::gap), rawBlock(kA, 100, 64, wave)},
        };
        for (const auto& batch : batches) {
            const auto joint = run(together, batch);
            std::vector<SampleBlockPtr> separate;
            for (auto& math : alone) {
                for (const auto& out : run(*math, batch)) {
                    separate.push_back(out);
                }
            }
            QCOMPARE(joint.size(), separate.size());
            for (std::size_t i = 0; i < joint.size(); ++i) {
                QCOMPARE(joint[i]->channelId, separate[i]->channelId);
                QCOMPARE(joint[i]->firstIndex, separate[i]->firstIndex);
                QCOMPARE(joint[i]->flags, separate[i]->flags);
                const RealSamples& a = values(joint[i]);
                const RealSamples& b = values(separate[i]);
                QCOMPARE(a.size(), b.size());
                for (std::size_t k = 0; k < a.size(); ++k) {
                    // Compared bit by bit, since running filters side by side may not change even
                    // the rounding, and invalid samples would fail an ordinary comparison.
                    QVERIFY(std::memcmp(&a[k], &b[k], sizeof(double)) == 0);
                }
            }
        }
    }

    // Output blocks are made again from released ones. One object whose
    // consumers let go of every batch must give what one whose consumers
    // hold everything gives, and a held block must never change: timing
    // fields present in one batch and absent in the next, gaps and invalid
    // samples included.
    void releasedOutputBlocksAreReusedHeldOnesNeverChange() {
        // On A, code 6 gives x = 3, so the second formula divides by zero once in every eleven
        // samples and keeps invalid values among the good ones.
        const std::vector<MathChannelDefinition> defs = {calculated("math/s", "x + y", kA, kB),
                                                         calculated("math/d", "1 / (x - 3)"),
                                                         filter("math/f1", 1), filter("math/f2", 2, kB)};
        MathChannels releasing(twoInputs(), defs);
        MathChannels holding(twoInputs(), defs);
        // Owning these pointers keeps the blocks from going back for reuse, while the snapshots
        // copy their contents at the moment of delivery. Any later write into a held block makes
        // the two differ.
        std::vector<SampleBlockPtr> held;
        std::vector<SampleBlock> snapshots;
        // Plain addresses, kept only for comparison and never followed. Shared pointers here would
        // hold on to the blocks and prevent the reuse being tested.
        std::set<const SampleBlock*> releasedAddresses;
        bool reused = false;
        std::uint64_t first = 0;
        for (int batch = 0; batch < 12; ++batch) {
            // A block of 32 samples is followed by blocks of 7, so a reused block that kept its
            // old length or tail would not match.
            const std::uint64_t count = batch % 3 == 0 ? 32 : 7;
            // Every other batch has no timing fields. A reused block must clear those of its
            // earlier life, or it would differ from the one made by the holding object.
            const bool timed = batch % 2 == 0;
            std::vector<SampleBlockPtr> blocks;
            for (const std::string& id : {kA, kB}) {
                auto block = std::make_shared<SampleBlock>(*rawBlock(
                    id, first, count, [](std::uint64_t k) { return static_cast<std::int32_t>(k % 11); },
                    batch == 5 ? SampleFlags::gap : 0u));
                if (timed) {
                    block->timeAnchor = static_cast<double>(first) / 4800.0;
                    block->samplePeriod = 1.0 / 4800.0;
                    block->deviceTimeMs = static_cast<std::uint32_t>(batch);
                }
                blocks.push_back(std::move(block));
            }
            // Leaves out five indices after batch 8, which produces a gap that the blocks' own
            // flags do not announce.
            first += count + (batch == 8 ? 5 : 0);
            // These pointers die at the end of the loop body, so their blocks are free before the
            // next batch runs. The holding object gets the same input.
            const std::vector<SampleBlockPtr> released = run(releasing, blocks);
            const std::vector<SampleBlockPtr> kept = run(holding, blocks);
            QCOMPARE(released.size(), kept.size());
            for (std::size_t i = 0; i < kept.size(); ++i) {
                QVERIFY2(sameBlock(*released[i], *kept[i]), qPrintable(QString("batch %1 block %2").arg(batch).arg(i)));
                // Looks the address up before adding it; the other way round every block would
                // find itself and reuse would always seem proven.
                reused = reused || releasedAddresses.count(released[i].get()) != 0;
                releasedAddresses.insert(released[i].get());
                held.push_back(kept[i]);
                snapshots.push_back(*kept[i]);
            }
        }
        // Checked only after all 12 batches, so that every later batch has had its chance to write
        // into an earlier block.
        for (std::size_t i = 0; i < held.size(); ++i) {
            QVERIFY2(sameBlock(*held[i], snapshots[i]), qPrintable(QString("held block %1 changed").arg(i)));
        }
        // The released blocks did come back. Without pooling the allocator
        // may hand a freed block's address out again, which says nothing.
        if (SampleBlockPool::kReusesBlocks) {
            QVERIFY(reused);
        }
    }

    // A batch whose inputs each bring one block over the same range is
    // calculated straight from the blocks; the same data with one input a
    // batch late goes through the input caches. Both must make the same
    // blocks: through gaps, skipped indices, invalid samples, a formula
    // failing inside a block, an input split in two, and blocks of every
    // size around a column's restart and a vector's width.
    void wholeBlocksEqualQueuedBlocks_data() {
        QTest::addColumn<QList<qulonglong>>("sizes");
        QTest::newRow("blocks of 1") << QList<qulonglong>{1};
        QTest::newRow("blocks of 2") << QList<qulonglong>{2};
        QTest::newRow("blocks of 31") << QList<qulonglong>{31};
        QTest::newRow("blocks of 32") << QList<qulonglong>{32};
        QTest::newRow("blocks of 33") << QList<qulonglong>{33};
        QTest::newRow("sizes mixed") << QList<qulonglong>{32, 1, 33, 2, 31, 7};
    }

    void wholeBlocksEqualQueuedBlocks() {
        QFETCH(QList<qulonglong>, sizes);
        // Covers each way a formula can depend on the past: none, a running integral, a short
        // average that meets an invalid sample, filters on both inputs, and a formula that reads a
        // filter's output.
        const std::vector<MathChannelDefinition> defs = {
            calculated("math/s", "x * 2 + y", kA, kB), calculated("math/m", "integral(x) + avg(y, 3)", kA, kB),
            calculated("math/e", "avg(x, 3) + 1 / (x - 2)"), filter("math/f", 1), filter("math/h", 2, kB),
            calculated("math/c", "[math/f] - x")};
        MathChannels lockstep(twoInputs(), defs);
        MathChannels lagging(twoInputs(), defs);
        // Codes 0 ... 10 scaled by 0.5: x - 2 is zero at every eleventh sample.
        const auto code = [](std::uint64_t k) { return static_cast<std::int32_t>(k % 11); };
        // Sorted by channel because the lagging object delivers its two-input results a batch
        // later than the others. The order within one channel is comparable, the order across
        // channels is not.
        std::map<std::string, std::vector<SampleBlockPtr>> fromLockstep;
        std::map<std::string, std::vector<SampleBlockPtr>> fromLagging;
        const auto collect = [](std::map<std::string, std::vector<SampleBlockPtr>>& into,
                                const std::vector<SampleBlockPtr>& blocks) {
            for (const SampleBlockPtr& block : blocks) {
                into[block->channelId].push_back(block);
            }
        };
        std::vector<SampleBlockPtr> lateB;
        std::uint64_t first = 0;
        for (int batch = 0; batch < 24; ++batch) {
            const std::uint64_t count = sizes[batch % sizes.size()];
            const std::uint32_t flags =
                batch == 3 ? SampleFlags::gap : (batch == 7 ? SampleFlags::deviceInvalid : 0u);
            first += batch == 5 ? 9 : 0; // skipped indices
            std::vector<SampleBlockPtr> a = {rawBlock(kA, first, count, code, flags)};
            std::vector<SampleBlockPtr> b;
            // A block of one sample cannot be split, as half of it would be an empty block, which
            // is refused. With 33 samples the parts are 16 and 17, and the lockstep object too
            // must now join blocks of different ranges.
            if (batch == 10 && count >= 2) {
                b = {rawBlock(kB, first, count / 2, code, flags),
                     rawBlock(kB, first + count / 2, count - count / 2, code, flags)};
            } else {
                b = {rawBlock(kB, first, count, code, flags)};
            }
            first += count;
            std::vector<SampleBlockPtr> together = a;
            together.insert(together.end(), b.begin(), b.end());
            collect(fromLockstep, run(lockstep, together));
            // Pairs A of this batch with B of the one before, so a formula that uses both always
            // has to wait for its second input.
            std::vector<SampleBlockPtr> late = a;
            late.insert(late.end(), lateB.begin(), lateB.end());
            collect(fromLagging, run(lagging, late));
            // Set only after the run; earlier, B would arrive together with its own A and nothing
            // would be late.
            lateB = b;
        }
        // Delivers the last B by itself. Without it the lagging object would lack the final window
        // of each formula that reads both inputs.
        collect(fromLagging, run(lagging, lateB));
        // Every definition must have produced blocks, so none goes uncompared in the loop below.
        QCOMPARE(fromLockstep.size(), defs.size());
        for (const auto& [id, blocks] : fromLockstep) {
            const std::vector<SampleBlockPtr>& queued = fromLagging[id];
            QCOMPARE(blocks.size(), queued.size());
            for (std::size_t i = 0; i < blocks.size(); ++i) {
                QVERIFY2(sameBlock(*blocks[i], *queued[i]), qPrintable(QString("%1 block %2").arg(id.c_str()).arg(i)));
            }
        }
    }

    // A window that fails leaves its blocks waiting in the input caches,
    // however the batch was laid out.
    void failedWindowLeavesItsBlocksWaiting() {
        MathChannels math(twoInputs(), {calculated("math/s", "x + y", kA, kB)});
        std::vector<SampleBlockPtr> batch;
        for (const std::string& id : {kA, kB}) {
            // Both blocks cover [0, 32) completely, so the window is ready to be calculated, and
            // what stops it is the timing and not a lack of data.
            auto block = std::make_shared<SampleBlock>(*constant(id, 0, 32, 3));
            block->samplePeriod = 1.0 / 4800.0; // a period without the anchor it needs
            batch.push_back(std::move(block));
        }
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, run(math, batch));
        for (std::size_t j = 0; j < 2; ++j) {
            // Each cache must still own its one block after the exception, and the pointer check
            // shows that it is the very block handed in and not a copy. Removing blocks before the
            // window succeeds would lose them.
            QCOMPARE(math.channels[0].caches[j].blocks.size(), std::size_t{1});
            QVERIFY(math.channels[0].caches[j].blocks.front() == batch[j]);
        }
    }

    // Kept look-ups must follow every change of the channels or definitions
    // between batches: the running object, handed the engine's table as it
    // changes, gives batch for batch what one gives that is handed the same
    // channels always in the order it was built with (or is built anew at
    // the change, as the engine builds one).
    void configurationChangeBetweenBatches_data() {
        QTest::addColumn<ConfigurationChange>("change");
        QTest::newRow("table reordered") << ConfigurationChange::TableReordered;
        QTest::newRow("input rescaled in place") << ConfigurationChange::InputRescaled;
        QTest::newRow("device reconnected") << ConfigurationChange::DeviceReconnected;
        QTest::newRow("channel added") << ConfigurationChange::ChannelAdded;
        QTest::newRow("channel removed") << ConfigurationChange::ChannelRemoved;
        QTest::newRow("formula edited") << ConfigurationChange::FormulaEdited;
        QTest::newRow("filter cut-off changed") << ConfigurationChange::CutoffChanged;
    }

    void configurationChangeBetweenBatches() {
        QFETCH(ConfigurationChange, change);
        // The four batches before the change (77 samples) give the integral and the filters a
        // history; the six after it include the skipped stretch.
        constexpr std::size_t kChangeAt = 4;
        const auto batches = changingBatches();
        std::vector<ChannelDescriptor> inputs = twoInputs();
        std::vector<MathChannelDefinition> definitions = changingDefinitions();
        MathChannels running(inputs, definitions);
        // A copy that lives across batches, so that the running object can meet the same table
        // again with changed contents.
        ChannelTable table = running.descriptors; // the engine's table, kept between batches
        std::unique_ptr<MathChannels> fresh = std::make_unique<MathChannels>(inputs, definitions);
        // Kept as a plain list from which a new table is made for every batch. The reference
        // object therefore never sees the same table twice.
        std::vector<ChannelDescriptor> freshList = fresh->descriptors.list();
        for (std::size_t b = 0; b < batches.size(); ++b) {
            if (b == kChangeAt) {
                switch (change) {
                case ConfigurationChange::TableReordered: {
                    // Only the running object's table is reordered. The reference keeps the built
                    // order, so a channel looked up by its old position would read the other
                    // input's scale and the outputs would differ.
                    std::vector<ChannelDescriptor> reordered = freshList;
                    std::swap(reordered[0], reordered[1]);
                    table = ChannelTable(reordered);
                    break;
                }
                case ConfigurationChange::InputRescaled:
                    // Changes the entry inside the existing table, so nothing about the table
                    // itself shows that the factor went from 0.5 to 3. A scale remembered from an
                    // earlier batch would be out of date.
                    table.findForChange(kA)->scale.factor = 3.0;
                    freshList[0].scale.factor = 3.0;
                    break;
                case ConfigurationChange::DeviceReconnected: {
                    const ChannelDescriptor c = bridgeChannel("dev1/c", "C");
                    const ChannelDescriptor b = bridgeChannel(kB, "B", 0.25);
                    const ChannelDescriptor a = bridgeChannel(kA, "A", 2.0);
                    // Neither object is rebuilt; both get new descriptors with A at 2.0 and B at
                    // 0.25. In the running object's table C comes first, so A moves from place 0
                    // to 2 and the derived channels shift by one.
                    freshList = MathChannels({a, b}, definitions).descriptors.list();
                    table = MathChannels({c, b, a}, definitions).descriptors;
                    break;
                }
                case ConfigurationChange::ChannelAdded:
                case ConfigurationChange::ChannelRemoved:
                case ConfigurationChange::FormulaEdited:
                case ConfigurationChange::CutoffChanged:
                    if (change == ConfigurationChange::ChannelAdded) {
                        // Inserted at the front so that every other derived channel moves one
                        // place, which an addition at the end would not test.
                        definitions.insert(definitions.begin(), calculated("math/q", "x / 4 - y", kB, kA));
                    } else if (change == ConfigurationChange::ChannelRemoved) {
                        definitions.erase(definitions.begin());
                    } else if (change == ConfigurationChange::FormulaEdited) {
                        definitions[0].expression = "x - 2 * y";
                    } else {
                        // Entry 2 is math/f, raised from 100 Hz to 400 Hz.
                        definitions[2].lowPass->cutoffHz = 400.0;
                    }
                    // Replaces the object by move assignment and takes its new descriptors along.
                    // The reference is rebuilt as well, so both lose their history at the same
                    // batch and stay comparable.
                    running = MathChannels(inputs, definitions);
                    table = running.descriptors;
                    fresh = std::make_unique<MathChannels>(inputs, definitions);
                    freshList = fresh->descriptors.list();
                    break;
                }
            }
            const auto kept = running.process(batches[b].data(), batches[b].size(), table);
            // Builds a new table for each call, so nothing the object remembers about an earlier
            // table can help or mislead it.
            const auto afresh = fresh->process(batches[b].data(), batches[b].size(), ChannelTable(freshList));
            QCOMPARE(kept.size(), afresh.size());
            for (std::size_t i = 0; i < kept.size(); ++i) {
                QVERIFY2(sameBlock(*kept[i], *afresh[i]), qPrintable(QString("batch %1 block %2").arg(b).arg(i)));
            }
        }
    }

    // The engine adopts a new object by moving it; the state moves with it.
    void movedObjectCarriesOn() {
        MathChannels first(twoInputs(), {calculated("math/i", "integral(x)"), filter("math/f", 2)});
        run(first, {constant(kA, 0, 10, 2)});
        MathChannels moved(std::move(first));
        // Goes on at index 10, where the first object stopped. A lost position or state would show
        // as a gap flag or as an integral restarted at zero; 20 samples in all span 19 periods.
        const auto out = run(moved, {constant(kA, 10, 10, 2)});
        QCOMPARE(out.size(), std::size_t{2});
        QCOMPARE(out[0]->flags | out[1]->flags, 0u);
        // Ten inputs with divisor 2 gave outputs 0 to 4 before the move, so the moved filter has
        // to continue at 5.
        QCOMPARE(out[1]->firstIndex, 5ull);
        QVERIFY(std::fabs(values(out[0]).back() - 19.0 / 4800.0) < 1e-12);
    }

    void resetStartsAfresh() {
        MathChannels math(twoInputs(), {calculated("math/q", "x / y", kA, kB), filter("math/f", 2)});
        // B's zeros make every quotient invalid and so raise a notice, and the three extra samples
        // of A find no partner and stay cached. Reset then has both something to clear and
        // something to drop.
        run(math, {constant(kA, 0, 10, 1), constant(kB, 0, 10, 0), constant(kA, 10, 3, 1)});
        QVERIFY(!math.notice(math.descriptors[2]).empty());
        QVERIFY(math.channels[0].caches[0].blocks.size() == 1);
        math.reset();
        QVERIFY(math.notice(math.descriptors[2]).empty());
        QVERIFY(math.notice(math.descriptors[3]).empty());
        QVERIFY(math.channels[0].caches[0].blocks.empty());
        // Jumps from about 10 to 500, which would be flagged as a gap if any position were still
        // remembered. After a reset it counts as a first start.
        const auto out = run(math, {constant(kA, 500, 10, 1), constant(kB, 500, 10, 1)});
        QCOMPARE(out.size(), std::size_t{2});
        QCOMPARE(out[0]->flags, 0u);
        QCOMPARE(out[1]->flags, 0u);
        QVERIFY(math.notice(twoInputs()[0]).empty()); // not a derived channel
    }

    void refusedInput() {
        const QString invalidBlock = QStringLiteral("Invalid calculation source block");
        // The formula reads A alone, yet the bad blocks below mostly belong to B. The whole batch
        // is checked, not just the blocks that a channel uses.
        MathChannels both(twoInputs(), {calculated("math/c", "x")});
        QCOMPARE(testsupport::messageOf<std::runtime_error>([&] { run(both, {indexBlock(kB, 0, 0)}); }), invalidBlock);
        QCOMPARE(testsupport::messageOf<std::runtime_error>([&] { run(both, {nullptr}); }), invalidBlock);
        // The end of this block passes the largest 64-bit index: starting at max - 2, four samples
        // would end at 1 after wrapping, so range comparisons would go wrong.
        QCOMPARE(testsupport::messageOf<std::runtime_error>(
                     [&] { run(both, {indexBlock(kB, std::numeric_limits<std::uint64_t>::max() - 2, 4)}); }),
                 invalidBlock);
        QCOMPARE(testsupport::messageOf<std::runtime_error>([&] { run(both, {indexBlock(kA, 0, 4, 0, SampleRate{2400, 1})}); }),
                 QStringLiteral("Calculation input rate changed"));
        // An empty table is the caller's mistake and not bad data, hence logic_error where the
        // cases above expect runtime_error.
        QCOMPARE(testsupport::messageOf<std::logic_error>([&] {
                     const SampleBlockPtr block = indexBlock(kA, 0, 4);
                     both.process(&block, 1, {});
                 }),
                 QStringLiteral("Missing calculation input descriptor"));

        // A voltage companion shorter than its block: reading past its end
        // fails as reading the block would, on both paths.
        auto voltage = twoInputs();
        voltage[0].scale.voltageInput = true;
        // Eight samples with a companion of six: the seventh read, at index 6, is the first one
        // past the end.
        auto shortCompanion = std::make_shared<SampleBlock>(*constant(kA, 0, 8, 0));
        shortCompanion->companion = indexBlock(kA + "/voltage", 0, 6);
        MathChannels calculatedOverVoltage(voltage, {calculated("math/c", "x")});
        QCOMPARE(testsupport::messageOf<std::out_of_range>([&] { run(calculatedOverVoltage, {shortCompanion}); }),
                 QStringLiteral("Sample index out of range"));
        // The filter reads its input without the formula path, so it needs its own check on the
        // short companion.
        MathChannels filterOverVoltage(voltage, {filter("math/f", 2)});
        QCOMPARE(testsupport::messageOf<std::out_of_range>([&] { run(filterOverVoltage, {shortCompanion}); }),
                 QStringLiteral("Sample index out of range"));

        MathChannels filters(twoInputs(), {filter("math/f", 2)});
        // With filters alone, empty and null blocks are passed over and not refused. The strict
        // check applies to the object above, which has a calculated channel.
        QVERIFY(run(filters, {indexBlock(kA, 0, 0), nullptr}).empty());
        // An empty block ahead of a good one must not stop the batch: the four samples behind it
        // still give one output block.
        QCOMPARE(run(filters, {indexBlock(kA, 0, 0), indexBlock(kA, 0, 4)}).size(), std::size_t{1});
        // Continues at index 4, so the rate is the only thing that differs from an acceptable
        // block.
        QCOMPARE(testsupport::messageOf<std::runtime_error>([&] { run(filters, {indexBlock(kA, 4, 4, 0, SampleRate{2400, 1})}); }),
                 QStringLiteral("Filter input rate changed"));
    }
};

QTEST_GUILESS_MAIN(MathChannelProcessingTest)
#include "test_math_channel_processing.moc"
