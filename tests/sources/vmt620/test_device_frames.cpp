// Parsers of the instrument's typed answers: identity, configuration,
// measurement types, stored calibration, sensor descriptor and TEDS pages.
#include "frame_builder.h"
#include "sources/vmt620/calibration_frames.h"
#include "sources/vmt620/device_status_frames.h"
#include "sources/vmt620/teds_page.h"

#include <QtTest>

using namespace tovrin::vmt620;
using namespace vmt620_test;

namespace {

// Qt Test data columns need a type known to the meta-type system, so frames travel through the
// tables as QByteArray and toBytes() turns them back before parsing.
QByteArray qbytes(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Copies element by element. A type byte such as 0x86 may be negative as a char, and the
// conversion to an unsigned byte wraps it back to 0x86.
Bytes toBytes(const QByteArray& b) {
    return Bytes(b.begin(), b.end());
}

// The accepted answer from which each refused case departs in one place: status 1, sequence 300,
// echo 0 and a current type that is present in the mask. The sequence is above 255, so both of its
// bytes must be read to get it right.
Bytes measurementTypesFrame() {
    Bytes frame = frameOf(0x90, 16);
    frame[1] = 1;
    putU16(frame, 2, 300);
    putU32(frame, 4, 0);
    frame[8] = 3;                 // bridge
    putU16(frame, 12, 0xFE0B);    // 0, 1, 3 and bits 9..15 that are ignored
    frame[14] = 0xAA;             // unread
    return frame;
}

// Builds either stored calibration form. Both have a 16-byte header followed by slots of 8 bytes,
// which gives the two lengths: 16 + 8 * 10 = 96 for 0x87 and 16 + 8 * 11 = 104 for 0x8B. State and
// count go in unchecked, so that tests can ask for headers the parser must refuse.
Bytes calibrationFrame(std::uint8_t type, std::uint8_t state, std::uint8_t count) {
    Bytes frame = frameOf(type, type == 0x8B ? 104 : 96);
    frame[1] = state;
    frame[2] = 1;
    frame[3] = count;
    putU16(frame, 4, 32);
    frame[6] = 7; // any non-zero byte is true
    putU32(frame, 8, 1200000);
    const std::size_t slotCount = type == 0x8B ? 11 : 10;
    // The count byte may claim more points than there are slots, as in the 11-point case of 0x87;
    // the limit keeps the writes inside the frame. Values rise by one per slot, so a wrong offset
    // or stride shows: point 3 holds -8388605 and -2147483644.
    for (std::size_t i = 0; i < std::min<std::size_t>(count, slotCount); ++i) {
        putI32(frame, 16 + 8 * i, -8388608 + static_cast<std::int32_t>(i));
        putI32(frame, 20 + 8 * i, -2147483647 + static_cast<std::int32_t>(i));
    }
    return frame;
}

// Only the three arguments decide whether the descriptor is accepted. The serial, sensitivity and
// range are fixed, and sensorDescriptor() compares against these same numbers, so change both
// together.
Bytes sensorFrame(std::uint8_t configured, std::uint8_t unit, std::uint8_t direction) {
    Bytes frame = frameOf(0x89, 16);
    frame[1] = configured;
    frame[2] = unit;
    frame[3] = direction;
    putU32(frame, 4, 4000123);
    putI32(frame, 8, -2000000);
    // The range takes three bytes, 12 to 14. All ones give 16777215, the largest 24-bit value; a
    // parser that also took in byte 15 would return a different number.
    frame[12] = 0xFF;
    frame[13] = 0xFF;
    frame[14] = 0xFF;
    frame[15] = 0x55; // unread
    return frame;
}

// Always answers sequence 41, so callers must expect 41 to have the page accepted. All 64 data
// bytes are filled whatever count says, which lets a test see whether the parser cuts the data at
// count. Data byte i holds i + 1, so the last one is 64.
Bytes tedsPageFrame(std::uint8_t page, std::uint8_t count, std::uint16_t total) {
    Bytes frame = frameOf(0x91, 76);
    frame[1] = 0;
    putU16(frame, 2, 41);
    frame[4] = page;
    frame[5] = count;
    putU16(frame, 6, total);
    for (int i = 0; i < 64; ++i) {
        frame[12 + i] = static_cast<std::uint8_t>(i + 1);
    }
    return frame;
}

} // namespace

// Qt Test calls the private slots by itself, and a slot with a companion named with the suffix
// _data runs once per row of that table. Refusals are compared by exception type and complete
// message text, so rewording a message in a parser fails these tests even if the same frames are
// still refused.
class DeviceFramesTest : public QObject {
    Q_OBJECT

private slots:
    void identity() {
        Bytes frame = frameOf(0x86, 96);
        frame[1] = 2;
        frame[2] = 5;
        frame[3] = 9;
        putText(frame, 4, std::string(32, 'D')); // fills its field: no terminator
        // Directly follows the full 32-byte text at 4 to 35. A parser that searched for a
        // terminator beyond the field would take this byte, the letter w, into deviceText.
        frame[36] = 0x77;
        frame[37] = 1;
        putText(frame, 40, "VMT620");
        frame[47] = 'X'; // after the terminator: not read
        putText(frame, 56, "TOVRIN");
        putText(frame, 72, "SN-0001");
        const DeviceIdentity identity = parseIdentityFrame(frame);
        QCOMPARE(int(identity.firmwareMajor), 2);
        QCOMPARE(int(identity.firmwareMinor), 5);
        QCOMPARE(int(identity.firmwarePatch), 9);
        QCOMPARE(identity.deviceText, std::string(32, 'D'));
        QCOMPARE(int(identity.reserved36), 0x77);
        QCOMPARE(int(identity.measurementTypeProtocol), 1);
        QCOMPARE(identity.model, std::string("VMT620"));
        QCOMPARE(identity.vendor, std::string("TOVRIN"));
        QCOMPARE(identity.serialNumber, std::string("SN-0001"));
    }

