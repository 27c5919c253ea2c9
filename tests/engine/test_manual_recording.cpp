// The manual recording: it needs a running preview; the engine is not idle
// and refuses a new run while the writer still closes its file; and a
// verified device voltage block is left out only of a file whose metadata
// carries an electrical table to derive it again.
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
using tovrin::testing::indexBlock;
using tovrin::testing::rawBlock;

namespace {

const std::string kPlainMetadata = R"({"schemaVersion":1,"channels":[]})";

std::vector<std::string> recordedChannels(const QString& path) {
    RecordingReader reader(path.toStdString());
    const RecordingScanResult scan = reader.scan({}, std::numeric_limits<std::uint64_t>::max(), {});
    std::vector<std::string> ids;
    for (const SampleBlockPtr& block : scan.blocks) {
        ids.push_back(block->channelId);
    }
    return ids;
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
};

QTEST_GUILESS_MAIN(ManualRecordingTest)
#include "test_manual_recording.moc"
