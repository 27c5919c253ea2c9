// The block reader must give exactly what the sample block's own helpers and
// the channel range test give, sample by sample and over a range.
#include "core/block_sample_reader.h"
#include "math_block_fixtures.h"

#include <QtTest>

#include <algorithm>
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

// A block of n samples and its channel. values: 0 raw codes, 1 doubles
// with NaN (and, past the first twelve, infinities); companion: 0 none, 1 raw,
// 2 doubles, 3 two samples shorter than the block; scale: 0 linear,
// 1 voltage linear, 2 points, 3 output range, 4 invalid, 5 points with a
// reference frequency, 6 a single point (no line: NaN of any input),
// 7 voltage through three points, 8 points with a repeated input,
// 9 points out of order, 10 two points at one input (no line);
// limit: 0 none, 1 a bridge limit, 2 a voltage input with a limit,
// 3 a calculated channel with a bridge limit.
struct ReaderFixture {
    SampleBlockPtr block;
    ChannelDescriptor channel;
};

ReaderFixture readerFixture(int values, int companion, int scale, uint flags, int limit, int n) {
    SampleValues own;
    if (values == 0) {
        RawSamples raw;
        for (int i = 0; i < n; ++i) {
            raw.push_back((i % 12 - 6) * 60000);
        }
        own = raw;
    } else {
        const double inf = std::numeric_limits<double>::infinity();
        RealSamples real;
        for (int i = 0; i < n; ++i) {
            const double finite = (i % 12 - 6) * 61000.5;
            real.push_back(i % 12 == 3 ? std::numeric_limits<double>::quiet_NaN()
                           : i % 29 == 17 ? inf
                           : i % 31 == 20 ? -inf
                                          : finite);
        }
        own = real;
    }
    SampleBlockPtr voltage;
    if (companion == 1) {
        voltage = rawBlock(
            "dev1/ai1/voltage", 40, n, [](std::uint64_t k) { return static_cast<std::int32_t>(k * 7000); },
            SampleFlags::overRange);
    } else if (companion == 2) {
        // Nanovolts that differ from sample to sample, so that a stretch
        // divided or interpolated in lanes shows each lane's rounding.
        auto real = std::make_shared<SampleBlock>();
        RealSamples nanovolts;
        for (int i = 0; i < n; ++i) {
            nanovolts.push_back(2500.0 + 1234.567 * i);
        }
        real->values = std::move(nanovolts);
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
    case 6: channel.scale.points = {{0.0, 1.0}}; break;
    case 7:
        channel.scale.voltageInput = true;
        channel.scale.points = {{-1000.0, -1.0}, {0.0, 0.25}, {1500.0, 2.0}};
        break;
    case 8: channel.scale.points = {{-200000.0, -1.0}, {0.0, 0.0}, {0.0, 0.5}, {180000.0, 1.0}}; break;
    case 9: channel.scale.points = {{200000.0, 1.0}, {-200000.0, -1.0}, {0.0, 0.1}}; break;
    case 10: channel.scale.points = {{0.0, 1.0}, {0.0, 2.0}}; break;
    default: break;
    }
    return {block, channel};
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
        const auto [block, channel] = readerFixture(values, companion, scale, flags, limit, n);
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

    // The worker reads a block a stretch at a time; each sample of a stretch
    // must be what the block's helpers give for it alone.
    void columnsMatchTheSampleReads_data() {
        QTest::addColumn<int>("values");
        QTest::addColumn<int>("companion");
        QTest::addColumn<int>("scale");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<int>("limit");
        const uint unusable = SampleFlags::deviceInvalid | SampleFlags::gap;
        for (int values = 0; values < 2; ++values) {
            for (int scale = 0; scale < 11; ++scale) {
                for (int companion = 0; companion < 4; ++companion) {
                    if (scale != 1 && scale != 7 && companion != 1) {
                        continue;
                    }
                    for (uint flags : {0u, uint(SampleFlags::overRange), unusable}) {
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
    void columnsMatchTheSampleReads() {
        QFETCH(int, values);
        QFETCH(int, companion);
        QFETCH(int, scale);
        QFETCH(uint, flags);
        QFETCH(int, limit);
        const int n = 300; // more than two stretches
        auto [block, channel] = readerFixture(values, companion, scale, flags, limit, n);
        // An offset that a multiply and a separate add round differently
        // from the scale's fused multiply-add on some samples.
        channel.scale.offset = 0.1;
        channel.scale.baseOffset = 0.04;
        const BlockSampleReader reader(*block, channel);
        const std::uint64_t readable = companion == 3 && (scale == 1 || scale == 7) ? n - 2 : n;
        QCOMPARE(reader.readableCount(), readable);
        constexpr std::uint64_t stretch = SampleColumns::kLength;
        const std::pair<std::uint64_t, std::uint64_t> reads[] = {
            {0, stretch}, {stretch, stretch}, {2 * stretch, readable - 2 * stretch}, {5, 1}, {7, stretch - 7}};
        SampleColumns columns;
        for (const auto& [from, count] : reads) {
            reader.readColumns(from, count, columns);
            for (std::uint64_t k = 0; k < count; ++k) {
                const std::uint64_t i = from + k;
                const double raw = block->value(i);
                const double x = block->scaleInput(i, channel.scale);
                const double value = std::isfinite(x) ? applyScale(channel.scale, x) : x;
                const bool finite = std::isfinite(value);
                const bool inputOver = channelOverRange(channel, raw);
                const bool alarm = finite && (inputOver || block->isOverRange(channel.scale, x));
                const QByteArray where = QByteArray::number(quint64(i));
                QVERIFY2(sameDouble(columns.raw[k], raw), where);
                QVERIFY2(sameDouble(columns.value[k], value), where);
                QCOMPARE((columns.marks[k] & SampleMarks::finite) != 0, finite);
                QCOMPARE((columns.marks[k] & SampleMarks::inputOverRange) != 0, inputOver);
                QCOMPARE((columns.marks[k] & SampleMarks::alarm) != 0, alarm);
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
        // And a stretch at a time, as the worker takes them.
        double times[100];
        for (std::uint64_t from = 7; from < 500; from += 100) {
            const std::uint64_t count = std::min<std::uint64_t>(100, 500 - from);
            clock.timesOf(from, count, times);
            for (std::uint64_t k = 0; k < count; ++k) {
                QVERIFY(sameDouble(times[k], sampleTimestamp(*block, from + k)));
            }
        }
    }

    // Stretches of every length the worker may take, at first indexes where
    // an index stops being a whole double (2^53) or is past the signed range
    // (2^63): counting sample numbers in doubles there would round twice.
    void clockStretchesMatchAtAnyIndex_data() {
        QTest::addColumn<quint64>("firstIndex");
        QTest::addColumn<int>("timing"); // as clockMatchesSampleTimestamp
        const quint64 wholeDoubles = quint64{1} << 53;
        const quint64 signedEnd = quint64{1} << 63;
        QTest::newRow("up to 2^53, index only") << wholeDoubles - 300 << 0;
        QTest::newRow("across 2^53, index only") << wholeDoubles - 150 << 0;
        QTest::newRow("just past 2^53, index only") << wholeDoubles + 1 << 0;
        QTest::newRow("past 2^63, index only") << signedEnd + 3 << 0;
        QTest::newRow("near the end of the indexes, index only")
            << std::numeric_limits<quint64>::max() - 400 << 0;
        QTest::newRow("past 2^63, anchor") << signedEnd + 3 << 1;
        QTest::newRow("past 2^63, anchor and period") << signedEnd + 3 << 2;
    }
    void clockStretchesMatchAtAnyIndex() {
        QFETCH(quint64, firstIndex);
        QFETCH(int, timing);
        constexpr std::uint64_t n = 300;
        auto block = std::make_shared<SampleBlock>(*indexBlock("a", firstIndex, n, 0, SampleRate{38400, 7}));
        if (timing >= 1) {
            block->timeAnchor = 3601.000123;
        }
        if (timing == 2) {
            block->samplePeriod = 1.0 / 4801.0;
        }
        const BlockClock clock(*block, 0, n - 1);
        double times[SampleColumns::kLength];
        for (const std::uint64_t stretch :
             {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{32}, SampleColumns::kLength}) {
            for (std::uint64_t from = 0; from < n; from += stretch) {
                const std::uint64_t count = std::min(stretch, n - from);
                clock.timesOf(from, count, times);
                for (std::uint64_t k = 0; k < count; ++k) {
                    if (!sameDouble(times[k], sampleTimestamp(*block, from + k))) {
                        const QString where =
                            QStringLiteral("sample %1 of a stretch of %2").arg(from + k).arg(stretch);
                        QFAIL(qPrintable(where));
                    }
                }
            }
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
