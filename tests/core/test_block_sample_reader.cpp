// The block reader must give exactly what the sample block's own helpers and
// the channel range test give, sample by sample and over a range.
#include "core/block_sample_reader.h"
#include "math_block_fixtures.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace tovrin;
using namespace tovrin::testing;

namespace {

bool sameDouble(double a, double b) {
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

SampleBlockPtr withValues(SampleValues values, std::uint32_t flags, SampleBlockPtr companion) {
    auto block = std::make_shared<SampleBlock>();
    block->channelId = "dev1/ai1";
    block->firstIndex = 40;
    block->flags = flags;
    block->values = std::move(values);
    block->companion = std::move(companion);
    return block;
}

} // namespace

class BlockSampleReaderTest : public QObject {
    Q_OBJECT

private slots:
    void matchesTheBlockHelpers_data() {
        QTest::addColumn<int>("values");    // 0 raw codes, 1 doubles with NaN
        QTest::addColumn<int>("companion"); // 0 none, 1 raw, 2 doubles, 3 shorter than the block
        // 0 linear, 1 voltage linear, 2 points, 3 output range, 4 invalid, 5 points with a reference frequency
        QTest::addColumn<int>("scale");
        QTest::addColumn<uint>("flags");
        // 0 none, 1 a bridge limit, 2 a voltage input with a limit, 3 a calculated channel with a bridge limit
        QTest::addColumn<int>("limit");
        for (int values = 0; values < 2; ++values) {
            for (int scale = 0; scale < 6; ++scale) {
                for (int companion = 0; companion < 4; ++companion) {
                    if (scale != 1 && companion != 1) {
                        continue; // the companion matters only to a voltage-input scale
                    }
                    for (uint flags : {0u, uint(SampleFlags::overRange)}) {
                        for (int limit = 0; limit < 4; ++limit) {
                            QTest::addRow("values %d scale %d companion %d flags %u limit %d", values, scale,
                                          companion, flags, limit)
                                << values << companion << scale << flags << limit;
                        }
                    }
                }
            }
        }
    }
    void matchesTheBlockHelpers() {
        QFETCH(int, values);
        QFETCH(int, companion);
        QFETCH(int, scale);
        QFETCH(uint, flags);
        QFETCH(int, limit);
        const int n = 12;
        SampleValues own;
        if (values == 0) {
            RawSamples raw;
            for (int i = 0; i < n; ++i) {
                raw.push_back((i - 6) * 60000);
            }
            own = raw;
        } else {
            RealSamples real;
            for (int i = 0; i < n; ++i) {
                real.push_back(i == 3 ? std::numeric_limits<double>::quiet_NaN() : (i - 6) * 61000.5);
            }
            own = real;
        }
        SampleBlockPtr voltage;
        if (companion == 1) {
            voltage = rawBlock("dev1/ai1/voltage", 40, n, [](std::uint64_t k) { return static_cast<std::int32_t>(k * 7000); },
                               SampleFlags::overRange);
        } else if (companion == 2) {
            auto real = std::make_shared<SampleBlock>();
            real->values = RealSamples(n, 2500.0);
            voltage = real;
        } else if (companion == 3) {
            voltage = indexBlock("dev1/ai1/voltage", 40, n - 2);
        }
        const SampleBlockPtr block = withValues(own, flags, voltage);
        ChannelDescriptor channel = bridgeChannel("dev1/ai1", "AI1", 0.001);
        if (limit == 1 || limit == 3) {
            channel.bridgeLimitMvPerV = 1.0; // code limit 268435.456
        }
        if (limit == 2) {
            channel.input = InputKind::voltage;
            channel.voltageLimit = 250000.0;
        }
        channel.calculated = limit == 3;
        switch (scale) {
        case 1: channel.scale.voltageInput = true; break;
        case 2: channel.scale.points = {{-200000.0, -1.0}, {200000.0, 1.0}}; break;
        case 3: channel.scale.outputRange = 250.0; break;
        case 4: channel.scale.valid = false; break;
        case 5:
            channel.scale.points = {{-200000.0, -1.0}, {200000.0, 1.0}};
            channel.scale.referenceFrequencyHz = 160.0;
            break;
        default: break;
        }
        const BlockSampleReader reader(*block, channel);
        for (int i = 0; i < n; ++i) {
            const auto k = static_cast<std::uint64_t>(i);
            QVERIFY(sameDouble(reader.rawValue(k), block->value(k)));
            if (companion == 3 && scale == 1 && i >= n - 2) {
                QVERIFY_THROWS_EXCEPTION(std::out_of_range, reader.scaleInput(k));
                continue;
            }
            const double x = block->scaleInput(k, channel.scale);
            QVERIFY(sameDouble(reader.scaleInput(k), x));
            const bool expected = channelOverRange(channel, block->value(k)) || block->isOverRange(channel.scale, x);
            QCOMPARE(reader.overRange(k, x), expected);
            // The parts the worker takes one by one.
            const double value = applyScale(channel.scale, x);
            QVERIFY(sameDouble(reader.engineeringValue(x), value));
            QCOMPARE(reader.rawOverRange(block->value(k)), channelOverRange(channel, block->value(k)));
            QCOMPARE(reader.scaleOverRange(x, value), block->isOverRange(channel.scale, x));
        }
        const int last = companion == 3 && scale == 1 ? n - 2 : n;
        for (int from = 0; from < last; from += 3) {
            for (int to = from; to <= last; to += 2) {
                bool any = false;
                for (int i = from; i < to; ++i) {
                    const auto k = static_cast<std::uint64_t>(i);
                    any = any || reader.overRange(k, block->scaleInput(k, channel.scale));
                }
                QCOMPARE(reader.anyOverRange(static_cast<std::uint64_t>(from), static_cast<std::uint64_t>(to)), any);
            }
        }
    }

    void clockMatchesSampleTimestamp_data() {
        QTest::addColumn<int>("timing"); // 0 index only, 1 anchor, 2 anchor and period
        QTest::newRow("index only") << 0;
        QTest::newRow("anchor") << 1;
        QTest::newRow("anchor and period") << 2;
    }
    void clockMatchesSampleTimestamp() {
        QFETCH(int, timing);
        auto block = std::make_shared<SampleBlock>(*indexBlock("a", 123457, 500, 0, SampleRate{10000, 3}));
        if (timing >= 1) {
            block->timeAnchor = 17.123456789;
        }
        if (timing == 2) {
            block->samplePeriod = 0.000300001;
        }
        const BlockClock clock(*block, 7, 499);
        for (std::uint64_t i = 7; i < 500; ++i) {
            QVERIFY(sameDouble(clock.at(i), sampleTimestamp(*block, i)));
        }
    }

    void clockRefusesWhatSampleTimestampRefuses() {
        auto block = std::make_shared<SampleBlock>(*indexBlock("a", 0, 10));
        block->samplePeriod = 0.001;
        try {
            BlockClock(*block, 0, 9);
            QFAIL("period without anchor accepted");
        } catch (const std::runtime_error& e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Sample period requires time anchor"));
        }
        block->timeAnchor = -1.0;
        block->samplePeriod.reset();
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, BlockClock(*block, 0, 9));
    }
};

QTEST_GUILESS_MAIN(BlockSampleReaderTest)
#include "test_block_sample_reader.moc"
