// Byte-level helpers of the protocol: reads, command frames, CRC and hex.
#include "frame_builder.h"
#include "sources/vmt620/command_frame.h"
#include "sources/vmt620/device_crc32.h"
#include "sources/vmt620/hex_text.h"
#include "sources/vmt620/wire_bytes.h"

#include <QtTest>

using namespace tovrin::vmt620;
using namespace vmt620_test;

// Qt Test runs a slot once per row of its matching _data slot, and QFETCH looks a column up by
// name, so column names and types must agree between the two.
class WireBasicsTest : public QObject {
    Q_OBJECT

private slots:
    // All offsets are odd, so no read is aligned. The u32 at 3 takes 78 56 34 12, and the u16 at 5
    // takes 34 12. Both end exactly at the seventh byte, the last position that must still be
    // accepted.
    void littleEndianUnalignedReads() {
        const Bytes bytes{0x00, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12};
        QCOMPARE(readU16(bytes.data(), bytes.size(), 1), std::uint16_t{0x1234});
        QCOMPARE(readU32(bytes.data(), bytes.size(), 3), std::uint32_t{0x12345678});
        QCOMPARE(readU16(bytes.data(), bytes.size(), 5), std::uint16_t{0x1234});
    }

    void truncatedReads_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("message");
        // The buffer has 7 bytes: a u16 at 6 would need byte 7, as would a u32 at 4.
        QTest::newRow("u16 one byte short") << 6 << false << QStringLiteral("Truncated u16");
        QTest::newRow("u16 past the end") << 8 << false << QStringLiteral("Truncated u16");
        // As SIZE_MAX, this index plus 2 wraps round to 1, so a bounds check that adds before
        // comparing would accept it. The u32 row at -2 wraps to 2 in the same way.
        QTest::newRow("u16 huge index") << -1 << false << QStringLiteral("Truncated u16");
        QTest::newRow("u32 one byte short") << 4 << true << QStringLiteral("Truncated u32");
        QTest::newRow("u32 huge index") << -2 << true << QStringLiteral("Truncated u32");
    }
    void truncatedReads() {
        QFETCH(int, index);
        QFETCH(bool, wide);
        QFETCH(QString, message);
        const Bytes bytes(7, 0xFF);
        const auto at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(index)); // -1: SIZE_MAX
        QCOMPARE(messageOf<std::out_of_range>([&] {
                     wide ? readU32(bytes.data(), bytes.size(), at) : readU16(bytes.data(), bytes.size(), at);
                 }),
                 message);
    }

    void commandFrameLayout() {
        // Distinct values reveal swapped fields or byte order: 0xA1B2 lands at offset 2 as B2 A1,
        // and -2 becomes 0xFFFFFFFE, stored at offset 8 as FE FF FF FF.
        const CommandFrame frame = buildCommandFrame(53, 0xA1B2, 0x01020304, static_cast<std::uint32_t>(-2), 0);
        const CommandFrame expected = {53,   0,    0xB2, 0xA1, 0x04, 0x03, 0x02, 0x01,
                                       0xFE, 0xFF, 0xFF, 0xFF, 0,    0,    0,    0};
        QVERIFY(frame == expected);
    }

    void crc32_data() {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<quint32>("crc");
        QTest::newRow("empty") << QByteArray() << quint32(0);
        QTest::newRow("check value") << QByteArray("123456789") << quint32(0xCBF43926);
        // A leading zero byte must still change the CRC, which tells a register preset to all ones
        // from one starting at zero.
        QTest::newRow("one zero byte") << QByteArray(1, '\0') << quint32(0xD202EF8D);
        QTest::newRow("fox") << QByteArray("The quick brown fox jumps over the lazy dog") << quint32(0x414FA339);
    }
    void crc32() {
        QFETCH(QByteArray, input);
        QFETCH(quint32, crc);
        QCOMPARE(deviceCrc32(reinterpret_cast<const std::uint8_t*>(input.constData()),
                             static_cast<std::size_t>(input.size())),
                 crc);
    }

    void hexText() {
        const Bytes bytes{0x00, 0xAB, 0xFF};
        QCOMPARE(toHex(bytes.data(), bytes.size()), std::string("00abff"));
        // A null pointer is valid input as long as the length is zero.
        QCOMPARE(toHex(nullptr, 0), std::string());
        Bytes all(256);
        for (int i = 0; i < 256; ++i) {
            all[i] = static_cast<std::uint8_t>(i);
        }
        const std::string text = toHex(all.data(), all.size());
        QCOMPARE(text.size(), std::size_t{512});
        // Two digits per byte put 7F at position 254. The slice crosses into 80, where a signed
        // byte would turn negative.
        QCOMPARE(text.substr(0x7F * 2, 6), std::string("7f8081"));
    }
};

QTEST_APPLESS_MAIN(WireBasicsTest)
#include "test_wire_basics.moc"
