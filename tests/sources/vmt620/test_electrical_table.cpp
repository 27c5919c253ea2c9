// The instrument's electrical tables and the conditions of its two banks.
#include "frame_builder.h"
#include "sources/vmt620/device_crc32.h"
#include "sources/vmt620/electrical_table.h"

#include <QtTest>

using namespace tovrin::vmt620;
using namespace vmt620_test;

namespace {

// Header values that the tests vary; the defaults describe a table the parser accepts. Tests fill
// it by position, so {1, 0, 0, 0, 0} means bank 1, absent, no points, sequence 0, commit state 0.
// Reordering or inserting fields would silently change the meaning of those lists.
struct TableHeader {
    std::uint8_t bank = 0;
    std::uint8_t present = 1;
    std::uint8_t count = 3;
    std::uint32_t sequence = 77;
    std::uint8_t commitState = 2;
};

// Builds a complete 116-byte answer: a 24-byte header, 11 slots of 8 bytes up to byte 112, then
// the CRC. Code and voltage rise by a fixed step, so the default three points are -256000, 0 and
// 256000 with -100000, 0 and 100000 nV.
Bytes tableFrame(const TableHeader& header) {
    Bytes frame = frameOf(0x8E, 116);
    frame[1] = header.bank;
    frame[2] = header.present;
    frame[3] = header.count;
    putU32(frame, 4, header.sequence);
    putU32(frame, 8, 50000);
    putU32(frame, 12, 1);
    putU16(frame, 16, 32);
    frame[18] = 1;
    frame[19] = header.commitState;
    putU32(frame, 20, 0);
    // A twelfth point would start at 24 + 8 * 11 = 112, overwriting the CRC field and running past
    // the end of the frame. The count byte still says 12.
    for (int j = 0; j < std::min<int>(header.count, 11); ++j) { // the frame holds 11 slots
        putI32(frame, 24 + 8 * j, (-1000 + 1000 * j) * 256);
        putI32(frame, 28 + 8 * j, -100000 + 100000 * j);
    }
    // Has to be the last write, since it covers bytes 0 to 111. This way a deliberately wrong
    // header still carries a matching CRC and gets as far as the header checks.
    putU32(frame, 112, deviceCrc32(frame.data(), 112));
    return frame;
}

// A bank that passes validation, for bankValidation() to spoil in one field. The two banks differ
// in what the validator demands of each: bank 0 has chop on and at most 50 S/s, bank 1 has chop
// off and a rate above that.
ElectricalTableBank goodBank(std::uint8_t bank) {
    ElectricalTableBank table;
    table.present = true;
    table.bank = bank;
    table.chop = bank == 0;
    table.gain = 32;
    table.sequence = 5;
    table.rateMsps = bank == 0 ? 50000 : 60000;
    table.profile = 1;
    table.reserved = 0;
    // The end points lie exactly on the limits. 0x7FFFFF00 is the largest positive 24-bit code,
    // 8388607, times 256, or 2147483392; 250000000 nV is 250 mV. One step further out must be
    // refused.
    table.points = {{-0x7FFFFF00, -250000000}, {0, 0}, {0x7FFFFF00, 250000000}};
    return table;
}

} // namespace

class ElectricalTableTest : public QObject {
    Q_OBJECT

private slots:
    void parsesPresentTable() {
        const ElectricalTableBank table = parseElectricalTable(tableFrame({}));
        QVERIFY(table.present);
        QCOMPARE(int(table.bank), 0);
        QCOMPARE(int(table.commitState), 2);
        QVERIFY(table.chop);
        QCOMPARE(table.gain, std::uint16_t{32});
        QCOMPARE(table.sequence, std::uint32_t{77});
        QCOMPARE(table.rateMsps, std::uint32_t{50000});
        QCOMPARE(table.profile, std::uint32_t{1});
        const std::vector<std::pair<std::int32_t, std::int32_t>> points = {
            {-256000, -100000}, {0, 0}, {256000, 100000}};
        QVERIFY(table.points == points);
    }