    void acquisitionConfig() {
        Bytes frame = frameOf(0x83, 32);
        frame[2] = 1;
        frame[3] = 0;
        frame[4] = 9;
        frame[7] = 2;
        frame[8] = 0x42;
        // The gain sits in bytes 9 and 10, an odd offset between two single-byte fields, so it has
        // to be assembled from bytes and not read as an aligned 16-bit value.
        putU16(frame, 9, 128);
        frame[11] = 1;
        // Rates count thousandths of a sample per second: 38400000 is 38400 S/s.
        putU32(frame, 12, 38400000);
        const AcquisitionConfig config = parseAcquisitionConfig(frame);
        QVERIFY(config.acquiring);
        QVERIFY(!config.adcReady);
        QVERIFY(config.tedsPresent);
        QVERIFY(config.excitationOn);
        QVERIFY(config.sixWire);
        QCOMPARE(config.gain, std::uint16_t{128});
        QCOMPARE(config.rateMsps, std::uint32_t{38400000});
        QCOMPARE(int(config.reserved8), 0x42);
    }

    // The parser column is an index into the calls array of shapeIsCheckedFirst(), so the order
    // there and the numbers here must change together. The rows break the length or the type byte,
    // and every parser has to answer them with the same message.
    void shapeIsCheckedFirst_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("parser");
        QTest::newRow("identity of 95 bytes") << qbytes(frameOf(0x86, 95)) << 0;
        QTest::newRow("identity typed as configuration") << qbytes(frameOf(0x83, 96)) << 0;
        QTest::newRow("configuration of 33 bytes") << qbytes(frameOf(0x83, 33)) << 1;
        QTest::newRow("measurement types of 15 bytes") << qbytes(frameOf(0x90, 15)) << 2;
        // 96 bytes plus 8 make 104, a length that is valid for 0x8B only. Together with the next
        // row this shows that the length is checked against the type and not just against a set of
        // known lengths.
        QTest::newRow("0x87 with the length of 0x8B") << qbytes(concat({calibrationFrame(0x87, 0, 0), Bytes(8, 0)})) << 3;
        QTest::newRow("0x8B with the length of 0x87") << qbytes(frameOf(0x8B, 96)) << 3;
        QTest::newRow("calibration typed 0x88") << qbytes(frameOf(0x88, 96)) << 3;
        QTest::newRow("sensor descriptor of 17 bytes") << qbytes(frameOf(0x89, 17)) << 4;
        QTest::newRow("TEDS page typed 0x84") << qbytes(frameOf(0x84, 76)) << 5;
        QTest::newRow("empty") << QByteArray() << 5;
    }
    void shapeIsCheckedFirst() {
        QFETCH(QByteArray, frame);
        QFETCH(int, parser);
        const Bytes bytes = toBytes(frame);
        // Each entry captures the local frame by reference, which is fine because the chosen one
        // runs before this function returns. The zeros passed as sequence, echo and page don't
        // matter here, as the shape is refused before they are compared.
        const std::function<void()> calls[] = {
            [&] { parseIdentityFrame(bytes); },       [&] { parseAcquisitionConfig(bytes); },
            [&] { parseMeasurementTypes(bytes, 0, 0); }, [&] { parseCalibrationFrame(bytes); },
            [&] { parseSensorDescriptor(bytes); },    [&] { parseTedsPage(bytes, 0, 0); }};
        QCOMPARE(messageOf<std::invalid_argument>(calls[parser]), QStringLiteral("Unexpected response shape"));
    }

