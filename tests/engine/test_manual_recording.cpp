// The manual recording: it needs a running preview; the engine is not idle
// and refuses a new run while the writer still closes its file; a verified
// device voltage block is left out only of a file whose metadata carries an
// electrical table to derive it again; and a writer held up while the largest
// group streams keeps every block for a bounded time.
#include "engine_channels.h"
#include "engine_rig.h"
#include "tests/support/exception_text.h"

#include "core/voltage_companion.h"
#include "recording/recording_reader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <stdexcept>

using namespace tovrin;
using namespace testsupport;
using tovrin::testing::bridgeChannel;
using tovrin::testing::indexBlock;
using tovrin::testing::rawBlock;

namespace {

const std::string kPlainMetadata = R"({"schemaVersion":1,"channels":[]})";

RecordingScanResult scanAll(const QString& path) {
    RecordingReader reader(path.toStdString());
    return reader.scan({}, std::numeric_limits<std::uint64_t>::max(), {});
}

std::vector<std::string> recordedChannels(const QString& path) {
    std::vector<std::string> ids;
    for (const SampleBlockPtr& block : scanAll(path).blocks) {
        ids.push_back(block->channelId);
    }
    return ids;
}

// The largest group: four instruments at 38,400 S/s whose frames of 15
// samples each give a bridge block and its voltage block, 20,480 blocks a
// second, with channel ids as long as the instrument's.
constexpr std::size_t kGroupInstruments = 4;
constexpr std::uint64_t kGroupRate = 38400;
constexpr std::uint64_t kFrameSamples = 15;
constexpr std::uint64_t kFramesPerBatch = kGroupRate / kFrameSamples / 10; // a tenth of a second
constexpr double kNanovoltsPerCode = 59.6;

std::string groupBridgeId(std::size_t instrument) {
    return "vmt620/VMT620-0000000" + std::to_string(instrument + 1) + "/ch1";
}

std::vector<ChannelDescriptor> largestGroupChannels() {
    std::vector<ChannelDescriptor> channels;
    for (std::size_t k = 0; k < kGroupInstruments; ++k) {
        const std::string clock = "instrument" + std::to_string(k + 1);
        channels.push_back(bridgeChannel(groupBridgeId(k), "B", 1.0, SampleRate{kGroupRate, 1}, clock));
        ChannelDescriptor voltage =
            bridgeChannel(groupBridgeId(k) + "/voltage", "V", 1.0, SampleRate{kGroupRate, 1}, clock);
        voltage.calculated = true;
        voltage.deviceCalculated = true;
        voltage.scale = {};
        channels.push_back(voltage);
    }
    return channels;
}

std::int32_t groupCode(std::size_t instrument, std::uint64_t index) {
    return static_cast<std::int32_t>((index * 7919 + instrument * 104729) % 1000003) - 500000;
}

// A tenth of a second of every instrument, frame by frame: each bridge block
// followed by its voltage companion.
std::vector<SampleBlockPtr> groupBatch(std::uint64_t batch) {
    std::vector<SampleBlockPtr> blocks;
    for (std::uint64_t frame = batch * kFramesPerBatch; frame < (batch + 1) * kFramesPerBatch; ++frame) {
        for (std::size_t k = 0; k < kGroupInstruments; ++k) {
            const std::uint64_t first = frame * kFrameSamples;
            auto raw = std::make_shared<SampleBlock>(*rawBlock(
                groupBridgeId(k), first, kFrameSamples, [k](std::uint64_t i) { return groupCode(k, i); }, 0,
                SampleRate{kGroupRate, 1}));
            auto voltage = std::make_shared<SampleBlock>(*raw);
            voltage->channelId += "/voltage";
            RealSamples nanovolts;
            for (std::int32_t code : std::get<RawSamples>(raw->values)) {
                nanovolts.push_back(code * kNanovoltsPerCode);
            }
            voltage->values = std::move(nanovolts);
            raw->companion = voltage;
            blocks.push_back(std::move(raw));
            blocks.push_back(std::move(voltage));
        }
    }
    return blocks;
}

// How many leading samples of a channel the file holds exactly as fed; -1
// when a record breaks the order or differs from what was fed.
std::int64_t recordedPrefix(const RecordingScanResult& scan, const std::string& id, std::size_t instrument) {
    std::uint64_t next = 0;
    for (const SampleBlockPtr& block : scan.blocks) {
        if (block->channelId != id) {
            continue;
        }
        if (block->firstIndex != next) {
            return -1;
        }
        for (std::uint64_t i = 0; i < block->sampleCount(); ++i) {
            const double code = groupCode(instrument, next + i);
            if (block->value(i) != (block->holdsRawCodes() ? code : code * kNanovoltsPerCode)) {
                return -1;
            }
        }
        next += block->sampleCount();
    }
    return static_cast<std::int64_t>(next);
}

} // namespace