    void parsesAbsentTable() {
        // The frame still carries a gain, rate and profile, and the parser accepts that; for an
        // absent table it is the count and the sequence that must be zero.
        const ElectricalTableBank table = parseElectricalTable(tableFrame({1, 0, 0, 0, 0}));
        QVERIFY(!table.present);
        QCOMPARE(int(table.bank), 1);
        QVERIFY(table.points.empty());
    }

    // Header rows have a value outside its own range. Mismatch rows have values that are valid
    // alone but contradict each other: a present table needs at least two points and a non-zero
    // sequence, an absent one must have neither points nor sequence.
    void refusedTables_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("message");
        const auto bytes = [](const Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
        };
        const QString header = QStringLiteral("Invalid electrical table header");
        const QString mismatch = QStringLiteral("Electrical table presence/count mismatch");
        QTest::newRow("bank 2") << bytes(tableFrame({2, 1, 3, 77, 0})) << header;
        QTest::newRow("present 2") << bytes(tableFrame({0, 2, 3, 77, 0})) << header;
        QTest::newRow("12 points") << bytes(tableFrame({0, 1, 12, 77, 0})) << header;
        QTest::newRow("commit state 4") << bytes(tableFrame({0, 1, 3, 77, 4})) << header;
        QTest::newRow("present with one point") << bytes(tableFrame({0, 1, 1, 77, 0})) << mismatch;
        QTest::newRow("present without sequence") << bytes(tableFrame({0, 1, 3, 0, 0})) << mismatch;
        QTest::newRow("absent with sequence") << bytes(tableFrame({0, 0, 0, 9, 0})) << mismatch;
        QTest::newRow("absent with points") << bytes(tableFrame({0, 0, 2, 0, 0})) << mismatch;
        Bytes shortFrame = tableFrame({});
        // Cuts off the last CRC byte. The expected message shows that the length is tested before
        // the CRC, which could not be read in full here.
        shortFrame.resize(115);
        QTest::newRow("115 bytes") << bytes(shortFrame) << QStringLiteral("Unexpected response shape");
    }
    void refusedTables() {
        QFETCH(QByteArray, frame);
        QFETCH(QString, message);
        const Bytes bytes(frame.begin(), frame.end());
        QCOMPARE(messageOf<std::invalid_argument>([&] { parseElectricalTable(bytes); }), message);
    }

    void crcMismatch() {
        Bytes frame = tableFrame({});
        // Byte 40 is the start of the third point, 24 + 8 * 2. The stored CRC is left as it was,
        // so it no longer matches the data.
        frame[40] ^= 1;
        QCOMPARE(messageOf<std::runtime_error>([&] { parseElectricalTable(frame); }),
                 QStringLiteral("Electrical table CRC mismatch"));
        // The CRC is checked before the header: a broken header with a bad CRC is a CRC failure.
        Bytes badHeader = tableFrame({3, 1, 3, 77, 0});
        // Changes the stored CRC, bytes 112 to 115, and not the data, so bank 3 remains in the
        // header as a second error. The two failures also differ in type: a bad CRC is a
        // runtime_error, a bad header an invalid_argument.
        badHeader[113] ^= 1;
        QCOMPARE(messageOf<std::runtime_error>([&] { parseElectricalTable(badHeader); }),
                 QStringLiteral("Electrical table CRC mismatch"));
    }

    // The change column holds a field name and a number, applied to the bank in bankToBreak; an
    // empty message means that both banks must pass. Rates are in thousandths of S/s. The limit of
    // 50 S/s belongs to bank 0, so 50000 is refused for bank 1 and 60000 for bank 0.
    void bankValidation_data() {
        QTest::addColumn<int>("bankToBreak");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        const QString conditions = QStringLiteral("Invalid electrical bank conditions");
        const QString points = QStringLiteral("Invalid electrical bank points");
        QTest::newRow("both valid") << -1 << QString() << QString();
        QTest::newRow("bank 0 at 2.5 S/s") << 0 << "rate 2500" << QString();
        QTest::newRow("bank 1 at 38400 S/s") << 1 << "rate 38400000" << QString();
        QTest::newRow("bank 0 above 50 S/s") << 0 << "rate 60000" << conditions;
        QTest::newRow("bank 1 at 50 S/s") << 1 << "rate 50000" << conditions;
        // 30 S/s is within bank 0's limit, so the refusal shows that a rate must also be one the
        // instrument offers.
        QTest::newRow("bank 0 at a rate not offered") << 0 << "rate 30000" << conditions;
        QTest::newRow("bank 0 labelled bank 1") << 0 << "bank 1" << conditions;
        QTest::newRow("bank 0 without chop") << 0 << "chop 0" << conditions;
        QTest::newRow("bank 1 with chop") << 1 << "chop 1" << conditions;
        QTest::newRow("gain 16") << 1 << "gain 16" << conditions;
        QTest::newRow("profile 2") << 0 << "profile 2" << conditions;
        QTest::newRow("reserved set") << 1 << "reserved 1" << conditions;
        // Too few points is reported as a conditions error; the points message is kept for bad
        // values within the list.
        QTest::newRow("one point") << 0 << "points 1" << conditions;
        QTest::newRow("code beyond 24 bits") << 0 << "code 2147483393" << points;
        QTest::newRow("voltage beyond 250 mV") << 1 << "nanovolts 250000001" << points;
        // Sets the last code equal to the first, -0x7FFFFF00, which is within the limits but below
        // the middle code 0. The voltage row after it does the same with -250 mV.
        QTest::newRow("codes not increasing") << 0 << "code -2147483392" << points;
        QTest::newRow("voltages not increasing") << 1 << "nanovolts -250000000" << points;
    }
    void bankValidation() {
        QFETCH(int, bankToBreak);
        QFETCH(QString, change);
        QFETCH(QString, message);
        ElectricalTableBank banks[2] = {goodBank(0), goodBank(1)};
        // The guard is needed for the row without a change: splitting its empty text yields a
        // single part, so parts[1] would be out of range.
        if (bankToBreak >= 0) {
            ElectricalTableBank& table = banks[bankToBreak];
            const QStringList parts = change.split(' ');
            const qlonglong value = parts[1].toLongLong();
            if (parts[0] == "rate") table.rateMsps = static_cast<std::uint32_t>(value);
            if (parts[0] == "bank") table.bank = static_cast<std::uint8_t>(value);
            if (parts[0] == "chop") table.chop = value != 0;
            if (parts[0] == "gain") table.gain = static_cast<std::uint16_t>(value);
            if (parts[0] == "profile") table.profile = static_cast<std::uint32_t>(value);
            if (parts[0] == "reserved") table.reserved = static_cast<std::uint32_t>(value);
            if (parts[0] == "points") table.points.resize(static_cast<std::size_t>(value));
            // Point changes apply to the last point.
            if (parts[0] == "code") table.points.back().first = static_cast<std::int32_t>(value);
            if (parts[0] == "nanovolts") table.points.back().second = static_cast<std::int32_t>(value);
        }
        // Both banks go in together, with the unbroken one still valid, so an error can come only
        // from the changed field. messageOf() gives "<no exception>" when nothing is thrown, which
        // is what an empty expected message is translated to.
        const QString got = messageOf<std::invalid_argument>([&] { validateElectricalBanks(banks[0], banks[1]); });
        QCOMPARE(got, message.isEmpty() ? QStringLiteral("<no exception>") : message);
    }
};

QTEST_APPLESS_MAIN(ElectricalTableTest)
#include "test_electrical_table.moc"