    void measurementTypes() {
        const MeasurementTypeSet types = parseMeasurementTypes(measurementTypesFrame(), 300, 0);
        QCOMPARE(int(types.current), 3);
        QCOMPARE(types.supported, (std::vector<std::uint8_t>{0, 1, 3}));
    }

    // Each row overwrites one byte of the good frame and leaves the rest valid, so that a single
    // condition causes the refusal.
    void measurementTypesRefused_data() {
        QTest::addColumn<int>("byteIndex");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("expectedSequence");
        QTest::newRow("status 0") << 1 << 0 << 300;
        QTest::newRow("other sequence") << 2 << 0 << 300;
        // Index -1 leaves the frame untouched; the mismatch comes from the caller expecting 301
        // while the answer carries 300.
        QTest::newRow("sequence expected differs") << -1 << 0 << 301;
        QTest::newRow("echo not 0") << 4 << 1 << 300;
        // Bit 9 is set in the mask 0xFE0B, so a check against the raw mask would let type 9 pass.
        // The row holds only if the ignored bits are dropped or the range is checked as well.
        QTest::newRow("current type 9") << 8 << 9 << 300;
        // Type 2 is in range but its bit is clear, since the low byte 0x0B has bits 0, 1 and 3
        // only.
        QTest::newRow("current type not in mask") << 8 << 2 << 300;
        QTest::newRow("byte 9 set") << 9 << 1 << 300;
        QTest::newRow("byte 11 set") << 11 << 1 << 300;
    }
    void measurementTypesRefused() {
        QFETCH(int, byteIndex);
        QFETCH(int, value);
        QFETCH(int, expectedSequence);
        Bytes frame = measurementTypesFrame();
        if (byteIndex >= 0) {
            frame[static_cast<std::size_t>(byteIndex)] = static_cast<std::uint8_t>(value);
        }
        QCOMPARE(messageOf<std::invalid_argument>(
                     [&] { parseMeasurementTypes(frame, static_cast<std::uint16_t>(expectedSequence), 0); }),
                 QStringLiteral("VMT620 测量类型应答无效"));
    }

