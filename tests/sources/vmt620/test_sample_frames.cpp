// Sample frames and the continuity of their frame sequence.
#include "frame_builder.h"
#include "sources/vmt620/sample_frame.h"

#include <QtTest>

using namespace tovrin::vmt620;
using namespace vmt620_test;

namespace {

// The 32 codes start at byte 12 and end at byte 139. They rise by 1000 from a large negative
// value, so a wrong offset, byte order or sign changes what the parser returns.
Bytes rawFrame(std::uint8_t countCode) {
    Bytes frame = frameOf(0x82, 140);
    frame[1] = countCode;
    putU16(frame, 2, 0xBEEF);
    putU32(frame, 4, 123456789);
    putU32(frame, 8, 0xCAFEF00D);
    for (int i = 0; i < 32; ++i) {
        putI32(frame, 12 + 4 * i, -8388608 + 1000 * i);
    }
    return frame;
}

// The count sits above the lowest bit of byte 1, so 15 becomes 30. Fifteen codes take bytes 12 to
// 71, fifteen values 72 to 131, then come mask, bank, format marker and table sequence. All
// fifteen slots are filled whatever the count, which lets a test see whether the parser reads too
// many.
Bytes electricalFrame(std::uint8_t count, std::uint16_t mask, std::uint32_t tableSequence) {
    Bytes frame = frameOf(0x8D, 140);
    frame[1] = static_cast<std::uint8_t>(count << 1);
    putU16(frame, 2, 7);
    putU32(frame, 4, 1000);
    for (int i = 0; i < 15; ++i) {
        putI32(frame, 12 + 4 * i, 100 + i);
        putI32(frame, 72 + 4 * i, -250000000 + i);
    }
    putU16(frame, 132, mask);
    frame[134] = 1;
    frame[135] = 1;
    putU32(frame, 136, tableSequence);
    return frame;
}

} // namespace

class SampleFramesTest : public QObject {
    Q_OBJECT

private slots:
    void rawFrameCount_data() {
        QTest::addColumn<int>("countCode");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("markedInvalid");
        // The lowest bit of the code marks the samples invalid and the remaining bits are the
        // count, with 0 standing for 32. Codes 0 and 64 therefore both mean 32 samples, and 65
        // means 32 marked invalid.
        QTest::newRow("code 0") << 0 << 32 << false;
        QTest::newRow("code 1 marks invalid") << 1 << 32 << true;
        QTest::newRow("code 2") << 2 << 1 << false;
        QTest::newRow("code 64") << 64 << 32 << false;
        QTest::newRow("code 65 marks invalid") << 65 << 32 << true;
        QTest::newRow("code 30") << 30 << 15 << false;
    }
    void rawFrameCount() {
        QFETCH(int, countCode);
        QFETCH(int, count);
        QFETCH(bool, markedInvalid);
        const SampleFrame frame = parseSampleFrame(rawFrame(static_cast<std::uint8_t>(countCode)));
        QCOMPARE(int(frame.count), count);
        QCOMPARE(int(frame.countCode), countCode);
        QCOMPARE(samplesMarkedInvalid(frame), markedInvalid);
        QVERIFY(!frame.electrical);
        QCOMPARE(frame.sequence, std::uint16_t{0xBEEF});
        QCOMPARE(frame.deviceMs, std::uint32_t{123456789});
        QCOMPARE(frame.reserved, std::uint32_t{0xCAFEF00D});
        // A raw frame always carries all 32 slots, whatever the count.
        for (int i = 0; i < 32; ++i) {
            QCOMPARE(frame.codes[i], -8388608 + 1000 * i);
        }
        // A raw frame carries neither a mask nor a table sequence, so both fields have to stay at
        // zero and not pick up sample bytes from the same offsets.
        QCOMPARE(frame.validityMask, std::uint16_t{0});
        QCOMPARE(frame.tableSequence, std::uint32_t{0});
    }

    void refusedFrames_data() {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QString>("message");
        const auto bytes = [](const Bytes& b) {
            return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
        };
        const QString shape = QStringLiteral("Unexpected response shape");
        // Code 66 is a count of 33, the first above the 32 slots.
        QTest::newRow("count code 66") << bytes(rawFrame(66)) << QStringLiteral("Invalid VMT620 sample count");
        QTest::newRow("count code 255") << bytes(rawFrame(255)) << QStringLiteral("Invalid VMT620 sample count");
        Bytes shortFrame = rawFrame(0);
        shortFrame.pop_back();
        QTest::newRow("139 bytes") << bytes(shortFrame) << shape;
        Bytes wrongType = rawFrame(0);
        wrongType[0] = 0x83;
        QTest::newRow("configuration type") << bytes(wrongType) << shape;
        QTest::newRow("empty") << QByteArray() << shape;
        const QString header = QStringLiteral("Invalid electrical sample header");
        // An electrical frame has room for 15 samples, so 16 is refused although a raw frame may
        // carry it. Code 0 below fails for the same reason, as it means 32.
        QTest::newRow("electrical count 16") << bytes(electricalFrame(16, 0, 0)) << header;
        Bytes countCodeZero = electricalFrame(15, 0, 0);
        countCodeZero[1] = 0; // 32 samples
        QTest::newRow("electrical count code 0") << bytes(countCodeZero) << header;
        Bytes bank2 = electricalFrame(15, 0, 1);
        bank2[134] = 2;
        QTest::newRow("bank 2") << bytes(bank2) << header;
        Bytes marker = electricalFrame(15, 0, 1);
        marker[135] = 0;
        QTest::newRow("format marker 0") << bytes(marker) << header;
        const QString mask = QStringLiteral("Invalid electrical validity mask/sequence");
        // Only bits below the count may be set: 0 to 14 for a count of 15, 0 to 2 for a count of
        // 3. The nonzero table sequence leaves the mask as the only cause.
        QTest::newRow("mask bit 15 with count 15") << bytes(electricalFrame(15, 0x8000, 9)) << mask;
        QTest::newRow("mask bit 3 with count 3") << bytes(electricalFrame(3, 0x0008, 9)) << mask;
        // A value marked valid needs a nonzero table sequence; a mask of 0 with sequence 0 is
        // accepted in electricalFrameUsesOnlyCountSlots.
        QTest::newRow("mask without table sequence") << bytes(electricalFrame(15, 0x0001, 0)) << mask;
    }
    void refusedFrames() {
        QFETCH(QByteArray, frame);
        QFETCH(QString, message);
        const Bytes bytes(frame.begin(), frame.end());
        QCOMPARE(messageOf<std::invalid_argument>([&] { parseSampleFrame(bytes); }), message);
    }