class ManualRecordingTest : public QObject {
    Q_OBJECT

private slots:
    void needsARunningPreview() {
        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("a.tov")).toStdString();
        EngineRig rig(engineChannels());
        QCOMPARE(messageOf<std::logic_error>([&] { rig.engine->startRecording(path, kPlainMetadata); }),
                 QStringLiteral("Preview must be running"));
        QVERIFY(!QFileInfo::exists(QString::fromStdString(path)));
        rig.start();
        rig.engine->startRecording(path, kPlainMetadata);
        QVERIFY(rig.engine->isRecording());
        // The writer's own refusal passes on.
        QCOMPARE(messageOf<std::logic_error>([&] { rig.engine->startRecording(path + "2", kPlainMetadata); }),
                 QStringLiteral("Recording already active"));
        rig.feed({indexBlock(kBridgeA, 0, 48)});
        rig.engine->stopRecording();
        rig.engine->waitForWriters();
        QVERIFY(!rig.engine->isRecording());
        QCOMPARE(rig.poll().recording.state, RecordingWriter::State::Finished);
        QCOMPARE(recordedChannels(QString::fromStdString(path)), std::vector<std::string>{kBridgeA});
        rig.stop();
    }

    // The writer thread is held as it takes its first block, so the file
    // stays in closing for as long as the test needs.
    void closingFileKeepsTheEngineBusy() {
        QTemporaryDir folder;
        const std::string path = folder.filePath(QStringLiteral("a.tov")).toStdString();
        EngineRig rig(engineChannels());
        rig.start();
        rig.engine->startRecording(path, kPlainMetadata);
        rig.gate->holdNewThreads();
        rig.feed({indexBlock(kBridgeA, 0, 48)});
        rig.engine->stopRecording();
        rig.gate->waitUntilHolding();
        rig.stop();

        QCOMPARE(rig.poll().recording.state, RecordingWriter::State::Stopping);
        QVERIFY(rig.engine->isRecording());
        QVERIFY(!rig.engine->isIdle());
        QCOMPARE(messageOf<std::logic_error>([&] { rig.engine->start(); }),
                 QStringLiteral("Wait for recording finalization"));

        rig.gate->open();
        rig.engine->waitForWriters();
        QVERIFY(rig.engine->isIdle());
        QVERIFY(!rig.engine->isRecording());
        QCOMPARE(recordedChannels(QString::fromStdString(path)), std::vector<std::string>{kBridgeA});
    }

    void verifiedVoltageBlocks_data() {
        QTest::addColumn<QString>("metadata");
        QTest::addColumn<bool>("voltageRecorded");
        QTest::newRow("every table null")
            << R"({"channels":[{"id":"dev/a","deviceElectrical":null},{"id":"dev/a/voltage","deviceElectrical":null}]})"
            << true;
        QTest::newRow("a table outside the channels")
            << R"({"device":{"deviceElectrical":{"gain":32}},"channels":[{"id":"dev/a"}]})" << true;
        QTest::newRow("one table an object")
            << R"({"channels":[{"id":"dev/a","deviceElectrical":null},{"id":"dev/a/voltage","deviceElectrical":{"gain":32}}]})"
            << false;
    }

    // Read back from the file: a voltage block equal to what its raw block's
    // codes give is dropped only when a reader can derive it again.
    void verifiedVoltageBlocks() {
        QFETCH(QString, metadata);
        const std::vector<ChannelDescriptor> channels = channelsWithElectricalTable();
        const SampleBlockPtr codes = rawBlock(kBridgeA, 0, 8, [](std::uint64_t k) { return 1000 * int(k) - 3000; });
        const SampleBlockPtr voltage = deriveVoltageBlock(*codes, channels[0], channels[2]);
        auto raw = std::make_shared<SampleBlock>(*codes);
        raw->companion = voltage;

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("manual.tov"));
        EngineRig rig(channels);
        rig.start();
        rig.engine->startRecording(path.toStdString(), metadata.toStdString());
        rig.feed({raw, voltage});
        rig.stop();
        rig.engine->waitForWriters();
        QVERIFY(rig.poll().failureText.empty());

        std::vector<std::string> expected{kBridgeA};
        QFETCH(bool, voltageRecorded);
        if (voltageRecorded) {
            expected.push_back(kVoltageOfA);
        }
        QCOMPARE(recordedChannels(path), expected);
    }

    // The writer thread is held as it takes its first block, as a stalled
    // disk or a busy computer holds it, while the engine goes on pushing the
    // largest group's blocks. Within its budget nothing is lost; past it the
    // recording fails with its text and keeps, readable, a prefix of at least
    // ten seconds of every channel, while acquisition goes on.
    void aHeldWriterKeepsTheLargestGroup_data() {
        QTest::addColumn<int>("heldSeconds");
        QTest::addColumn<bool>("withinBudget");
        QTest::newRow("held 8 s") << 8 << true;
        QTest::newRow("held 16 s, past the budget") << 16 << false;
    }
    void aHeldWriterKeepsTheLargestGroup() {
        QFETCH(int, heldSeconds);
        QFETCH(bool, withinBudget);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("group.tov"));
        EngineRig rig(largestGroupChannels());
        rig.start();
        rig.engine->startRecording(path.toStdString(), kPlainMetadata);
        rig.gate->holdNewThreads();
        const std::uint64_t batches = static_cast<std::uint64_t>(heldSeconds) * 10;
        for (std::uint64_t batch = 0; batch < batches; ++batch) {
            rig.feed(groupBatch(batch));
        }
        const AcquisitionSnapshot held = rig.poll();
        QVERIFY(held.running);
        QCOMPARE(held.recording.blocksWritten, std::uint64_t(0)); // the writer was held all along
        if (withinBudget) {
            QCOMPARE(held.recording.state, RecordingWriter::State::Recording);
        } else {
            QCOMPARE(held.recording.state, RecordingWriter::State::Failed);
            QCOMPARE(QString::fromStdString(held.recording.error),
                     QStringLiteral("Recording queue overflow; file is incomplete"));
        }

        rig.gate->open();
        rig.engine->stopRecording();
        rig.engine->waitForWriters();
        rig.stop();
        const RecordingScanResult scan = scanAll(path);
        // Every page is whole: the scan stops only where the footer should be.
        QCOMPARE(QString::fromStdString(scan.stopReason),
                 withinBudget ? QString() : QStringLiteral("Missing final footer or truncated frame"));
        QCOMPARE(scan.complete, withinBudget);
        const std::int64_t fed = static_cast<std::int64_t>(batches * kFramesPerBatch * kFrameSamples);
        for (std::size_t k = 0; k < kGroupInstruments; ++k) {
            for (const std::string& id : {groupBridgeId(k), groupBridgeId(k) + "/voltage"}) {
                const std::int64_t kept = recordedPrefix(scan, id, k);
                if (withinBudget) {
                    QCOMPARE(kept, fed);
                } else {
                    QVERIFY2(kept >= 10 * static_cast<std::int64_t>(kGroupRate) && kept < fed,
                             qPrintable(QStringLiteral("%1 keeps %2 samples").arg(QString::fromStdString(id)).arg(kept)));
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(ManualRecordingTest)
#include "test_manual_recording.moc"
