// Cutting the instrument's byte stream into frames.
#include "frame_builder.h"
#include "sources/vmt620/frame_splitter.h"

#include <QtTest>

using namespace tovrin::vmt620;
using namespace vmt620_test;

namespace {

// The image length L goes into bytes 42 and 43 and the image starts at byte 44, so the frame takes
// 44 + L bytes: 61 for L = 17. The image counts up from 0xA0, which makes a shifted or shortened
// image compare unequal.
Bytes tedsFullFrame(std::uint16_t imageLength) {
    Bytes frame = frameOf(0x84, 44 + imageLength);
    putU16(frame, 42, imageLength);
    for (std::size_t i = 0; i < imageLength; ++i) {
        frame[44 + i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    return frame;
}

// A nonzero status in byte 1 marks the short form of type 0x84, which ends after 4 bytes and has
// no length field. The tests pass 1, 2 and 255.
Bytes tedsErrorFrame(std::uint8_t status) {
    Bytes frame = frameOf(0x84, 4);
    frame[1] = status;
    frame[2] = 0xEE; // unread, need not be zero
    return frame;
}

// One frame of every type, each marked so that a misplaced cut shows.
std::vector<Bytes> oneOfEachType() {
    // Type 0x84 is left out because its length depends on its content; its error form and three
    // image lengths are appended below. A type added here must not also stand among the unknown
    // types of streamErrorsEmptyTheBuffer_data.
    const std::vector<std::pair<std::uint8_t, std::size_t>> fixed = {
        {0x81, 8},   {0x82, 140}, {0x83, 32},  {0x85, 8},   {0x86, 96},  {0x87, 96}, {0x88, 16},
        {0x89, 16},  {0x8B, 104}, {0x8D, 140}, {0x8E, 116}, {0x8F, 116}, {0x90, 16}, {0x91, 76}};
    std::vector<Bytes> frames;
    for (const auto& [type, length] : fixed) {
        Bytes frame = frameOf(type, length);
        frame.back() = type; // the last byte of the frame, not a type byte
        frames.push_back(frame);
    }
    frames.push_back(tedsErrorFrame(2));
    frames.push_back(tedsFullFrame(0));
    frames.push_back(tedsFullFrame(64));
    frames.push_back(tedsFullFrame(17));
    return frames;
}

// The caller's buffer carries the uncut tail from one call to the next, so a test has to pass the
// same buffer for all chunks of one stream.
std::vector<Bytes> splitAll(std::vector<std::uint8_t>& buffer, const Bytes& chunk) {
    return splitResponseFrames(buffer, chunk.data(), chunk.size());
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data. The buffers are
// local to the tests, so no stream state passes from one row to the next.
class FrameSplitterTest : public QObject {
    Q_OBJECT

private slots:
    void cutsEveryTypeWhateverTheChunkSize_data() {
        QTest::addColumn<int>("chunkSize");
        // The whole stream has 1197 bytes. Sizes 43 to 45 cut around the end of the TEDS header,
        // 139 to 141 around the longest fixed frame, 1000 gives two chunks and 100000 passes
        // everything in one call.
        for (int size : {1, 2, 3, 7, 43, 44, 45, 139, 140, 141, 1000, 100000}) {
            QTest::newRow(qPrintable(QStringLiteral("chunks of %1").arg(size))) << size;
        }
    }
    void cutsEveryTypeWhateverTheChunkSize() {
        QFETCH(int, chunkSize);
        const std::vector<Bytes> expected = oneOfEachType();
        Bytes stream;
        for (const Bytes& frame : expected) {
            stream.insert(stream.end(), frame.begin(), frame.end());
        }
        std::vector<std::uint8_t> buffer;
        std::vector<Bytes> received;
        for (std::size_t at = 0; at < stream.size(); at += static_cast<std::size_t>(chunkSize)) {
            // The last chunk holds only what is left, 197 bytes at size 1000. Without this limit
            // the splitter would be told to read past the end of the stream.
            const std::size_t size = std::min<std::size_t>(static_cast<std::size_t>(chunkSize), stream.size() - at);
            for (Bytes& frame : splitResponseFrames(buffer, stream.data() + at, size)) {
                received.push_back(std::move(frame));
            }
        }
        // The stream ends on a frame boundary, so a leftover byte would mean that a frame was held
        // back or cut too short.
        QVERIFY(buffer.empty());
        QCOMPARE(received.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            QVERIFY2(received[i] == expected[i], qPrintable(QStringLiteral("frame %1 differs").arg(i)));
        }
    }

    void keepsAnIncompleteTailForTheNextChunk() {
        Bytes ack = frameOf(0x81, 8);
        Bytes sample = frameOf(0x82, 140);
        sample[139] = 0x5A;
        const Bytes stream = concat({ack, sample});
        std::vector<std::uint8_t> buffer;
        // The 50 bytes are the whole 8-byte acknowledgement and the first 42 of the sample's 140
        // bytes. Those 42 have to stay in the buffer until the other 98 arrive.
        const Bytes first(stream.begin(), stream.begin() + 50);
        const std::vector<Bytes> cut = splitAll(buffer, first);
        QCOMPARE(cut.size(), std::size_t{1});
        QVERIFY(cut[0] == ack);
        QCOMPARE(buffer.size(), std::size_t{42});
        const Bytes rest(stream.begin() + 50, stream.end());
        const std::vector<Bytes> completed = splitAll(buffer, rest);
        QCOMPARE(completed.size(), std::size_t{1});
        QVERIFY(completed[0] == sample);
        QVERIFY(buffer.empty());
    }

    void tedsFrameLengthFollowsItsHeader_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("expectedLength");
        const auto bytes = [](const Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
        };
        QTest::newRow("error form is 4 bytes") << bytes(tedsErrorFrame(1)) << 4;
        QTest::newRow("status 255 is 4 bytes") << bytes(tedsErrorFrame(255)) << 4;
        QTest::newRow("empty image is 44 bytes") << bytes(tedsFullFrame(0)) << 44;
        QTest::newRow("image of 64 is 108 bytes") << bytes(tedsFullFrame(64)) << 108;
    }
    void tedsFrameLengthFollowsItsHeader() {
        QFETCH(QByteArray, stream);
        QFETCH(int, expectedLength);
        Bytes all(stream.begin(), stream.end());
        // A frame placed directly behind shows errors in both directions: a cut that is too long
        // swallows its start, and one that is too short leaves foreign bytes in front of it.
        const Bytes trailingAck = frameOf(0x81, 8);
        all.insert(all.end(), trailingAck.begin(), trailingAck.end());
        std::vector<std::uint8_t> buffer;
        const std::vector<Bytes> frames = splitAll(buffer, all);
        QCOMPARE(frames.size(), std::size_t{2});
        QCOMPARE(frames[0].size(), std::size_t(expectedLength));
        QVERIFY(frames[1] == trailingAck);
    }

    void tedsFrameWaitsUntilItsLengthIsKnown() {
        std::vector<std::uint8_t> buffer;
        const Bytes full = tedsFullFrame(10);
        // The type byte alone, then the header up to but without L: nothing is cut.
        QVERIFY(splitResponseFrames(buffer, full.data(), 1).empty());
        QVERIFY(splitResponseFrames(buffer, full.data() + 1, 42).empty());
        // The length field ends with byte 43, so 43 buffered bytes hold only half of it. Ten more
        // make 53 of 54 bytes: the length is then known, but the frame still has to wait for its
        // last byte.
        QCOMPARE(buffer.size(), std::size_t{43});
        QVERIFY(splitResponseFrames(buffer, full.data() + 43, 10).empty());
        const std::vector<Bytes> frames = splitResponseFrames(buffer, full.data() + 53, full.size() - 53);
        QCOMPARE(frames.size(), std::size_t{1});
        QVERIFY(frames[0] == full);
    }

    void streamErrorsEmptyTheBuffer_data() {
        QTest::addColumn<QByteArray>("badPart");
        QTest::addColumn<QString>("message");
        const auto bytes = [](const Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
        };
        const QString unknown = QStringLiteral("Unknown VMT620 frame; stream alignment lost");
        // These are the direct neighbours of the known range 0x81 to 0x91, the two gaps inside it,
        // and the extremes of a byte.
        for (std::uint8_t type : {0x00, 0x7F, 0x80, 0x8A, 0x8C, 0x92, 0xFF}) {
            QTest::newRow(qPrintable(QStringLiteral("type 0x%1").arg(type, 2, 16, QChar('0'))))
                << bytes(Bytes{type, 0, 0, 0}) << unknown;
        }
        // One byte more than the 64 accepted elsewhere. The image itself never follows, so the
        // error has to come from the length field alone and not after waiting for 109 bytes.
        Bytes overLong = frameOf(0x84, 44);
        putU16(overLong, 42, 65);
        QTest::newRow("TEDS image of 65 bytes") << bytes(overLong) << QStringLiteral("TEDS length exceeds firmware limit");
    }
    void streamErrorsEmptyTheBuffer() {
        QFETCH(QByteArray, badPart);
        QFETCH(QString, message);
        std::vector<std::uint8_t> buffer;
        // A frame already cut in the same call is dropped with the rest.
        const Bytes stream = concat({frameOf(0x81, 8), Bytes(badPart.begin(), badPart.end()), frameOf(0x81, 8)});
        QCOMPARE(messageOf<std::runtime_error>([&] { splitAll(buffer, stream); }), message);
        QVERIFY(buffer.empty());
        // The next chunk starts afresh.
        QCOMPARE(splitAll(buffer, frameOf(0x85, 8)).size(), std::size_t{1});
    }

    void errorAlsoDropsTheTailOfEarlierChunks() {
        std::vector<std::uint8_t> buffer;
        const Bytes sample = frameOf(0x82, 140);
        QVERIFY(splitResponseFrames(buffer, sample.data(), 100).empty());
        // The first 40 bytes complete the buffered sample before the unknown type is reached, yet
        // the caller receives no frame, because the exception takes the place of the return value.
        const Bytes bad = concat({Bytes(sample.begin() + 100, sample.end()), Bytes{0x8C}});
        QCOMPARE(messageOf<std::runtime_error>([&] { splitAll(buffer, bad); }),
                 QStringLiteral("Unknown VMT620 frame; stream alignment lost"));
        QVERIFY(buffer.empty());
    }

    void chunkBound() {
        std::vector<std::uint8_t> buffer;
        const Bytes tail = frameOf(0x82, 140);
        QVERIFY(splitResponseFrames(buffer, tail.data(), 60).empty());
        const Bytes tooLarge(kMaxInputChunk + 1, 0x81);
        QCOMPARE(messageOf<std::invalid_argument>([&] { splitAll(buffer, tooLarge); }),
                 QStringLiteral("Input chunk exceeds decoder bound"));
        // An oversized chunk is refused before the buffer is touched, unlike a stream error, which
        // empties it. The 60 bytes kept can still be completed by a later chunk.
        QCOMPARE(buffer.size(), std::size_t{60});

        std::vector<std::uint8_t> fresh;
        // With each byte equal to 0x81, the byte after any 8-byte cut is again a known type, and
        // the size is a multiple of 8, so nothing remains.
        const Bytes largest(kMaxInputChunk, 0x81); // 131072 acknowledgements
        QCOMPARE(splitAll(fresh, largest).size(), kMaxInputChunk / 8);
        QVERIFY(fresh.empty());
    }

    void emptyChunkChangesNothing() {
        std::vector<std::uint8_t> buffer{0x82, 1, 2};
        // A null pointer is allowed when the size is 0, and the three bytes already waiting stay.
        QVERIFY(splitResponseFrames(buffer, nullptr, 0).empty());
        QCOMPARE(buffer.size(), std::size_t{3});
    }
};

QTEST_APPLESS_MAIN(FrameSplitterTest)
#include "test_frame_splitter.moc"