    void electricalFrameUsesOnlyCountSlots() {
        const SampleFrame full = parseSampleFrame(electricalFrame(15, 0x7FFF, 42));
        QVERIFY(full.electrical);
        QCOMPARE(int(full.count), 15);
        QCOMPARE(full.validityMask, std::uint16_t{0x7FFF});
        QCOMPARE(full.tableSequence, std::uint32_t{42});
        QCOMPARE(int(full.bank), 1);
        QCOMPARE(full.codes[14], 114);
        QCOMPARE(full.electricalValues[14], -250000000 + 14);

        // The frame still holds 103 in code slot 3 and data in the later slots. The zeros expected
        // below prove that the parser stops at the count instead of copying what is there.
        const SampleFrame partial = parseSampleFrame(electricalFrame(3, 0x0005, 42));
        QCOMPARE(int(partial.count), 3);
        QCOMPARE(partial.codes[2], 102);
        QCOMPARE(partial.electricalValues[2], -250000000 + 2);
        for (std::size_t i = 3; i < 32; ++i) {
            QCOMPARE(partial.codes[i], 0);
        }
        for (std::size_t i = 3; i < 15; ++i) {
            QCOMPARE(partial.electricalValues[i], 0);
        }
        // No valid value needs no table.
        QCOMPARE(parseSampleFrame(electricalFrame(15, 0, 0)).tableSequence, std::uint32_t{0});
    }

    // The step is next minus previous modulo 65536, and the loss is the step minus one. From 65534
    // to 2 the step is 4, so 65535, 0 and 1 are lost. Steps from 1 to 0x8000 count as forward; 0
    // and anything above 0x8000 are refused.
    void sequenceContinuity_data() {
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        QTest::addColumn<int>("lost"); // -1: refused
        QTest::newRow("next frame") << 10 << 11 << 0;
        QTest::newRow("wrap 65535 to 0") << 65535 << 0 << 0;
        QTest::newRow("wrap with loss") << 65534 << 2 << 3;
        QTest::newRow("duplicate") << 10 << 10 << -1;
        QTest::newRow("reversed") << 10 << 9 << -1;
        QTest::newRow("jump of 0x8000 is loss") << 0 << 0x8000 << 32767;
        QTest::newRow("jump of 0x8001 is reversal") << 0 << 0x8001 << -1;
    }
    void sequenceContinuity() {
        QFETCH(int, previous);
        QFETCH(int, next);
        QFETCH(int, lost);
        FrameSequenceTracker tracker;
        // A fresh tracker has nothing to compare with, so it takes the first number as it is and
        // reports no loss.
        QCOMPARE(checkFrameSequence(tracker, static_cast<std::uint16_t>(previous)), std::uint32_t{0});
        if (lost < 0) {
            QCOMPARE(messageOf<std::runtime_error>([&] { checkFrameSequence(tracker, static_cast<std::uint16_t>(next)); }),
                     QStringLiteral("Duplicate or reversed sample frame sequence"));
            // The tracker keeps the frame before the refused one.
            QCOMPARE(int(tracker.lastSequence), previous);
            QVERIFY(tracker.hasLast);
            // The frame after the last accepted one still counts as continuous, so a refused frame
            // neither moves the tracker nor adds to the loss.
            QCOMPARE(checkFrameSequence(tracker, static_cast<std::uint16_t>(previous + 1)), std::uint32_t{0});
        } else {
            QCOMPARE(checkFrameSequence(tracker, static_cast<std::uint16_t>(next)), std::uint32_t(lost));
            QCOMPARE(int(tracker.lastSequence), next);
        }
    }

    void clearedTrackerAcceptsAnySequence() {
        FrameSequenceTracker tracker;
        checkFrameSequence(tracker, 500);
        // Clearing the flag is enough; the old number 500 may stay in the tracker. With the flag
        // set, 3 after 500 would be a step of 65039 and be refused as a reversal.
        tracker.hasLast = false; // a new acquisition
        QCOMPARE(checkFrameSequence(tracker, 3), std::uint32_t{0});
    }
};

// This main creates no application object, so tests added here cannot rely on an event loop. The
// include below has to follow the class, because it holds the code that moc generates for it.
QTEST_APPLESS_MAIN(SampleFramesTest)
#include "test_sample_frames.moc"
