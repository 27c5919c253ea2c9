// Cutting blocks to a recording window: the bisection over sample times and
// the slices, which keep the block's own representation, move its first
// index and anchor, and cut or drop its companion.
#include "core/sample_block.h"
#include "engine/task_recorder_window.h"

#include <QtTest>

using namespace tovrin;

namespace {

// Builds a block at 4 samples a second whose first sample lies at 10.0 s. Codes run 0, 10, 20 and
// values 0.5, 1.5, 2.5, so no two samples are equal and a slice that starts one sample off shows
// up in a value comparison. The nonzero first index, flags and device time let a lost field show
// as well.
SampleBlockPtr anchoredBlock(std::uint64_t count, bool rawCodes) {
    auto made = std::make_shared<SampleBlock>();
    made->channelId = "bridge1";
    made->firstIndex = 100;
    made->rate = {4, 1};
    made->flags = 4;
    made->timeAnchor = 10.0;
    made->deviceTimeMs = 777;
    if (rawCodes) {
        RawSamples codes;
        for (std::uint64_t i = 0; i < count; ++i) {
            codes.push_back(static_cast<std::int32_t>(i) * 10);
        }
        made->values = codes;
    } else {
        RealSamples values;
        for (std::uint64_t i = 0; i < count; ++i) {
            values.push_back(static_cast<double>(i) + 0.5);
        }
        made->values = values;
    }
    return made;
}

} // namespace

class TaskRecorderWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The index counts within the block from 0, not from firstIndex 100. A time between two
    // samples goes to the later one: 10.3 lies between sample 1 at 10.25 and sample 2 at 10.5, so
    // the answer is 2. A result of 8, the sample count, means that no sample is late enough.
    void findsTheFirstSampleAtOrAfter_data() {
        QTest::addColumn<double>("time");
        QTest::addColumn<quint64>("index");
        // Samples at 10.0, 10.25, ..., 11.75 (8 samples at 4 Hz).
        QTest::newRow("before the block") << 0.0 << quint64(0);
        QTest::newRow("first sample exactly") << 10.0 << quint64(0);
        QTest::newRow("between samples") << 10.3 << quint64(2);
        QTest::newRow("a sample exactly") << 10.5 << quint64(2);
        QTest::newRow("last sample exactly") << 11.75 << quint64(7);
        QTest::newRow("after the block") << 12.0 << quint64(8);
        QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << quint64(8);
    }
    void findsTheFirstSampleAtOrAfter() {
        QFETCH(double, time);
        QFETCH(quint64, index);
        QCOMPARE(firstSampleAtOrAfter(*anchoredBlock(8, false), time), index);
    }

    // Ranges are half open: from 2 to 5 keeps samples 2, 3 and 4. The source has 8 samples in each
    // row, so companionCount alone decides whether the companion is cut or dropped.
    void slices_data() {
        QTest::addColumn<bool>("rawCodes");
        QTest::addColumn<quint64>("companionCount");
        QTest::addColumn<quint64>("from");
        QTest::addColumn<quint64>("to");
        QTest::newRow("codes, middle, companion cut") << true << quint64(8) << quint64(2) << quint64(5);
        QTest::newRow("values, head") << false << quint64(8) << quint64(0) << quint64(3);
        QTest::newRow("values, tail, companion of another length dropped")
            << false << quint64(7) << quint64(6) << quint64(8);
    }
    void slices() {
        QFETCH(bool, rawCodes);
        QFETCH(quint64, companionCount);
        QFETCH(quint64, from);
        QFETCH(quint64, to);

        // The cast lifts the const so that the companion can be attached. The helper creates its
        // blocks as non-const objects, so writing to them is well defined.
        auto source = std::const_pointer_cast<SampleBlock>(anchoredBlock(8, rawCodes));
        auto companion = std::const_pointer_cast<SampleBlock>(anchoredBlock(companionCount, false));
        companion->channelId = "bridge1/voltage";
        source->companion = companion;

        const SampleBlockPtr cut = sliceBlock(source, from, to);
        QVERIFY(cut != source);
        QCOMPARE(cut->channelId, source->channelId);
        QCOMPARE(cut->firstIndex, source->firstIndex + from);
        QCOMPARE(cut->flags, source->flags);
        QCOMPARE(cut->deviceTimeMs, source->deviceTimeMs);
        QCOMPARE(cut->holdsRawCodes(), rawCodes);
        QCOMPARE(cut->sampleCount(), to - from);
        // With from at 2, sample 0 of the cut must equal sample 2 of the source in value and in
        // time, 10.5 s. That holds only if the anchor moves along with the data.
        for (std::uint64_t i = 0; i < to - from; ++i) {
            QCOMPARE(cut->value(i), source->value(from + i));
            QCOMPARE(sampleTimestamp(*cut, i), sampleTimestamp(*source, from + i));
        }
        if (companionCount == 8) {
            QVERIFY(cut->companion);
            QCOMPARE(cut->companion->channelId, std::string("bridge1/voltage"));
            QCOMPARE(cut->companion->sampleCount(), to - from);
            // The companion holds real values even when the source holds codes: at from 2 it must
            // start with 2.5, where the source has 20.
            QCOMPARE(cut->companion->value(0), companion->value(from));
        } else {
            QVERIFY(!cut->companion);
        }
    }

    // Comparing the shared pointers compares addresses, so an equal copy would fail here.
    void keepsAWholeBlockWithoutCopy() {
        const SampleBlockPtr whole = anchoredBlock(8, true);
        QCOMPARE(sliceBlock(whole, 0, 8), whole);
    }

    void movesNoAnchorThatIsNotThere() {
        // Copies the block, because the helper's result is read-only and the anchor has to be
        // cleared.
        auto stream = std::make_shared<SampleBlock>(*anchoredBlock(8, false));
        stream->timeAnchor.reset();
        const SampleBlockPtr cut = sliceBlock(stream, 3, 5);
        QVERIFY(!cut->timeAnchor);
        // The first index moves from 100 to 103, and sample 0 of the cut must still get the time
        // of sample 3 in the source.
        QCOMPARE(sampleTimestamp(*cut, 0), sampleTimestamp(*stream, 3));
    }
};

QTEST_GUILESS_MAIN(TaskRecorderWindowTest)
#include "test_task_recorder_window.moc"
