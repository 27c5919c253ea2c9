// Sequences of blocks through the worker: what each one adds to its
// channel's live state, and which ones end the run with which text.
#include "engine_channels.h"
#include "engine_rig.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::indexBlock;
using tovrin::testing::rawBlock;

using Batches = std::vector<std::vector<SampleBlockPtr>>;
// Lets QVariant carry the type, which the data table needs to store and fetch the batches. It has
// to stand at global scope, ahead of the first use in addColumn.
Q_DECLARE_METATYPE(Batches)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns positions in the kept history, not sample indices. With blocks at 0 to 9 and 15 to 24
// the break is at position 10, although that sample has index 15.
QList<int> gapPoints(const ChannelLiveState& live) {
    QList<int> points;
    for (std::size_t i = 0; i < live.history.size(); ++i) {
        if (live.history[i].gap != 0) {
            points.append(static_cast<int>(i));
        }
    }
    return points;
}

// A voltage-input block whose companion carries the given nanovolts.
SampleBlockPtr voltageInputBlock(std::uint64_t first, std::vector<double> companionNanovolts) {
    // The count is taken before the vector is moved into the companion below; afterwards its size
    // could no longer be relied on.
    const std::uint64_t n = companionNanovolts.size();
    auto block = std::make_shared<SampleBlock>(*indexBlock(kVoltageInput, first, n));
    block->companion = realBlock(kVoltageInput + "/voltage", first, std::move(companionNanovolts));
    return block;
}

} // namespace

