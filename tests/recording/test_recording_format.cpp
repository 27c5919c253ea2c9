// The file's building blocks: checksum, frames, byte-plane encoders, block
// statistics, metadata and tail index.
#include "core/crc32.h"
#include "recording/recording_format.h"
#include "recording_file_walk.h"

#include <QtTest>

#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>

using namespace tovrin;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The result starts with the 0xEE byte it was given, so expected bytes must include it. An encoder
// that cleared or overwrote its output would lose that byte.
Bytes encode32(const std::vector<std::int32_t>& samples) {
    Bytes out{0xEE}; // existing content must be kept
    encodePageSamples32(out, samples, kPageRecordKind);
    return out;
}

// Starts from an empty vector, so indices into the result are plane positions directly: byte k of
// value i lies at k * count + i.
Bytes encode64(const std::vector<double>& samples, std::uint8_t kind = kPageRecordKind) {
    Bytes out;
    encodePageSamples64(out, samples, kind);
    return out;
}

// The encoders work on the 64-bit pattern of a double. Building values from patterns gives exact
// control over NaN payloads and allows patterns as small as 1, 3 and 6.
double patternDouble(std::uint64_t pattern) { return std::bit_cast<double>(pattern); }

} // namespace

Q_DECLARE_METATYPE(Bytes)
Q_DECLARE_METATYPE(std::vector<std::int32_t>)

class RecordingFormatTest : public QObject {
    Q_OBJECT

private slots:
    // Both checksum functions are held to 0xCBF43926, the well-known CRC-32 check value for the
    // text 123456789, and then the fast one is compared with a plain bitwise computation.
    void crcMatchesBytewiseReference() {
        QCOMPARE(crc32("123456789", 9), 0xCBF43926U);
        QCOMPARE(recordingCrc32(reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0xCBF43926U);
        QCOMPARE(crc32(nullptr, 0), 0U);
        std::mt19937 random(7);
        // 4099 is the largest start, 7, plus the largest length, 4092, so the longest odd-aligned
        // case ends exactly at the end of the data.
        Bytes data(4099);
        for (auto& byte : data) {
            byte = static_cast<std::uint8_t>(random());
        }
        // Every tail length 0..7, the edges of the 16- and 64-byte blocks and odd
        // starting alignments go through every path.
        for (std::size_t start : {0, 1, 3, 7}) {
            for (std::size_t length : {0, 1, 7, 8, 9, 15, 16, 17, 63, 64, 65, 80, 127, 128, 1000, 4092}) {
                QCOMPARE(crc32(data.data() + start, length), walk::bitwiseCrc32(data.data() + start, length));
            }
        }
        // A checksum continued over split data equals the checksum of the whole.
        QCOMPARE(crc32(data.data() + 13, 2000, crc32(data.data(), 13)), crc32(data.data(), 2013));
    }

    // A frame is one type byte, a 4-byte little-endian length, the payload and a 4-byte
    // little-endian checksum, so 3 payload bytes make 12 in all.
    void frameLayoutAndBound() {
        std::ostringstream out;
        const Bytes payload{1, 2, 3};
        writeRecordingFrame(out, 6, payload);
        const std::string frame = out.str();
        QCOMPARE(frame.size(), std::size_t(12));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(frame.data());
        QCOMPARE(Bytes(bytes, bytes + 8), (Bytes{6, 3, 0, 0, 0, 1, 2, 3}));
        // The checksum covers the type and length bytes as well as the payload, here 8 bytes, so a
        // damaged header is noticed too.
        const std::uint32_t crc = walk::bitwiseCrc32(bytes, 8);
        QCOMPARE(Bytes(bytes + 8, bytes + 12), (Bytes{std::uint8_t(crc), std::uint8_t(crc >> 8),
                                                      std::uint8_t(crc >> 16), std::uint8_t(crc >> 24)}));

        std::ostringstream bounded;
        // The bound is inclusive: a payload of exactly kMaxFramePayload is written whole, with the
        // 9 framing bytes on top.
        writeRecordingFrame(bounded, 3, Bytes(kMaxFramePayload));
        QCOMPARE(bounded.str().size(), std::size_t(kMaxFramePayload) + 9);
        std::ostringstream tooLarge;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, writeRecordingFrame(tooLarge, 3, Bytes(kMaxFramePayload + 1)));
        try {
            writeRecordingFrame(tooLarge, 3, Bytes(kMaxFramePayload + 1));
        } catch (const std::runtime_error& error) {
            QCOMPARE(std::string(error.what()), std::string("Recording frame exceeds format bound"));
        }
        // The bound is checked before the first byte goes out. A header without its payload would
        // leave the stream unreadable from that point on.
        QVERIFY(tooLarge.str().empty());

        std::ostringstream broken;
        // The stream has failed before the call and reports nothing by itself, so the writer must
        // check its state and throw, or lost data would go unnoticed.
        broken.setstate(std::ios::badbit);
        try {
            writeRecordingFrame(broken, 3, payload);
            QFAIL("a failed stream must be reported");
        } catch (const std::runtime_error& error) {
            QCOMPARE(std::string(error.what()), std::string("Recording write failed"));
        }
    }

