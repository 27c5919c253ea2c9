// Filtering and decimating the input blocks of a filter channel: kept
// indices across block boundaries, output indices and rates, invalid input,
// restarts and repeated index ranges.
#include "core/low_pass_channel.h"
#include "core/scaled_block.h"
#include "math_block_fixtures.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>
#include <stdexcept>

using namespace tovrin;
using namespace tovrin::testing;

namespace {

// One filter channel's state, driven block by block.
struct FilterChannel {
    std::string id = "math/lp";
    SampleRate rate{4800, 1};
    std::uint32_t divisor;
    ChannelDescriptor input = bridgeChannel("dev1/ai1", "AI1", 0.5);
    ButterworthLowPass lowPass;
    std::optional<std::uint64_t> nextIndex;
    std::optional<std::uint64_t> nextOutputIndex;
    std::uint32_t pendingFlags = 0;
    std::string notice;

    explicit FilterChannel(std::uint32_t d, double cutoff = 0.0)
        : divisor(d), lowPass(ButterworthLowPass::design(LowPassSettings{d, cutoff}, rate)) {}

    SampleBlockPtr feed(const SampleBlockPtr& block) {
        return lowPassChannelBlock(LowPassChannelSpec{id, rate, divisor},
                                   LowPassChannelState{lowPass, nextIndex, nextOutputIndex, pendingFlags, notice},
                                   block, input);
    }
};

std::vector<double> valuesOf(const SampleBlockPtr& block) {
    return std::get<RealSamples>(block->values);
}

SampleBlockPtr constantBlock(std::uint64_t first, std::uint64_t count, std::int32_t code,
                             std::uint32_t flags = 0) {
    return rawBlock("dev1/ai1", first, count, [code](std::uint64_t) { return code; }, flags);
}


// The filter channel rules applied sample by sample with one filter, as the
// plain reference for the filters stepped together in chunks.
struct ReferenceFilter {
    std::uint32_t divisor;
    ButterworthLowPass lowPass;
    std::optional<std::uint64_t> nextIndex;
    std::uint32_t pendingFlags = 0;

    struct Output {
        std::vector<double> values;
        std::uint32_t flags = 0;
        std::optional<std::uint64_t> firstOffset;
    };