class BlockSequencesTest : public QObject {
    Q_OBJECT

private slots:
    // A row gives the batches to feed, the channel to look at, and what its status holds after the
    // run has stopped. Where a block ends the run, the counters show what was accepted before it:
    // the refused block adds nothing.
    void blockSequences_data() {
        QTest::addColumn<Batches>("batches");
        QTest::addColumn<bool>("withFormula");
        QTest::addColumn<QString>("channel");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<quint64>("samples");
        QTest::addColumn<quint64>("lost");
        QTest::addColumn<quint64>("invalid");
        QTest::addColumn<uint>("flags");
        QTest::addColumn<QList<int>>("gaps");

        const QString a = QString::fromStdString(kBridgeA);
        const QString none;
        // The first block sets the starting index, so the 100 indices before it do not count as
        // lost.
        QTest::newRow("first block at a non-zero index")
            << Batches{{indexBlock(kBridgeA, 100, 10)}, {indexBlock(kBridgeA, 110, 10)}} << false << a << none
            << quint64(20) << quint64(0) << quint64(0) << 0u << QList<int>{};
        // After indices 0 to 9 the channel expects 10. A block at 15 therefore loses 15 - 10 = 5
        // samples, and its first point begins a new line.
        QTest::newRow("forward jump of five")
            << Batches{{indexBlock(kBridgeA, 0, 10)}, {indexBlock(kBridgeA, 15, 10)}} << false << a << none
            << quint64(20) << quint64(5) << quint64(0) << 0u << QList<int>{10};
        // The indices join without a hole, so nothing is lost, yet the flag alone breaks the line
        // and stays visible in the status.
        QTest::newRow("gap flag of the source")
            << Batches{{indexBlock(kBridgeA, 0, 10)}, {indexBlock(kBridgeA, 10, 10, SampleFlags::gap)}} << false << a
            << none << quint64(20) << quint64(0) << quint64(0) << uint(SampleFlags::gap) << QList<int>{10};
        QTest::newRow("repeated first index")
            << Batches{{indexBlock(kBridgeA, 0, 10)}, {indexBlock(kBridgeA, 0, 10)}} << false << a
            << "Source sample index went backwards" << quint64(10) << quint64(0) << quint64(0) << 0u << QList<int>{};
        // Both blocks are in one batch, unlike the row above. Index 9 is below the expected 10,
        // and the first block's ten samples still count although the batch fails at its second
        // block.
        QTest::newRow("index behind the last block")
            << Batches{{indexBlock(kBridgeA, 0, 10), indexBlock(kBridgeA, 9, 10)}} << false << a
            << "Source sample index went backwards" << quint64(10) << quint64(0) << quint64(0) << 0u << QList<int>{};
        // Time of sample 9 of a block anchored at 1.0 s at 4800 Hz. Anchoring the second block
        // exactly there makes its first time a repeat, which must be refused just like a step
        // back.
        const double lastOfFirst = 1.0 + 9.0 / 4800.0;
        QTest::newRow("time not later than the last")
            << Batches{{anchored(indexBlock(kBridgeA, 0, 10), 1.0)},
                       {anchored(indexBlock(kBridgeA, 10, 10), lastOfFirst)}}
            << false << a << "Source sample time went backwards or repeated" << quint64(10) << quint64(0)
            << quint64(0) << 0u << QList<int>{};
        QTest::newRow("unknown channel")
            << Batches{{indexBlock("dev/zz", 0, 10)}} << false << a
            << "Source channel/rate differs from configuration snapshot" << quint64(0) << quint64(0) << quint64(0)
            << 0u << QList<int>{};
        QTest::newRow("channel at another rate")
            << Batches{{indexBlock(kBridgeA, 0, 10, 0, SampleRate{9600, 1})}} << false << a
            << "Source channel/rate differs from configuration snapshot" << quint64(0) << quint64(0) << quint64(0)
            << 0u << QList<int>{};
        // 9600/2 and 4800/1 are the same rate, so rates have to be compared as fractions and not
        // field by field.
        QTest::newRow("same rate written differently")
            << Batches{{indexBlock(kBridgeA, 0, 10, 0, SampleRate{9600, 2})}} << false << a << none << quint64(10)
            << quint64(0) << quint64(0) << 0u << QList<int>{};
        QTest::newRow("empty block")
            << Batches{{realBlock(kBridgeA, 0, {})}} << false << a << "Invalid sample block" << quint64(0)
            << quint64(0) << quint64(0) << 0u << QList<int>{};
        QTest::newRow("missing block")
            << Batches{{SampleBlockPtr()}} << false << a << "Invalid sample block" << quint64(0) << quint64(0)
            << quint64(0) << 0u << QList<int>{};
        // The end of the range, max - 5 + 10, wraps round to 4 in 64 bits, so a plain check that
        // the end lies past the start has to allow for overflow.
        QTest::newRow("index range past the end of the counter")
            << Batches{{indexBlock(kBridgeA, std::numeric_limits<std::uint64_t>::max() - 5, 10)}} << false << a
            << "Invalid sample block" << quint64(0) << quint64(0) << quint64(0) << 0u << QList<int>{};
        QTest::newRow("anchor of minus one second")
            << Batches{{anchored(indexBlock(kBridgeA, 0, 10), -1.0)}} << false << a << "Invalid sample timestamp"
            << quint64(0) << quint64(0) << quint64(0) << 0u << QList<int>{};
        // One bad value refuses the whole block here: the finite 1.0 before it is not counted
        // either. The voltage rows below treat a NaN as a missing sample instead.
        QTest::newRow("NaN on a bridge channel")
            << Batches{{realBlock(kBridgeA, 0, {1.0, kNaN, 3.0})}} << false << a << "Non-finite sample" << quint64(0)
            << quint64(0) << quint64(0) << 0u << QList<int>{};
        // The NaN counts as a sample and as invalid but leaves no point. The history is 1, 2, 4,
        // 5, so the break at position 2 belongs to the value 4.0.
        QTest::newRow("NaN on a device voltage channel")
            << Batches{{realBlock(kVoltageOfA, 0, {1.0, 2.0, kNaN, 4.0, 5.0})}} << false
            << QString::fromStdString(kVoltageOfA) << none << quint64(5) << quint64(0) << quint64(1) << 0u
            << QList<int>{2};
        QTest::newRow("NaN on a voltage-input channel")
            << Batches{{voltageInputBlock(0, {1000.0, 2000.0, kNaN, 4000.0})}} << false
            << QString::fromStdString(kVoltageInput) << none << quint64(4) << quint64(0) << quint64(1)
            << uint(SampleFlags::invalidValue) << QList<int>{2};
        // All four samples count as invalid. None becomes a point, so there is nothing that could
        // carry a break.
        QTest::newRow("voltage-input block without its companion")
            << Batches{{indexBlock(kVoltageInput, 0, 4)}} << false << QString::fromStdString(kVoltageInput) << none
            << quint64(4) << quint64(0) << quint64(4) << uint(SampleFlags::invalidValue) << QList<int>{};
        // B is zero at sample 3 alone, which makes that one quotient invalid. The sample after it
        // takes position 3 of the history and carries the break.
        QTest::newRow("NaN on a calculated channel")
            << Batches{{indexBlock(kBridgeA, 0, 6),
                        rawBlock(kBridgeB, 0, 6, [](std::uint64_t k) { return k == 3 ? 0 : 1; })}}
            << true << QString::fromStdString(kFormula) << none << quint64(6) << quint64(0) << quint64(1)
            << uint(SampleFlags::invalidValue) << QList<int>{3};
        // The status flag follows the last sample: an alarm on sample 3 of 4 shows here, while in
        // the next row an alarm on sample 1, past the negative limit, has gone again by the end of
        // the block.
        QTest::newRow("over range on the last sample")
            << Batches{{rawBlock(kBridgeA, 0, 4, [](std::uint64_t k) { return k == 3 ? kBridgeLimitCode + 1 : 0; })}}
            << false << a << none << quint64(4) << quint64(0) << quint64(0) << uint(SampleFlags::overRange)
            << QList<int>{};
        QTest::newRow("over range before the last sample")
            << Batches{{rawBlock(kBridgeA, 0, 4, [](std::uint64_t k) { return k == 1 ? -kBridgeLimitCode - 1 : 0; })}}
            << false << a << none << quint64(4) << quint64(0) << quint64(0) << 0u << QList<int>{};
    }

