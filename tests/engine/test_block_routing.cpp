// Where processed blocks go: the manual recording takes every block while no
// task records, except a device voltage block that repeats what its raw
// block's codes already give when the recording carries the electrical
// tables; and a block whose flags the engine changes is recorded as a new
// block with those flags.
#include "engine_channels.h"
#include "engine_rig.h"

#include "core/voltage_companion.h"
#include "recording/recording_reader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::rawBlock;

namespace {

// Copies of the two fields the tests compare, so they stay usable once the reader and the scanned
// blocks are gone.
struct Recorded {
    std::string channelId;
    std::uint32_t flags;
};

// Reads a finished recording back in the order the scan lists its blocks. Both tests stop the rig
// and wait for the writers first, as the file must be complete before it is opened.
std::vector<Recorded> recordedBlocks(const QString& path) {
    RecordingReader reader(path.toStdString());
    const RecordingScanResult scan = reader.scan({}, std::numeric_limits<std::uint64_t>::max(), {});
    std::vector<Recorded> recorded;
    for (const SampleBlockPtr& block : scan.blocks) {
        recorded.push_back({block->channelId, block->flags});
    }
    return recorded;
}

} // namespace

class BlockRoutingTest : public QObject {
    Q_OBJECT

private slots:
    // The voltage is left out when all three conditions hold at once. Each of the other rows turns
    // exactly one of them off, so a failing row points at the condition that was ignored.
    void voltageBlocksInTheManualRecording_data() {
        QTest::addColumn<bool>("electricalMetadata");
        QTest::addColumn<bool>("voltageMatches");
        QTest::addColumn<bool>("rightAfterItsRawBlock");
        QTest::addColumn<bool>("voltageRecorded");
        QTest::newRow("recording without electrical tables") << false << true << true << true;
        QTest::newRow("matching voltage left out") << true << true << true << false;
        QTest::newRow("voltage differing from its codes") << true << false << true << true;
        QTest::newRow("voltage not right after its raw block") << true << true << false << true;
    }

    void voltageBlocksInTheManualRecording() {
        QFETCH(bool, electricalMetadata);
        QFETCH(bool, voltageMatches);
        QFETCH(bool, rightAfterItsRawBlock);
        const std::vector<ChannelDescriptor> channels = channelsWithElectricalTable();
        const SampleBlockPtr codes = rawBlock(kBridgeA, 0, 8, [](std::uint64_t k) { return 1000 * int(k) - 3000; });
        // The derived block is copied into a mutable one because the next step may alter a sample.
        auto voltage = std::make_shared<SampleBlock>(*deriveVoltageBlock(*codes, channels[0], channels[2]));
        if (!voltageMatches) {
            // Sample 5 has the code 1000 * 5 - 3000 = 2000. One changed value of the eight must be
            // enough to keep the whole block in the recording.
            std::get<RealSamples>(voltage->values)[5] += 1.0;
        }
        // The companion and the voltage block of the batch are the same object, so an altered
        // voltage still agrees with the companion but no longer with the codes.
        auto raw = std::make_shared<SampleBlock>(*codes);
        raw->companion = voltage;
        std::vector<SampleBlockPtr> batch{raw, voltage};
        if (!rightAfterItsRawBlock) {
            // The batch becomes raw A, raw B, voltage of A: the companion is still attached to its
            // raw block, but another block stands in between.
            batch.insert(batch.begin() + 1, rawBlock(kBridgeB, 0, 8, [](std::uint64_t) { return 1; }));
        }

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("manual.tov"));
        EngineRig rig(channels);
        rig.start();
        AcquisitionEngineProbe::manualWriter(*rig.engine).start(path.toStdString(), "{\"schemaVersion\":1}");
        AcquisitionEngineProbe::setManualRecordingHasDeviceElectrical(*rig.engine, electricalMetadata);
        rig.feed(batch);
        rig.stop();
        rig.engine->waitForWriters();
        QVERIFY(rig.poll().failureText.empty());

        bool voltageFound = false;
        // Without this check an empty recording would pass the row that expects the voltage to be
        // missing.
        bool rawFound = false;
        for (const Recorded& block : recordedBlocks(path)) {
            voltageFound = voltageFound || block.channelId == kVoltageOfA;
            rawFound = rawFound || block.channelId == kBridgeA;
        }
        QVERIFY(rawFound);
        QTEST(voltageFound, "voltageRecorded");
    }

    // The over-range sample's alarm goes into the recorded block; the block
    // the source handed over keeps its flags.
    void recordedFlagsOfAChangedBlock() {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("manual.tov"));
        EngineRig rig(engineChannels());
        // Sample 1 lies one code above the limit, while the second block carries a flag of its
        // own. Comparing whole flag words below shows that the alarm reaches A's block and does
        // not spill into B's.
        const SampleBlockPtr overRange =
            rawBlock(kBridgeA, 0, 4, [](std::uint64_t k) { return k == 1 ? kBridgeLimitCode + 1 : 0; });
        const SampleBlockPtr plain = rawBlock(kBridgeB, 0, 4, [](std::uint64_t) { return 0; }, SampleFlags::simulated);
        rig.start();
        AcquisitionEngineProbe::manualWriter(*rig.engine).start(path.toStdString(), "{\"schemaVersion\":1}");
        rig.feed({overRange, plain});
        rig.stop();
        rig.engine->waitForWriters();

        const std::vector<Recorded> recorded = recordedBlocks(path);
        QCOMPARE(int(recorded.size()), 2);
        QCOMPARE(recorded[0].channelId, kBridgeA);
        QCOMPARE(recorded[0].flags, SampleFlags::overRange);
        QCOMPARE(recorded[1].flags, SampleFlags::simulated);
        QCOMPARE(overRange->flags, 0u);
    }
};

QTEST_GUILESS_MAIN(BlockRoutingTest)
#include "test_block_routing.moc"
