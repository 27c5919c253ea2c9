// The portable-calibration record and its one canonical 288-byte payload.
#include "frame_builder.h"
#include "sources/vmt620/portable_calibration.h"

#include <QtTest>

#include <cstring>

using namespace tovrin;
using namespace tovrin::vmt620;
using namespace vmt620_test;

namespace {

// The valid record that the tests start from. Points pair a voltage in microvolts with a load and
// are already in ascending order, so encoding keeps their positions. A refusal test changes one
// thing in it, which ties the error message to that change.
PortableCalibration calibration() {
    PortableCalibration record;
    record.points = {{-1200.5, -50.0}, {0.0, 0.0}, {2400.25, 100.0}};
    record.bridgeSettings = {4, 2.0005, 1000.0, true};
    record.sensorIdentity = "LC-0042";
    record.revision = "multipoint/2026-12-14";
    record.tableSequence = 0xA1B2C3D4;
    record.gain = 32;
    record.calibrationMode = 3;
    record.sensorDirection = 1;
    record.sixWire = true;
    record.conditionsBound = 1;
    return record;
}

// Copying the bytes reads a double at any offset without alignment or aliasing trouble. The result
// matches the payload only on a host with the payload's byte order.
double f64At(const PortableCalibrationPayload& payload, std::size_t at) {
    double value = 0;
    std::memcpy(&value, payload.data() + at, 8); // the test host is little-endian
    return value;
}

void putF64(PortableCalibrationPayload& payload, std::size_t at, double value) {
    std::memcpy(payload.data() + at, &value, 8);
}

} // namespace

class PortableCalibrationTest : public QObject {
    Q_OBJECT

private slots:
    void payloadLayout() {
        const PortableCalibrationPayload payload = encodePortableCalibration(calibration());
        const Bytes header(payload.begin(), payload.begin() + 16);
        // In order: a four-byte schema number 1, then one byte each for point count 3, mode 3,
        // unit 4 and conditions flag 1. The table sequence follows with its lowest byte first,
        // then the two-byte gain 32, the six-wire flag and the direction.
        QVERIFY(header == (Bytes{1, 0, 0, 0, 3, 3, 4, 1, 0xD4, 0xC3, 0xB2, 0xA1, 32, 0, 1, 1}));
        QCOMPARE(f64At(payload, 16), 2.0005);
        QCOMPARE(f64At(payload, 24), 1000.0);
        // Reading as a C string relies on the zero terminator inside each text field. The identity
        // has bytes 32 to 47 and the revision bytes 48 to 111.
        QCOMPARE(std::string(reinterpret_cast<const char*>(payload.data() + 32)), std::string("LC-0042"));
        QCOMPARE(std::string(reinterpret_cast<const char*>(payload.data() + 48)), std::string("multipoint/2026-12-14"));
        // Point i starts at 112 + 16 * i, voltage first and load 8 bytes later, so the third point
        // is at 144. Eleven slots end exactly at 288.
        QCOMPARE(f64At(payload, 112), -1200.5);
        QCOMPARE(f64At(payload, 120), -50.0);
        QCOMPARE(f64At(payload, 144), 2400.25);
        QCOMPARE(f64At(payload, 152), 100.0);
        // Three points fill the slots up to byte 159. The other eight slots must be zero, so that
        // one record has only one possible payload.
        for (std::size_t i = 160; i < 288; ++i) {
            QCOMPARE(int(payload[i]), 0);
        }
    }

    void roundTrip() {
        const PortableCalibration original = calibration();
        const PortableCalibrationPayload payload = encodePortableCalibration(original);
        const PortableCalibration decoded = decodePortableCalibration(payload);
        QVERIFY(decoded.points == original.points);
        QCOMPARE(int(decoded.bridgeSettings.unitCode), 4);
        QCOMPARE(decoded.bridgeSettings.sensitivityMvPerV, 2.0005);
        QCOMPARE(decoded.bridgeSettings.range, 1000.0);
        QVERIFY(decoded.bridgeSettings.valid);
        QCOMPARE(decoded.sensorIdentity, original.sensorIdentity);
        QCOMPARE(decoded.revision, original.revision);
        QCOMPARE(decoded.tableSequence, original.tableSequence);
        QCOMPARE(decoded.gain, std::uint16_t{32});
        QCOMPARE(int(decoded.calibrationMode), 3);
        QCOMPARE(int(decoded.sensorDirection), 1);
        QVERIFY(decoded.sixWire);
        QCOMPARE(int(decoded.conditionsBound), 1);
        // Encoding the decoded record again has to give the same bytes, which also covers whatever
        // the field comparisons above would overlook.
        QVERIFY(encodePortableCalibration(decoded) == payload);
    }