    // The largest count depends on the type: 10 for 0x87 and 11 for 0x8B, the number of slots in
    // each frame. Each limit is tested at its last accepted value and one above. Count 0 with
    // state 0 is a valid answer with an empty point list, not an error.
    void calibrationFrames_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("0x87 with 10 points") << 0x87 << 1 << 10 << true;
        QTest::newRow("0x87 with 11 points") << 0x87 << 1 << 11 << false;
        QTest::newRow("0x8B with 11 points") << 0x8B << 2 << 11 << true;
        QTest::newRow("0x8B with 12 points") << 0x8B << 2 << 12 << false;
        QTest::newRow("nothing stored") << 0x87 << 0 << 0 << true;
        QTest::newRow("state 3") << 0x8B << 3 << 2 << false;
    }
    void calibrationFrames() {
        QFETCH(int, type);
        QFETCH(int, state);
        QFETCH(int, count);
        QFETCH(bool, accepted);
        const Bytes frame = calibrationFrame(static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(state),
                                             static_cast<std::uint8_t>(count));
        if (!accepted) {
            QCOMPARE(messageOf<std::invalid_argument>([&] { parseCalibrationFrame(frame); }),
                     QStringLiteral("Invalid calibration header"));
            return;
        }
        const CalibrationFrame calibration = parseCalibrationFrame(frame);
        QCOMPARE(int(calibration.state), state);
        QCOMPARE(int(calibration.direction), 1);
        QCOMPARE(calibration.gain, std::uint16_t{32});
        QVERIFY(calibration.sixWire);
        QCOMPARE(calibration.rateMsps, std::uint32_t{1200000});
        QCOMPARE(calibration.points.size(), std::size_t(count));
        for (int i = 0; i < count; ++i) {
            QCOMPARE(calibration.points[i].first, -8388608.0 + i);
            QCOMPARE(calibration.points[i].second, -2147483647.0 + i);
        }
    }

    // A configured sensor may have a unit code up to 50, or 255 for no unit; 51 and 254 are the
    // values next to those limits. The flag and the direction accept 0 and 1 only.
    void sensorDescriptor_data() {
        QTest::addColumn<int>("configured");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("direction");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("unit 50") << 1 << 50 << 1 << true;
        QTest::newRow("no unit") << 1 << 255 << 0 << true;
        QTest::newRow("unit 51") << 1 << 51 << 0 << false;
        QTest::newRow("unit 254") << 1 << 254 << 0 << false;
        // Without a configured sensor the unit code isn't checked, and the parser hands it on
        // unchanged: the test expects 51 back in unitCode.
        QTest::newRow("unit 51 unconfigured") << 0 << 51 << 0 << true;
        QTest::newRow("configured 2") << 2 << 4 << 0 << false;
        QTest::newRow("direction 2") << 1 << 4 << 2 << false;
    }
    void sensorDescriptor() {
        QFETCH(int, configured);
        QFETCH(int, unit);
        QFETCH(int, direction);
        QFETCH(bool, accepted);
        const Bytes frame = sensorFrame(static_cast<std::uint8_t>(configured), static_cast<std::uint8_t>(unit),
                                        static_cast<std::uint8_t>(direction));
        if (!accepted) {
            QCOMPARE(messageOf<std::invalid_argument>([&] { parseSensorDescriptor(frame); }),
                     QStringLiteral("Invalid VMT620 sensor descriptor"));
            return;
        }
        const SensorDescriptor descriptor = parseSensorDescriptor(frame);
        QCOMPARE(descriptor.configured, configured != 0);
        QCOMPARE(int(descriptor.unitCode), unit);
        QCOMPARE(int(descriptor.direction), direction);
        QCOMPARE(descriptor.serial, std::uint32_t{4000123});
        QCOMPARE(descriptor.sensitivity, std::int32_t{-2000000});
        QCOMPARE(descriptor.range, std::uint32_t{16777215});
    }

    void tedsPage() {
        const TedsPage page = parseTedsPage(tedsPageFrame(1, 64, 128), 41, 1);
        QCOMPARE(int(page.page), 1);
        QCOMPARE(int(page.count), 64);
        QCOMPARE(page.totalLength, std::uint16_t{128});
        QCOMPARE(page.data.size(), std::size_t{64});
        QCOMPARE(int(page.data.back()), 64);
        // A page shorter than 64 bytes returns only its first count bytes; the remaining 59 filler
        // bytes of the frame must not reach data.
        const TedsPage partial = parseTedsPage(tedsPageFrame(0, 5, 5), 41, 0);
        QCOMPARE(partial.data, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    }

    // The helper writes sequence 41, and all rows but the first ask for it, so those fail for the
    // reason in their name.
    void tedsPageRefused_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<int>("sequence");
        QTest::addColumn<int>("page");
        QTest::newRow("other sequence") << qbytes(tedsPageFrame(0, 64, 128)) << 40 << 0;
        QTest::newRow("other page") << qbytes(tedsPageFrame(1, 64, 128)) << 41 << 0;
        // Frame and request agree on page 2, so this can't fail as a page mismatch. An image of at
        // most 128 bytes fills two pages of 64, which leaves 0 and 1 as valid numbers.
        QTest::newRow("page 2 asked") << qbytes(tedsPageFrame(2, 64, 128)) << 41 << 2;
        QTest::newRow("65 bytes in a page") << qbytes(tedsPageFrame(0, 65, 128)) << 41 << 0;
        QTest::newRow("image of 129 bytes") << qbytes(tedsPageFrame(0, 64, 129)) << 41 << 0;
        Bytes reserved = tedsPageFrame(0, 64, 128);
        reserved[11] = 1;
        QTest::newRow("reserved bytes set") << qbytes(reserved) << 41 << 0;
    }
    void tedsPageRefused() {
        QFETCH(QByteArray, frame);
        QFETCH(int, sequence);
        QFETCH(int, page);
        const Bytes bytes = toBytes(frame);
        QCOMPARE(messageOf<std::invalid_argument>([&] {
                     parseTedsPage(bytes, static_cast<std::uint16_t>(sequence), static_cast<std::uint8_t>(page));
                 }),
                 QStringLiteral("Invalid VMT620 TEDS page response"));
    }
};

// Runs the tests without creating an application object, as the parsers need no event loop. The
// .moc include after it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(DeviceFramesTest)
#include "test_device_frames.moc"