    Output feed(const SampleBlock& block, const ChannelDescriptor& input) {
        const std::uint64_t b = block.firstIndex;
        const std::uint64_t n = block.sampleCount();
        if ((nextIndex && *nextIndex != b) || (block.flags & SampleFlags::gap) != 0) {
            lowPass.primed = false;
            pendingFlags = SampleFlags::gap;
        }
        nextIndex = b + n;
        Output out;
        for (std::uint64_t i = 0; i < n; ++i) {
            pendingFlags |= block.flags;
            const double x = block.scaleInput(i, input.scale);
            const double v = applyScale(input.scale, x);
            double y = std::numeric_limits<double>::quiet_NaN();
            if ((block.flags & SampleFlags::deviceInvalid) != 0 || !std::isfinite(v)) {
                lowPass.primed = false;
                pendingFlags |= SampleFlags::invalidValue;
            } else {
                y = lowPass.step(v);
                if (channelOverRange(input, block.value(i)) || block.isOverRange(input.scale, x)) {
                    pendingFlags |= SampleFlags::overRange;
                }
            }
            if ((b + i) % divisor == 0) {
                out.values.push_back((pendingFlags & SampleFlags::invalidValue) != 0
                                         ? std::numeric_limits<double>::quiet_NaN()
                                         : y);
                out.flags |= pendingFlags;
                pendingFlags = 0;
                if (!out.firstOffset) {
                    out.firstOffset = i;
                }
            }
        }
        return out;
    }
};

bool sameBits(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

class LowPassChannelTest : public QObject {
    Q_OBJECT

private slots:
    // Kept input indices are multiples of the divisor whatever the block
    // boundaries; output index k stands for input index k * divisor.
    void decimationAcrossBlocks_data() {
        QTest::addColumn<uint>("divisor");
        QTest::addColumn<QList<qulonglong>>("blockStarts"); // blocks of 10 samples
        QTest::addColumn<QList<qulonglong>>("outputFirst");
        QTest::addColumn<QList<qulonglong>>("outputCount");
        QTest::newRow("divisor 4 from 0") << 4u << QList<qulonglong>{0, 10} << QList<qulonglong>{0, 3}
                                          << QList<qulonglong>{3, 2};
        QTest::newRow("divisor 4 from 5") << 4u << QList<qulonglong>{5, 15} << QList<qulonglong>{2, 4}
                                          << QList<qulonglong>{2, 3};
        QTest::newRow("divisor 2") << 2u << QList<qulonglong>{0, 10, 20} << QList<qulonglong>{0, 5, 10}
                                   << QList<qulonglong>{5, 5, 5};
        QTest::newRow("divisor 1") << 1u << QList<qulonglong>{3, 13} << QList<qulonglong>{3, 13}
                                   << QList<qulonglong>{10, 10};
    }
    void decimationAcrossBlocks() {
        QFETCH(uint, divisor);
        QFETCH(QList<qulonglong>, blockStarts);
        QFETCH(QList<qulonglong>, outputFirst);
        QFETCH(QList<qulonglong>, outputCount);
        FilterChannel channel(divisor);
        for (qsizetype k = 0; k < blockStarts.size(); ++k) {
            const SampleBlockPtr out = channel.feed(constantBlock(blockStarts[k], 10, 200));
            QVERIFY(out);
            QCOMPARE(out->channelId, std::string("math/lp"));
            QCOMPARE(out->firstIndex, outputFirst[k]);
            QCOMPARE(out->sampleCount(), outputCount[k]);
            QCOMPARE(out->rate.numerator, 4800ull);
            QCOMPARE(out->rate.denominator, qulonglong(divisor));
            QCOMPARE(out->flags, 0u);
            for (double v : valuesOf(out)) {
                QVERIFY(std::fabs(v - 100.0) < 1e-9); // the input's scale applied, no transient
            }
        }
        QVERIFY(channel.notice.empty());
    }

    // A kept value is the filter output at exactly its input index.
    void keptValuesAreTheFilteredInputAtTheirIndex() {
        FilterChannel channel(4, 300.0);
        ButterworthLowPass reference = channel.lowPass;
        auto ramp = [](std::uint64_t k) { return static_cast<std::int32_t>((k * 37) % 101); };
        const SampleBlockPtr a = channel.feed(rawBlock("dev1/ai1", 0, 10, ramp));
        const SampleBlockPtr b = channel.feed(rawBlock("dev1/ai1", 10, 10, ramp));
        std::vector<double> expected;
        for (std::uint64_t k = 0; k < 20; ++k) {
            const double y = reference.step(0.5 * ramp(k));
            if (k % 4 == 0) {
                expected.push_back(y);
            }
        }
        std::vector<double> actual = valuesOf(a);
        const std::vector<double> second = valuesOf(b);
        actual.insert(actual.end(), second.begin(), second.end());
        QCOMPARE(actual, expected);
    }

    // Timing follows the first kept sample; the measured period is scaled.
    void timingOfTheOutput() {
        FilterChannel channel(4);
        auto block = std::make_shared<SampleBlock>(*constantBlock(5, 10, 1));
        block->timeAnchor = 2.0;
        block->samplePeriod = 0.001;
        block->deviceTimeMs = 1234u;
        const SampleBlockPtr out = channel.feed(block);
        QCOMPARE(out->firstIndex, 2ull);
        QCOMPARE(*out->timeAnchor, sampleTimestamp(*block, 3)); // input index 8
        QCOMPARE(*out->samplePeriod, 0.004);
        QCOMPARE(*out->deviceTimeMs, 1234u);
        QVERIFY(!out->companion);
    }

    // A device-invalid block gives NaN for every kept sample with flags 1|16;
    // the filter then restarts at the next valid sample's own value.
    void deviceInvalidBlock() {
        FilterChannel channel(4);
        QVERIFY(channel.feed(constantBlock(0, 8, 100)));
        const SampleBlockPtr bad = channel.feed(constantBlock(8, 8, 100, SampleFlags::deviceInvalid));
        QCOMPARE(bad->flags, SampleFlags::deviceInvalid | SampleFlags::invalidValue);
        for (double v : valuesOf(bad)) {
            QVERIFY(std::isnan(v));
        }
        QCOMPARE(channel.notice, std::string("低通输入存在无效样点"));
        // Input 16 is kept after the invalid 13..15, so it is NaN as well;
        // input 20 shows the filter restarted at input 16's level.
        const SampleBlockPtr next = channel.feed(constantBlock(16, 8, 300));
        QCOMPARE(next->flags, SampleFlags::deviceInvalid | SampleFlags::invalidValue);
        QVERIFY(std::isnan(valuesOf(next)[0]));
        QVERIFY(std::fabs(valuesOf(next)[1] - 150.0) < 1e-9);
        const SampleBlockPtr clean = channel.feed(constantBlock(24, 8, 300));
        QCOMPARE(clean->flags, 0u);
        QVERIFY(channel.notice.empty());
    }

    // An invalid sample between two kept ones makes the next kept value NaN.
    void invalidSampleBetweenKeptOnes() {
        FilterChannel channel(4);
        channel.input.scale.voltageInput = true; // no companion: every value NaN
        const SampleBlockPtr out = channel.feed(constantBlock(0, 8, 100));
        QCOMPARE(out->flags, SampleFlags::invalidValue);
        QVERIFY(std::isnan(valuesOf(out)[0]) && std::isnan(valuesOf(out)[1]));
    }

    void overRangeIsFlagged() {
        FilterChannel channel(2);
        channel.input.bridgeLimitMvPerV = 1.0; // limit code 32 * 8388608 / 1000
        const SampleBlockPtr out = channel.feed(constantBlock(0, 4, 300000));
        QCOMPARE(out->flags, SampleFlags::overRange);
    }

    // A jump in the indices, or a block flagged as gap, restarts the filter
    // and puts exactly the gap flag on the next kept sample.
    void discontinuityRestarts_data() {
        QTest::addColumn<qulonglong>("secondStart");
        QTest::addColumn<uint>("secondFlags");
        QTest::newRow("index jump") << 40ull << 0u;
        QTest::newRow("gap flag") << 8ull << uint(SampleFlags::gap);
    }
    void discontinuityRestarts() {
        QFETCH(qulonglong, secondStart);
        QFETCH(uint, secondFlags);
        FilterChannel channel(4);
        channel.feed(constantBlock(0, 8, 0));
        const SampleBlockPtr out = channel.feed(constantBlock(secondStart, 8, 1000, secondFlags));
        QCOMPARE(out->flags, uint(SampleFlags::gap) | secondFlags);
        QVERIFY(std::fabs(valuesOf(out).front() - 500.0) < 1e-9); // restarted at the new level
    }

    // Input repeating an index range restarts the filter with a gap, but the
    // output indices already produced are not produced again: a recording
    // refuses a channel whose indices go backwards.
    void repeatedIndexRangeNeverGoesBackwards() {
        FilterChannel channel(4);
        const SampleBlockPtr first = channel.feed(constantBlock(0, 20, 100)); // outputs 0..4
        QCOMPARE(first->firstIndex + first->sampleCount(), 5ull);

        QVERIFY(!channel.feed(constantBlock(10, 10, 100))); // outputs 3, 4 again: left out
        const SampleBlockPtr resumed = channel.feed(constantBlock(20, 10, 100));
        QCOMPARE(resumed->firstIndex, 5ull);
        QCOMPARE(resumed->flags, SampleFlags::gap); // the restart is still reported

        const SampleBlockPtr overlapping = channel.feed(constantBlock(24, 20, 100)); // 6..10, 6 and 7 done
        QCOMPARE(overlapping->firstIndex, 8ull);
        QCOMPARE(overlapping->sampleCount(), 3ull);
        QCOMPARE(overlapping->flags, SampleFlags::gap);
        QVERIFY(std::fabs(valuesOf(overlapping).front() - 50.0) < 1e-9);
    }

    void refusedBlocks() {
        FilterChannel channel(1);
        try {
            channel.feed(indexBlock("dev1/ai1", 0, 4, 0, SampleRate{2400, 1}));
            QFAIL("rate change accepted");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Filter input rate changed"));
        }
        try {
            channel.feed(indexBlock("dev1/ai1", std::numeric_limits<std::uint64_t>::max() - 1, 4));
            QFAIL("overflowing block accepted");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Invalid filter source block"));
        }
        QVERIFY(!channel.nextIndex);
    }

    // Several filter channels of one input, stepped together chunk by chunk,
    // against each filtered alone sample by sample: blocks of every size
    // around the chunk length, jumps, gap and invalid flags, over-range codes.
    void filtersTogetherEqualThePlainRules() {
        ChannelDescriptor input = bridgeChannel("dev1/ai1", "AI1", 0.5);
        input.bridgeLimitMvPerV = 1.0;
        const std::uint32_t divisors[] = {1, 2, 4, 2, 1};
        std::vector<ButterworthLowPass> filters;
        std::vector<ReferenceFilter> references;
        struct Bookkeeping {
            std::optional<std::uint64_t> nextIndex;
            std::optional<std::uint64_t> nextOutputIndex;
            std::uint32_t pendingFlags = 0;
            std::string notice;
        };
        std::vector<Bookkeeping> books(std::size(divisors));
        const std::vector<std::string> ids = {"f0", "f1", "f2", "f3", "f4"};
        const SampleRate rate{4800, 1};
        for (const std::uint32_t d : divisors) {
            filters.push_back(ButterworthLowPass::design(LowPassSettings{d, 0.0}, SampleRate{4800, 1}));
            references.push_back(ReferenceFilter{d, filters.back(), std::nullopt, 0});
        }
        std::uint64_t state = 12345;
        const auto next = [&state](std::uint64_t bound) {
            state = state * 6364136223846793005ULL + 1442695040888963407ULL;
            return (state >> 33) % bound;
        };
        std::uint64_t first = 3;
        LowPassScratch scratch;
        for (int round = 0; round < 60; ++round) {
            const std::uint64_t sizes[] = {1, 3, 255, 256, 257, 600, 1000};
            const std::uint64_t count = sizes[next(7)];
            const std::uint64_t pick = next(20);
            const std::uint32_t flags = pick == 0   ? SampleFlags::gap
                                        : pick == 1 ? SampleFlags::deviceInvalid
                                        : pick == 2 ? SampleFlags::simulated
                                        : pick == 3 ? SampleFlags::invalidValue
                                                    : 0u;
            const bool overRanges = next(3) == 0;
            const SampleBlockPtr block = rawBlock(
                "dev1/ai1", first, count,
                [&](std::uint64_t k) {
                    const auto wave = static_cast<std::int32_t>(100000.0 * std::sin(0.01 * static_cast<double>(k)));
                    return overRanges && k % 97 == 0 ? 300000 : wave;
                },
                flags);
            first += count + (next(8) == 0 ? next(5) + 1 : 0); // now and then a jump

            std::vector<LowPassChannelRun> runs;
            for (std::size_t m = 0; m < filters.size(); ++m) {
                runs.push_back(LowPassChannelRun{
                    LowPassChannelSpec{ids[m], rate, divisors[m]},
                    LowPassChannelState{filters[m], books[m].nextIndex, books[m].nextOutputIndex,
                                        books[m].pendingFlags, books[m].notice}});
            }
            ScaledBlock scaled;
            scaled.fill(block, input);
            std::vector<SampleBlockPtr> outputs(filters.size());
            std::vector<std::exception_ptr> failures(filters.size());
            lowPassChannelBlocks(runs, scaled, input, outputs, failures, scratch);

            for (std::size_t m = 0; m < filters.size(); ++m) {
                QVERIFY(!failures[m]);
                const ReferenceFilter::Output expected = references[m].feed(*block, input);
                QCOMPARE(bool(outputs[m]), bool(expected.firstOffset));
                QCOMPARE(books[m].pendingFlags, references[m].pendingFlags);
                if (!outputs[m]) {
                    continue;
                }
                QCOMPARE(outputs[m]->firstIndex, (block->firstIndex + *expected.firstOffset) / divisors[m]);
                QCOMPARE(outputs[m]->flags, expected.flags);
                const std::vector<double> actual = valuesOf(outputs[m]);
                QCOMPARE(actual.size(), expected.values.size());
                for (std::size_t k = 0; k < actual.size(); ++k) {
                    if (!sameBits(actual[k], expected.values[k])) {
                        QFAIL(qPrintable(QString("round %1 filter %2 value %3").arg(round).arg(m).arg(k)));
                    }
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(LowPassChannelTest)
#include "test_low_pass_channel.moc"