    void descendingPointsAreStoredSorted() {
        PortableCalibration record = calibration();
        record.points = {{2400.25, 100.0}, {0.0, 0.0}, {-1200.5, -50.0}};
        const PortableCalibrationPayload payload = encodePortableCalibration(record);
        QVERIFY(payload == encodePortableCalibration(calibration()));
        // The same points stored in descending order are not canonical.
        PortableCalibrationPayload unsorted = payload;
        // Swaps the first and third 16-byte slots. Both copies read from the untouched payload,
        // because copying within one array would overwrite the first slot before it was saved. The
        // middle point keeps its place.
        std::memcpy(unsorted.data() + 112, payload.data() + 144, 16);
        std::memcpy(unsorted.data() + 144, payload.data() + 112, 16);
        QCOMPARE(messageOf<std::invalid_argument>([&] { decodePortableCalibration(unsorted); }),
                 QStringLiteral("Noncanonical portable calibration payload"));
    }

    // The first column is a small command, a word and mostly an argument, that encodingRefusals
    // applies to the valid record. An empty message means that the record must be accepted.
    void encodingRefusals_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("message");
        const QString metadata = QStringLiteral("Invalid portable calibration metadata");
        // Fifteen characters and the terminator fill the 16-byte field; 63 characters do the same
        // for the 64-byte revision. One character more would leave no room for the terminator.
        QTest::newRow("accepted: 15-character identity") << "identity 15" << QString();
        QTest::newRow("accepted: 63-character revision") << "revision 63" << QString();
        // The voltage limits are inclusive on both sides; the row with 250000.001 shows that the
        // smallest excess tried is refused and not rounded.
        QTest::newRow("accepted: 250000 uV") << "voltage 250000" << QString();
        QTest::newRow("accepted: -250000 uV") << "first -250000" << QString();
        QTest::newRow("16-character identity") << "identity 16" << metadata;
        QTest::newRow("empty identity") << "identity 0" << metadata;
        QTest::newRow("64-character revision") << "revision 64" << metadata;
        QTest::newRow("empty revision") << "revision 0" << metadata;
        QTest::newRow("identity with a zero byte") << "identity zero" << metadata;
        QTest::newRow("gain 16") << "gain 16" << metadata;
        QTest::newRow("table sequence 0") << "sequence 0" << metadata;
        QTest::newRow("mode 0") << "mode 0" << metadata;
        QTest::newRow("mode 4") << "mode 4" << metadata;
        QTest::newRow("direction 2") << "direction 2" << metadata;
        QTest::newRow("conditions flag 2") << "conditions 2" << metadata;
        QTest::newRow("250000.001 uV") << "voltage 250000.001" << QStringLiteral("Portable voltage out of range");
        QTest::newRow("nameplate without unit") << "nameplate invalid" << QStringLiteral("请选择传感器单位");
        QTest::newRow("nameplate range 0") << "range 0"
                                           << QStringLiteral("量程须大于 0，最大为 16777.215（所选单位）");
        QTest::newRow("one point") << "points 1" << QStringLiteral("标定需要 2 至 11 个有效加载点");
        QTest::newRow("12 points") << "points 12" << QStringLiteral("标定需要 2 至 11 个有效加载点");
        QTest::newRow("repeated voltage") << "repeat" << QStringLiteral("加载点的原始码或载荷重复，无法建立标定曲线");
    }
    void encodingRefusals() {
        QFETCH(QString, change);
        QFETCH(QString, message);
        PortableCalibration record = calibration();
        const QStringList parts = change.split(' ');
        const QString what = parts[0];
        // A command without an argument, such as "repeat", gives an empty string here, where plain
        // indexing would run past the end of the list.
        const QString argument = parts.value(1);
        if (what == "identity") {
            // The explicit length 6 keeps the characters after the zero byte, which a plain C
            // string would drop. The space after \0 is needed as well: without it, \042 would be
            // read as one octal escape for a quotation mark.
            record.sensorIdentity = argument == "zero" ? std::string("LC\0 42", 6) : std::string(argument.toUInt(), 'S');
        }
        if (what == "revision") record.revision = std::string(argument.toUInt(), 'r');
        if (what == "gain") record.gain = static_cast<std::uint16_t>(argument.toUInt());
        if (what == "sequence") record.tableSequence = argument.toUInt();
        if (what == "mode") record.calibrationMode = static_cast<std::uint8_t>(argument.toUInt());
        if (what == "direction") record.sensorDirection = static_cast<std::uint8_t>(argument.toUInt());
        if (what == "conditions") record.conditionsBound = static_cast<std::uint8_t>(argument.toUInt());
        if (what == "voltage") record.points.back().first = argument.toDouble();
        if (what == "first") record.points.front().first = argument.toDouble();
        if (what == "nameplate") record.bridgeSettings.valid = false;
        if (what == "range") record.bridgeSettings.range = 0;
        // The first two points now share -1200.5 but keep their different loads -50 and 0, so the
        // repeated voltage alone causes the refusal.
        if (what == "repeat") record.points[1].first = record.points[0].first;
        if (what == "points") {
            record.points.clear();
            for (unsigned i = 0; i < argument.toUInt(); ++i) {
                // Voltages and loads both rise with i, up to 1100 and 110 for 12 points, so the
                // number of points is the only thing to refuse.
                record.points.emplace_back(100.0 * i, 10.0 * i);
            }
        }
        // Accepted rows go through the same comparison, since messageOf is expected to return this
        // fixed text when nothing is thrown.
        QCOMPARE(messageOf<std::invalid_argument>([&] { encodePortableCalibration(record); }),
                 message.isEmpty() ? QStringLiteral("<no exception>") : message);
    }

    // An index of 0 or more overwrites that one byte. The negative ones stand for changes over
    // several bytes: -1 clears the table sequence, -2 and -3 fill a text field up to its end.
    void decodingRefusals_data() {
        QTest::addColumn<int>("byteIndex");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("message");
        const QString schema = QStringLiteral("Invalid portable calibration schema");
        const QString noncanonical = QStringLiteral("Noncanonical portable calibration payload");
        const QString metadata = QStringLiteral("Invalid portable calibration metadata");
        QTest::newRow("schema 2") << 0 << 2 << schema;
        QTest::newRow("schema high byte") << 3 << 1 << schema;
        QTest::newRow("1 point") << 4 << 1 << schema;
        QTest::newRow("12 points") << 4 << 12 << schema;
        QTest::newRow("conditions flag 2") << 7 << 2 << schema;
        QTest::newRow("gain high byte") << 13 << 1 << schema;
        QTest::newRow("six-wire byte 2") << 14 << 2 << schema;
        QTest::newRow("gain 16") << 12 << 16 << metadata;
        QTest::newRow("mode 0") << 5 << 0 << metadata;
        QTest::newRow("direction 2") << 15 << 2 << metadata;
        QTest::newRow("table sequence 0") << -1 << 0 << metadata;
        // Clearing the first character leaves the rest of the old revision behind the terminator,
        // which would be noncanonical too. The expected message shows that the metadata is checked
        // first.
        QTest::newRow("empty revision") << 48 << 0 << metadata;
        QTest::newRow("unit 59") << 6 << 59 << QStringLiteral("请选择传感器单位");
        QTest::newRow("identity without terminator") << -2 << 0 << QStringLiteral("Unterminated portable calibration text");
        QTest::newRow("revision without terminator") << -3 << 0 << QStringLiteral("Unterminated portable calibration text");
        // The identity ends at byte 38 and its terminator is byte 39, so the decoded text does not
        // show this byte. It is refused because a second payload would otherwise stand for the
        // same record.
        QTest::newRow("byte after identity terminator") << 47 << int('x') << noncanonical;
        QTest::newRow("byte after revision terminator") << 111 << int('x') << noncanonical;
        QTest::newRow("data in an unused slot") << 287 << 1 << noncanonical;
        QTest::newRow("data in the first unused slot") << 160 << 1 << noncanonical;
        // With the count lowered to 2, the third point's bytes lie in a slot that counts as unused
        // and must be zero.
        QTest::newRow("2 points declared, 3 stored") << 4 << 2 << noncanonical;
    }
    void decodingRefusals() {
        QFETCH(int, byteIndex);
        QFETCH(int, value);
        QFETCH(QString, message);
        PortableCalibrationPayload payload = encodePortableCalibration(calibration());
        if (byteIndex >= 0) {
            payload[static_cast<std::size_t>(byteIndex)] = static_cast<std::uint8_t>(value);
        } else if (byteIndex == -1) {
            // All four bytes have to be cleared, because the sequence is refused only when the
            // whole number is 0.
            std::memset(payload.data() + 8, 0, 4);
        } else if (byteIndex == -2) {
            std::memset(payload.data() + 32, 'S', 16);
        } else {
            std::memset(payload.data() + 48, 'r', 64);
        }
        QCOMPARE(messageOf<std::invalid_argument>([&] { decodePortableCalibration(payload); }), message);
    }

    void identityOfFifteenCharacters() {
        PortableCalibration record = calibration();
        record.sensorIdentity = std::string(15, 'S');
        const PortableCalibrationPayload payload = encodePortableCalibration(record);
        // Byte 47 is the last of the identity field, 32 + 15, and has to hold the terminator.
        QCOMPARE(int(payload[47]), 0);
        QCOMPARE(decodePortableCalibration(payload).sensorIdentity, record.sensorIdentity);
    }

    void doublesAreCanonicalBitForBit() {
        // A negative zero load is a different payload than zero, and survives.
        PortableCalibration record = calibration();
        record.points[1].second = -0.0;
        const PortableCalibrationPayload payload = encodePortableCalibration(record);
        // Negative zero compares equal to zero, so only the sign bit can show that it survived.
        // Sorting by voltage leaves this point at index 1.
        QVERIFY(std::signbit(decodePortableCalibration(payload).points[1].second));
        // A NaN sensitivity is refused by the nameplate check on the way back.
        PortableCalibrationPayload nan = payload;
        // Written straight into the payload at the sensitivity's offset, so that the decoder and
        // not the encoder has to refuse it.
        putF64(nan, 16, std::nan(""));
        QCOMPARE(messageOf<std::invalid_argument>([&] { decodePortableCalibration(nan); }),
                 QStringLiteral("传感器灵敏度须为非零数，范围 -100 至 100 mV/V"));
    }
};

QTEST_APPLESS_MAIN(PortableCalibrationTest)
#include "test_portable_calibration.moc"