    // Feeds all batches even where an early one ends the run, then stops the rig before reading,
    // so that the status is final.
    void blockSequences() {
        QFETCH(Batches, batches);
        QFETCH(bool, withFormula);
        QFETCH(QString, channel);
        QFETCH(QString, failure);

        EngineRig rig(engineChannels());
        if (withFormula) {
            // Definitions are handed over before the start, so the calculated channel exists from
            // the first block on.
            rig.engine->setMathDefinitions({quotientOfBridges()});
        }
        rig.start();
        for (auto& batch : batches) {
            rig.feed(batch);
        }
        rig.stop();

        const AcquisitionSnapshot snapshot = rig.poll();
        QCOMPARE(QString::fromStdString(snapshot.failureText), failure);
        QVERIFY(!snapshot.running);
        const ChannelLiveStatus status = rig.status(channel.toStdString());
        QTEST(quint64(status.samples), "samples");
        QTEST(quint64(status.lostSamples), "lost");
        QTEST(quint64(status.invalidCount), "invalid");
        QTEST(uint(status.flags), "flags");
        QTEST(gapPoints(rig.liveState(channel.toStdString())), "gaps");
    }

    // A stage that changes a block's flags makes a new block and leaves the
    // source's own one untouched.
    void flagChangeLeavesTheSourceBlockUntouched() {
        EngineRig rig(engineChannels());
        const SampleBlockPtr overRange =
            rawBlock(kBridgeA, 0, 4, [](std::uint64_t k) { return k == 1 ? kBridgeLimitCode + 1 : 0; });
        rig.start();
        rig.feed({overRange});
        rig.stop();
        QCOMPARE(overRange->flags, 0u);
        QVERIFY(rig.poll().failureText.empty());
        // The status flag would have cleared by the last sample, but the live state remembers that
        // an alarm occurred at all.
        QVERIFY(rig.liveState(kBridgeA).rangeAlarmSeen);
    }

    // After a statistics reset the next block is still checked against the
    // index the channel expects.
    void resetStatisticsKeepsTheIndexCheck() {
        EngineRig rig(engineChannels());
        rig.start();
        rig.feed({indexBlock(kBridgeA, 0, 10)});
        rig.engine->resetStatistics();
        QCOMPARE(rig.liveState(kBridgeA).history.size(), std::size_t(0));
        // Ten samples before the reset leave 10 as the expected index, so a block at 13 must count
        // 13 - 10 = 3 lost samples. Had the reset dropped the index, the block would pass as a
        // first one and lose nothing.
        rig.feed({indexBlock(kBridgeA, 13, 10)});
        const ChannelLiveState live = rig.liveState(kBridgeA);
        QCOMPARE(live.lostSamples, std::uint64_t(3));
        // The total spans the reset, 10 + 10, and leaves out the lost samples; the history below
        // holds the ten new points alone.
        QCOMPARE(live.totalSamples, std::uint64_t(20));
        QCOMPARE(live.history.size(), std::size_t(10));
        // The break is marked on the first point of the emptied history, although no earlier point
        // is left to be separated from.
        QCOMPARE(live.history.front().gap, std::uint8_t(1));
        // The channel now expects 13 + 10 = 23, so a block at 20 goes backwards and ends the run.
        rig.feedLast({indexBlock(kBridgeA, 20, 10)});
        rig.engine->stop();
        QCOMPARE(rig.poll().failureText, std::string("Source sample index went backwards"));
    }
};

QTEST_GUILESS_MAIN(BlockSequencesTest)
#include "test_block_sequences.moc"