    // Samples are stored as the difference from the previous one (the first from 0), zigzag coded,
    // with the lowest bytes of the whole run first. 5, 3, 3 gives differences 5, -2, 0 and codes
    // 10, 3, 0, so the first plane is 0A 03 00 and the other nine bytes are 0.
    void int32Planes_data() {
        QTest::addColumn<std::vector<std::int32_t>>("samples");
        QTest::addColumn<Bytes>("area");
        QTest::newRow("5 3 3") << std::vector<std::int32_t>{5, 3, 3}
                               << Bytes{0x0A, 0x03, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        // Zigzag maps small values of either sign to small codes, -1 to 1 and 1 to 2, which keeps
        // the upper planes at zero. Plain two's complement would fill them with FF for a negative
        // difference.
        QTest::newRow("-1") << std::vector<std::int32_t>{-1} << Bytes{1, 0, 0, 0};
        QTest::newRow("1") << std::vector<std::int32_t>{1} << Bytes{2, 0, 0, 0};
        // INT_MAX stores zigzag 0xFFFFFFFE; INT_MIN - INT_MAX wraps to 1, zigzag 2.
        QTest::newRow("INT_MAX then INT_MIN")
            << std::vector<std::int32_t>{INT_MAX, INT_MIN} << Bytes{0xFE, 0x02, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
        QTest::newRow("empty") << std::vector<std::int32_t>{} << Bytes{};
    }
    void int32Planes() {
        QFETCH(std::vector<std::int32_t>, samples);
        QFETCH(Bytes, area);
        // The kind byte, then the area (built without vector::insert, which
        // GCC 12 reports as out of bounds when optimising).
        Bytes expected(area.size() + 1, 0xEE);
        std::copy(area.begin(), area.end(), expected.begin() + 1);
        QCOMPARE(encode32(samples), expected);
        Bytes legacy;
        // For int32 samples the two kinds produce the same bytes. They part only for doubles, as
        // the next two tests show.
        encodePageSamples32(legacy, samples, kLegacyPageRecordKind);
        QCOMPARE(legacy, area);
    }

    // Each pattern is XORed with the one before, and the first with 0, so a repeated value becomes
    // a zero word. XOR loses no bits, which is why a NaN keeps its payload.
    void f64XorKeepsEveryPattern() {
        const double nan = patternDouble(0x7FF8000000001234ULL);
        const Bytes area = encode64({1.5, 1.5, nan});
        QCOMPARE(area.size(), std::size_t(24));
        // Plane k holds byte k of (1.5, 0, 1.5 ^ nan).
        const std::uint64_t first = std::bit_cast<std::uint64_t>(1.5);
        const std::uint64_t third = first ^ 0x7FF8000000001234ULL;
        for (int k = 0; k < 8; ++k) {
            QCOMPARE(area[k * 3 + 0], std::uint8_t(first >> (8 * k)));
            QCOMPARE(area[k * 3 + 1], std::uint8_t(0));
            QCOMPARE(area[k * 3 + 2], std::uint8_t(third >> (8 * k)));
        }
        // Decoding the planes back gives the NaN payload bit for bit.
        std::uint64_t pattern = 0;
        for (int i = 0; i < 3; ++i) {
            std::uint64_t word = 0;
            for (int k = 0; k < 8; ++k) {
                word |= std::uint64_t(area[k * 3 + i]) << (8 * k);
            }
            // The running XOR undoes the encoding: 1.5 stays through the zero word, and XOR with
            // 1.5 ^ nan then leaves the NaN pattern.
            pattern ^= word;
        }
        QCOMPARE(pattern, 0x7FF8000000001234ULL);
    }

    // This kind treats the bit patterns as integers and differences them twice. Before the first
    // value both the pattern and the difference count as 0, so the first output is the first
    // pattern itself, zigzag coded.
    void legacyKindStoresZigzagSecondDifferences() {
        // Patterns 1, 3, 6: differences 1, 2, 3; second differences 1, 1, 1; zigzag 2, 2, 2.
        const Bytes area = encode64({patternDouble(1), patternDouble(3), patternDouble(6)}, kLegacyPageRecordKind);
        Bytes expected(24, 0);
        // The three codes of 2 fit in the lowest plane, so the other 21 bytes stay 0.
        expected[0] = expected[1] = expected[2] = 2;
        QCOMPARE(area, expected);
        // A falling pattern gives a negative second difference: 5, 3 -> d 5, -2 -> e 5, -7 -> zigzag 10, 13.
        const Bytes falling = encode64({patternDouble(5), patternDouble(3)}, kLegacyPageRecordKind);
        QCOMPARE(falling[0], std::uint8_t(10));
        QCOMPARE(falling[1], std::uint8_t(13));
    }

    void statistics32() {
        RecordedBlockInfo entry;
        blockStatistics32(entry, std::vector<std::int32_t>{3, 1, 1, 7});
        QCOMPARE(entry.first, 3.0);
        QCOMPARE(entry.last, 7.0);
        QCOMPARE(entry.min, 1.0);
        // The minimum 1 occurs at positions 1 and 2, and the index names the first of them.
        QCOMPARE(entry.minIndex, 1U);
        QCOMPARE(entry.max, 7.0);
        QCOMPARE(entry.maxIndex, 3U);
        QCOMPARE(entry.mean, 3.0);
        // m2 is the sum of squared deviations from the mean, not divided by the count: 0 + 4 + 4 +
        // 16 = 24 for a mean of 3.
        QCOMPARE(entry.m2, 24.0);
        QCOMPARE(entry.finiteCount, 4U);
        QVERIFY(!entry.nonFinite);
        QVERIFY(!entry.overRange);
    }

    // The rails are the ends of the signed 24-bit range. A code on a rail already counts as over
    // range, while one step inside does not, so both sides of each limit are tried.
    void overRangeCodes_data() {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("overRange");
        QTest::newRow("positive rail") << 8388607 << true;
        QTest::newRow("negative rail") << -8388608 << true;
        QTest::newRow("beyond") << 9000000 << true;
        QTest::newRow("below positive rail") << 8388606 << false;
        QTest::newRow("above negative rail") << -8388607 << false;
    }
    void overRangeCodes() {
        QFETCH(int, code);
        QFETCH(bool, overRange);
        RecordedBlockInfo entry;
        // The code stands between two zeros, so it is found only if the samples within the block
        // are checked and not just the first and last.
        blockStatistics32(entry, std::vector<std::int32_t>{0, code, 0});
        QCOMPARE(entry.overRange, overRange);
    }

    // first and last take the samples as they are, NaN included, while min, max, mean and m2 use
    // the finite ones alone: 2 and 4 give mean 3 and m2 1 + 1 = 2. The indices still count
    // positions in the whole block.
    void statistics64() {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        RecordedBlockInfo entry;
        blockStatistics64(entry, std::vector<double>{nan, 2.0, inf, 4.0});
        QVERIFY(std::isnan(entry.first));
        QCOMPARE(entry.last, 4.0);
        QCOMPARE(entry.min, 2.0);
        QCOMPARE(entry.minIndex, 1U);
        QCOMPARE(entry.max, 4.0);
        QCOMPARE(entry.maxIndex, 3U);
        QCOMPARE(entry.mean, 3.0);
        QCOMPARE(entry.m2, 2.0);
        QCOMPARE(entry.finiteCount, 2U);
        QVERIFY(entry.nonFinite);
        QVERIFY(!entry.overRange);

        // With no finite sample the statistics are zeros, which look like real values. A user must
        // test finiteCount before relying on them.
        RecordedBlockInfo none;
        blockStatistics64(none, std::vector<double>{nan, -inf});
        QCOMPARE(none.finiteCount, 0U);
        QCOMPARE(none.min, 0.0);
        QCOMPARE(none.max, 0.0);
        QCOMPARE(none.mean, 0.0);
        QCOMPARE(none.m2, 0.0);
        QVERIFY(none.nonFinite);
        QCOMPARE(none.last, -inf);
    }

    // Four thousand equal letters shrink, so the compressed frame type is chosen. Two bytes cannot
    // outweigh the overhead of a compressed frame, so the text is stored as it is, right behind
    // the 5-byte frame header.
    void metadataChoosesSmallerForm() {
        std::ostringstream compressible;
        writeRecordingMetadata(compressible, std::string(4000, 'a'));
        QCOMPARE(std::uint8_t(compressible.str()[0]), RecordingFrameType::metadataCompressed);

        std::ostringstream tiny;
        writeRecordingMetadata(tiny, "{}");
        const std::string frame = tiny.str();
        QCOMPARE(std::uint8_t(frame[0]), RecordingFrameType::metadataText);
        QCOMPARE(frame.substr(5, 2), std::string("{}"));
    }

    void tailIndexLayout() {
        const std::vector<TailIndexChannel> channels{{"A", {4800, 1}, 0}, {"BB", {4800, 1}, 1}};
        RecordedBlockInfo a;
        a.channel = 0;
        a.count = 2;
        a.timeAnchor = 1.25;
        a.overRange = true;
        RecordedBlockInfo b = a;
        b.channel = 1;
        b.timeAnchor.reset();
        b.overRange = false;
        b.samplePeriod = 0.5; // stored only through its own flag
        RecordedBlockInfo a2 = a;
        a2.frameOffset = 77;
        const auto content = buildRecordingTailIndex(channels, {a, b, a2});
        QVERIFY(content);
        // A 4-byte channel count, then per channel a 2-byte id length, the id and 17 bytes of rate
        // and sample type, then a 4-byte entry count and 107 bytes per entry: 4 + 20 + 21 + 4 +
        // 321 = 370.
        QCOMPARE(content->size(), std::size_t(4 + (2 + 1 + 17) + (2 + 2 + 17) + 4 + 3 * 107));
        const std::uint8_t* p = content->data();
        QCOMPARE(p[0], std::uint8_t(2));
        const std::size_t entries = 4 + 20 + 21;
        QCOMPARE(p[entries], std::uint8_t(3));
        const std::uint8_t* third = p + entries + 4 + 2 * 107;
        QCOMPARE(third[0], std::uint8_t(0));  // channel A again
        QCOMPARE(third[2], std::uint8_t(77)); // frame offset
        QCOMPARE(third[30], std::uint8_t(TailEntryFlags::timeAnchor | TailEntryFlags::overRange));
        const std::uint8_t* second = p + entries + 4 + 107;
        // The flags byte lies at offset 30 of an entry. The second entry lost its anchor and its
        // over-range mark but has a period, so just that one bit may remain.
        QCOMPARE(second[30], std::uint8_t(TailEntryFlags::samplePeriod));
        QCOMPARE(second[31], std::uint8_t(0)); // no anchor: zero bits

        // An index that cannot be represented comes back as an empty optional and not as an error.
        // That holds for no entries, for one entry above the limit and for a channel outside the
        // table.
        QVERIFY(!buildRecordingTailIndex(channels, {}));
        std::vector<RecordedBlockInfo> many(kMaxTailEntries + 1, a);
        QVERIFY(!buildRecordingTailIndex(channels, many));
        RecordedBlockInfo stray = a;
        stray.channel = 2; // outside the table
        QVERIFY(!buildRecordingTailIndex(channels, {a, stray}));
    }

    // The entries refer only to the first kMaxTailChannels channels, so every reference is valid
    // and the size of the table alone causes the refusal. Dropping the unused last channel makes
    // the same entries acceptable.
    void tailIndexChannelLimit() {
        std::vector<TailIndexChannel> channels(kMaxTailChannels + 1);
        std::vector<RecordedBlockInfo> entries(kMaxTailChannels);
        for (std::size_t i = 0; i < channels.size(); ++i) {
            channels[i].id = "c" + std::to_string(i);
            channels[i].rate = {1, 1};
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            entries[i].channel = static_cast<std::uint16_t>(i);
            entries[i].count = 1;
        }
        QVERIFY(!buildRecordingTailIndex(channels, entries));
        channels.pop_back();
        QVERIFY(buildRecordingTailIndex(channels, entries));
    }
};

QTEST_GUILESS_MAIN(RecordingFormatTest)
#include "test_recording_format.moc"
