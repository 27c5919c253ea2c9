// Opening recordings for replay: one pass or background archive, the
// checks a one-pass recording must pass, the signals and messages, the point
// series of one channel, and that whatever the controller writes opens.
#include "tests/support/async_wait.h"
#include "tests/support/signal_texts.h"
#include "controller_rig.h"
#include "desktop/controller/recording_metadata_reader.h"
#include "instrument_ports.h"
#include "loader_gate_clock.h"
#include "replay_recordings.h"
#include "tests/recording/replay_archive_probe.h"
#include "tests/support/manual_clock.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <thread>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace testsupport;

using BlockList = std::vector<SampleBlockPtr>;
using ChannelList = std::vector<ChannelDescriptor>;
Q_DECLARE_METATYPE(BlockList)
Q_DECLARE_METATYPE(ChannelList)

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The bridge's device voltage channel with its table made at the bridge's
// rate, so that voltage blocks can be derived from the raw codes.
ChannelDescriptor voltageChannelAtRate(bool byChop) {
    ChannelDescriptor channel = voltageCompanion();
    channel.deviceElectricalByChop = byChop;
    channel.deviceElectrical->rateMsps = 6857143; // 48000/7 S/s
    channel.deviceElectrical->chop = false; // made above the chop rates
    return channel;
}

// The bridge at the gain the device tables are made at.
ChannelDescriptor atTableGain(ChannelDescriptor channel) {
    channel.gain = 32;
    return channel;
}

std::vector<ChannelDescriptor> bridgeAndMath() {
    return {ratiometricBridge(), mathChannel()};
}

// Each reading a loader thread takes comes 200 ms after the one before,
// so that every block the loader reads is published at once; the interface
// thread's readings do not move it.
class LoaderSteppingClock final : public SteadyClock {
public:
    TimePoint now() override {
        if (std::this_thread::get_id() != owner_) {
            time_->advance(std::chrono::milliseconds(200));
        }
        return time_->now();
    }
    void sleepFor(std::chrono::nanoseconds duration) override { time_->sleepFor(duration); }

private:
    const std::shared_ptr<ManualClock> time_ = makeManualClock(false);
    const std::thread::id owner_ = std::this_thread::get_id();
};

// The messages the controller emitted, in order.
} // namespace

class ReplayOpenTest : public QObject {
    Q_OBJECT

private:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }

    QTemporaryDir dir_;

private slots:
    void completeSmallRecordingOpensInOnePass() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("small.tov"));
        writeRecording(path, bridgeAndMath(), {rampBlock(0, 100), valueBlock(mathChannel().id, 0, {1.0, 2.0}), rampBlock(200, 50)});

        QStringList sequence;
        connect(&c, &Controller::replayChanged, [&] { sequence.append(QStringLiteral("changed")); });
        connect(&c, &Controller::replayProgressChanged, [&] { sequence.append(QStringLiteral("progress")); });
        connect(&c, &Controller::message, [&](const QString& text) { sequence.append(text); });

        QVERIFY(c.openRecording(path));
        QCOMPARE(sequence, (QStringList{QStringLiteral("changed"), QStringLiteral("progress"),
                                        QStringLiteral("记录已打开，使用记录时的配置快照")}));
        QVERIFY(c.replayArchive() == nullptr);
        QVERIFY(c.replayComplete());
        QCOMPARE(c.replayBlocks().size(), std::size_t(3));
        QCOMPARE(c.replayChannels().size(), std::size_t(2));
        QCOMPARE(c.replayPath(), path);
        const ReplayLoadProgress progress = c.replayLoadProgress();
        QVERIFY(!progress.loading && !progress.endedEarly);
        QCOMPARE(progress.bytesDone, std::uint64_t(0));
        QCOMPARE(progress.bytesTotal, std::uint64_t(0));
        QCOMPARE(c.replayStartTime(), QDateTime(QDate(2024, 3, 5), QTime(14, 7, 8, 9), QTimeZone(8 * 3600)));

        // The loader builds a fresh archive of the same recording on every call.
        const auto loader = c.replayArchiveLoader();
        const auto first = loader();
        QVERIFY(first != nullptr && first != loader());
        QVERIFY(first->channelSummary(bridgeId()).has_value());
    }

    void largeRecordingLoadsInTheBackground() {
        PrivateHome home;
        auto gate = std::make_shared<LoaderGateClock>(makeManualClock(false), 36);
        RigOptions options;
        options.controllerClock = gate;
        ControllerRig rig(options);
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("large.tov"));
        BlockList blocks; // about 40 MB decoded, over the one-pass budget; apart, so each is a record
        for (std::uint64_t i = 0; i < 40; ++i) {
            blocks.push_back(rampBlock(i * 300000, 250000));
        }
        writeRecording(path, {ratiometricBridge()}, blocks);
        dropTailIndex(path);

        QStringList sequence;
        connect(&c, &Controller::replayChanged, [&] { sequence.append(QStringLiteral("changed")); });
        connect(&c, &Controller::replayProgressChanged, [&] { sequence.append(QStringLiteral("progress")); });
        connect(&c, &Controller::message, [&](const QString& text) { sequence.append(text); });
        QVERIFY(c.openRecording(path));
        QVERIFY(gate->waitUntilLoaderWaits());
        QCOMPARE(sequence, (QStringList{QStringLiteral("changed"), QStringLiteral("progress"),
                                        QStringLiteral("已打开前段数据，正在后台加载剩余记录…")}));
        const ReplayLoadProgress loading = c.replayLoadProgress();
        QVERIFY(loading.loading);
        QCOMPARE(loading.bytesTotal, std::uint64_t(QFileInfo(path).size()));
        QVERIFY(loading.bytesDone > 0 && loading.bytesDone < loading.bytesTotal);

        sequence.clear();
        gate->open();
        // The loader has ended but the interface thread has not yet adopted
        // its outcome: the controller still says it is loading, rather than
        // that the load ended with the incomplete recording of a moment before.
        ReplayArchiveProbe::waitForLoader(*c.replayArchive());
        QVERIFY(c.replayLoadProgress().loading);
        QCOMPARE(c.replayLoadProgress().bytesDone, loading.bytesTotal);
        QVERIFY(!c.replayComplete());
        TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading
                    && sequence.contains(QStringLiteral("记录已完整加载，使用记录时的配置快照")));
        QCOMPARE(sequence.last(), QStringLiteral("记录已完整加载，使用记录时的配置快照"));
        QVERIFY(sequence.contains(QStringLiteral("progress")));
        QVERIFY(c.replayComplete());
        QVERIFY(c.replayStopReason().empty());
        const auto index = c.replayArchive()->channelIndex(bridgeId());
        QVERIFY(index.has_value());
        QCOMPARE(index->nextSampleIndex, std::optional<std::uint64_t>(39 * 300000 + 250000));
    }

    void recordingCutBeforeItsFooterLoadsInTheBackground() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("cut.tov"));
        BlockList blocks;
        for (std::uint64_t i = 0; i < 40; ++i) {
            blocks.push_back(rampBlock(i * 100, 100));
        }
        writeRecording(path, {ratiometricBridge()}, blocks);
        cutEnd(path, 3);

        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(c.openRecording(path));
        QVERIFY(c.replayArchive() != nullptr);
        TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading && messages.size() >= 1
                    && messagesOf(messages).last() == QStringLiteral("记录不完整，已恢复校验通过的数据块"));
        QVERIFY(!c.replayComplete());
        QVERIFY(!c.replayStopReason().empty());
        // The loader hands out the held archive.
        QVERIFY(c.replayArchiveLoader()() == c.replayArchive());
        QCOMPARE(c.replayPoints(bridgeId()).size(), std::size_t(4000));

        // Cancelling after the load keeps what was read and says so.
        messages.clear();
        c.cancelReplayLoad();
        QCOMPARE(messagesOf(messages).size(), 1);
        QCOMPARE(c.replayPoints(bridgeId()).size(), std::size_t(4000));
    }

    // An instrument without a serial number gives its voltage companion an
    // empty sensor serial; the recording's metadata still opens every way.
    void instrumentWithoutSerialNumber_data() {
        QTest::addColumn<QString>("road");
        QTest::newRow("one pass") << "one pass";
        QTest::newRow("tail index") << "tail index";
        QTest::newRow("scan") << "scan";
    }
    void instrumentWithoutSerialNumber() {
        QFETCH(QString, road);
        PrivateHome home;
        InstrumentRig bench;
        bench.ports->plug("/dev/ttyACM0", "VMT620-A", "");
        Controller& c = bench.controller();
        QVERIFY(c.connectVmt620(""));
        const std::vector<ChannelDescriptor> channels = c.channels();
        QCOMPARE(channels.size(), std::size_t(2));
        QCOMPARE(channels[1].sensor.serial, std::string());
        const ChannelDescriptor& bridge = channels[0];
        const QString path = pathOf(QStringLiteral("no-serial.tov"));
        writeRecording(path, {}, {codeBlock(bridge.id, 0, {10, 20, 30, 40}, 0, bridge.rate)},
                       c.buildRecordingMetadata());

        if (road == "one pass") {
            QVERIFY(c.openRecording(path));
            QVERIFY(c.replayArchive() == nullptr);
            QCOMPARE(c.replayChannels().size(), channels.size());
            QCOMPARE(c.replayChannels()[1].sensor.serial, std::string());
            return;
        }
        if (road == "scan") {
            dropTailIndex(path);
        }
        const ReplayArchive archive(std::filesystem::path(path.toStdString()), parseRecordingMetadata);
        QCOMPARE(archive.descriptors().size(), channels.size());
        QVERIFY(archive.channelSummary(bridge.id).has_value());
    }

    // A load that ends while the recording is being opened: its outcome is
    // told once, by the open or by the completion, never by both. Which one
    // tells it depends on the loader's pace, so the open is repeated.
    void aLoadEndingDuringTheOpenIsToldOnce() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("footerless.tov"));
        BlockList blocks;
        for (std::uint64_t i = 0; i < 40; ++i) {
            blocks.push_back(rampBlock(i * 100, 50));
        }
        writeRecording(path, {ratiometricBridge()}, blocks);
        cutEnd(path, 3);
        const QString outcome = QStringLiteral("记录不完整，已恢复校验通过的数据块");
        for (int attempt = 0; attempt < 20; ++attempt) {
            QSignalSpy messages(&c, &Controller::message);
            QVERIFY(c.openRecording(path));
            QVERIFY(c.replayArchive() != nullptr);
            TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading);
            c.replayArchive()->cancelLoading(); // the load has ended: joins its thread
            QCoreApplication::processEvents();  // its last notification
            QCOMPARE(messagesOf(messages).count(outcome), 1);
        }
    }

    // However often the loader publishes while the interface thread is busy,
    // one adoption of its progress at most waits for that thread, and it
    // takes the load's latest state: the page hears of the progress once.
    void oneAdoptionWaitsForABusyInterfaceThread() {
        PrivateHome home;
        RigOptions options;
        options.controllerClock = std::make_shared<LoaderSteppingClock>();
        ControllerRig rig(options);
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("published-often.tov"));
        BlockList blocks; // apart, so each is a record and a publication of its own
        for (std::uint64_t i = 0; i < 40; ++i) {
            blocks.push_back(rampBlock(i * 100, 50));
        }
        writeRecording(path, {ratiometricBridge()}, blocks);
        cutEnd(path, 3); // no footer: loaded in the background
        QVERIFY(c.openRecording(path));
        QSignalSpy progress(&c, &Controller::replayProgressChanged);
        ReplayArchiveProbe::waitForLoader(*c.replayArchive()); // the interface thread meanwhile answers nothing
        QCoreApplication::processEvents();
        QCOMPARE(progress.count(), 1);
        QVERIFY(!c.replayLoadProgress().loading);
        QCOMPARE(c.replayArchive()->channelIndex(bridgeId())->nextSampleIndex,
                 std::optional<std::uint64_t>(39 * 100 + 50));
    }

    // Cancelling while the load runs keeps what was read and says so once.
    void cancellingWhileLoading() {
        PrivateHome home;
        auto gate = std::make_shared<LoaderGateClock>(makeManualClock(false), 36);
        RigOptions options;
        options.controllerClock = gate;
        ControllerRig rig(options);
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("cancelled.tov"));
        BlockList blocks; // about six to a page, so that the load stops in the middle
        for (std::uint64_t i = 0; i < 60; ++i) {
            blocks.push_back(rampBlock(i * 50000, 40000));
        }
        writeRecording(path, {ratiometricBridge()}, blocks);
        cutEnd(path, 3);
        QVERIFY(c.openRecording(path));
        QVERIFY(gate->waitUntilLoaderWaits());
        QVERIFY(c.replayLoadProgress().loading);

        // The loader waits in the gate: it goes on once the cancel is asked
        // for, and stops before its next frame.
        const ReplayArchive* archive = c.replayArchive().get();
        std::thread opener([&] {
            while (!ReplayArchiveProbe::cancelRequested(*archive)) {
                std::this_thread::yield();
            }
            gate->open();
        });
        QSignalSpy messages(&c, &Controller::message);
        QSignalSpy progress(&c, &Controller::replayProgressChanged);
        c.cancelReplayLoad();
        opener.join();
        QCoreApplication::processEvents(); // the loader's last notification

        QCOMPARE(messagesOf(messages), QStringList{QStringLiteral("已取消后台加载，当前保留已读取的前段数据")});
        QVERIFY(progress.count() >= 1);
        const ReplayLoadProgress ended = c.replayLoadProgress();
        QVERIFY(!ended.loading && ended.endedEarly);
        const auto index = c.replayArchive()->channelIndex(bridgeId());
        QVERIFY(index.has_value());
        QVERIFY2(index->entries.size() >= 32 && index->entries.size() < blocks.size(),
                 qPrintable(QString::number(index->entries.size())));
        QVERIFY(!c.replayComplete());
    }

    void failedOpenKeepsThePreviousRecording() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        const QString good = pathOf(QStringLiteral("good.tov"));
        writeRecording(good, {ratiometricBridge()}, {rampBlock(0, 10)});
        QVERIFY(c.openRecording(good));

        QSignalSpy changed(&c, &Controller::replayChanged);
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(!c.openRecording(pathOf(QStringLiteral("missing.tov"))));
        QCOMPARE(changed.size(), 0);
        QCOMPARE(messagesOf(messages), QStringList{QStringLiteral("Cannot open recording")});
        QCOMPARE(rig.linesOf(QStringLiteral("operation_error")).size(), 1);
        QCOMPARE(c.replayPath(), good);
        QCOMPARE(c.replayBlocks().size(), std::size_t(1));
    }

    void onePassChecks_data() {
        QTest::addColumn<BlockList>("blocks");
        QTest::addColumn<QString>("failure"); // empty: opens
        const std::string math = mathChannel().id;
        QTest::newRow("block of a channel missing from the metadata")
            << BlockList{codeBlock("vmt620/A1/ch9", 0, {1, 2})} << QStringLiteral("Recorded blocks do not match metadata");
        QTest::newRow("block at another rate")
            << BlockList{codeBlock(bridgeId(), 0, {1, 2}, 0, {100, 1})}
            << QStringLiteral("Recorded blocks do not match metadata");
        QTest::newRow("overlapping blocks of one channel")
            << BlockList{rampBlock(0, 10), rampBlock(5, 10)} << QStringLiteral("Recorded sample index is invalid");
        QTest::newRow("adjacent and later blocks open") << BlockList{rampBlock(0, 10), rampBlock(10, 10), rampBlock(40, 1)}
                                                        << QString();
        QTest::newRow("NaN of a calculated channel flagged invalid value")
            << BlockList{valueBlock(math, 0, {1.0, kNaN}, SampleFlags::invalidValue)} << QString();
        QTest::newRow("NaN of a calculated channel without the flag")
            << BlockList{valueBlock(math, 0, {1.0, kNaN})} << QStringLiteral("Non-finite recorded sample");
        QTest::newRow("infinity of a calculated channel flagged invalid value")
            << BlockList{valueBlock(math, 0, {std::numeric_limits<double>::infinity()}, SampleFlags::invalidValue)}
            << QStringLiteral("Non-finite recorded sample");
        QTest::newRow("NaN of a measured channel flagged invalid value")
            << BlockList{valueBlock(bridgeId(), 0, {1.0, kNaN}, SampleFlags::invalidValue)}
            << QStringLiteral("Non-finite recorded sample");
    }

    void onePassChecks() {
        QFETCH(BlockList, blocks);
        QFETCH(QString, failure);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("checked.tov"));
        writeRecording(path, bridgeAndMath(), blocks);
        QSignalSpy messages(&c, &Controller::message);
        QCOMPARE(c.openRecording(path), failure.isEmpty());
        if (!failure.isEmpty()) {
            QCOMPARE(messagesOf(messages), QStringList{failure});
            QVERIFY(c.replayBlocks().empty() && c.replayChannels().empty() && c.replayPath().isEmpty());
        } else {
            QVERIFY(!c.replayBlocks().empty());
            QCOMPARE(messagesOf(messages), QStringList{QStringLiteral("记录已打开，使用记录时的配置快照")});
        }
    }

    // A scale on the input voltage needs the device's "/voltage" channel with
    // its table, by-chop or not; raw blocks of such a bridge carry the
    // voltage block derived through that table, which follows them.
    void voltageCompanions_data() {
        QTest::addColumn<ChannelList>("channels");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("blocks");
        QTest::addColumn<bool>("carried");
        ChannelDescriptor withoutTable = voltageChannelAtRate(true);
        withoutTable.deviceElectrical.reset();
        const QString missing = QStringLiteral("记录缺少对应的固件校准电压通道");
        QTest::newRow("voltage scale, by-chop table")
            << ChannelList{atTableGain(electricalBridge()), voltageChannelAtRate(true)} << QString() << 2 << true;
        QTest::newRow("voltage scale, table without chop")
            << ChannelList{atTableGain(electricalBridge()), voltageChannelAtRate(false)} << QString() << 2 << true;
        QTest::newRow("ratiometric scale: derived block follows, not carried")
            << ChannelList{atTableGain(ratiometricBridge()), voltageChannelAtRate(true)} << QString() << 2 << false;
        QTest::newRow("voltage scale without its voltage channel")
            << ChannelList{electricalBridge()} << missing << 0 << false;
        QTest::newRow("voltage channel without a table")
            << ChannelList{electricalBridge(), withoutTable} << missing << 0 << false;
    }

    void voltageCompanions() {
        QFETCH(ChannelList, channels);
        QFETCH(QString, failure);
        QFETCH(int, blocks);
        QFETCH(bool, carried);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("voltage.tov"));
        writeRecording(path, channels, {codeBlock(bridgeId(), 0, {-1000, 0, 1000})});
        QSignalSpy messages(&c, &Controller::message);
        const bool opened = c.openRecording(path);
        QVERIFY2(opened == failure.isEmpty(), qPrintable(messagesOf(messages).join(QLatin1Char('|'))));
        if (!failure.isEmpty()) {
            QCOMPARE(messagesOf(messages), QStringList{failure});
            return;
        }
        QCOMPARE(int(c.replayBlocks().size()), blocks);
        const SampleBlockPtr& raw = c.replayBlocks().front();
        const SampleBlockPtr& voltage = c.replayBlocks().back();
        QCOMPARE(voltage->channelId, bridgeId() + "/voltage");
        QCOMPARE(raw->companion == voltage, carried);
        QCOMPARE(c.replayDisplayChannels().size(), std::size_t(1));
    }

    void startTime_data() {
        QTest::addColumn<QJsonValue>("createdAt");
        QTest::addColumn<QDateTime>("expected");
        const QDateTime withMs(QDate(2024, 3, 5), QTime(6, 7, 8, 9), QTimeZone(0));
        QTest::newRow("with milliseconds") << QJsonValue(QStringLiteral("2024-03-05T06:07:08.009Z")) << withMs;
        QTest::newRow("without milliseconds, padded")
            << QJsonValue(QStringLiteral(" 2024-03-05T06:07:08Z ")) << withMs.addMSecs(-9);
        QTest::newRow("unparsable") << QJsonValue(QStringLiteral("yesterday")) << QDateTime();
        QTest::newRow("absent") << QJsonValue() << QDateTime();
    }

    void startTime() {
        QFETCH(QJsonValue, createdAt);
        QFETCH(QDateTime, expected);
        PrivateHome home;
        ControllerRig rig;
        const QString path = pathOf(QStringLiteral("created.tov"));
        writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 4)},
                       metadataCreatedAt({ratiometricBridge()}, createdAt));
        QVERIFY(rig.controller->openRecording(path));
        QCOMPARE(rig.controller->replayStartTime().isValid(), expected.isValid());
        if (expected.isValid()) {
            QCOMPARE(rig.controller->replayStartTime(), expected);
        }
    }

    void points() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        const QString path = pathOf(QStringLiteral("points.tov"));
        const std::string math = mathChannel().id;
        writeRecording(path, bridgeAndMath(),
                       {valueBlock(math, 10, {1.0, kNaN, 3.0}, SampleFlags::invalidValue),
                        valueBlock(math, 13, {4.0}),
                        valueBlock(math, 20, {5.0}),
                        valueBlock(math, 21, {6.0}, SampleFlags::gap)});
        QVERIFY(c.openRecording(path));

        std::vector<double> raw{99.0};
        QVERIFY(c.replayPoints("no/such", &raw).empty());
        QVERIFY(raw.empty());

        const std::vector<SeriesPoint> points = c.replayPoints(math, &raw);
        QCOMPARE(points.size(), std::size_t(5));
        QCOMPARE(raw, (std::vector<double>{1.0, 3.0, 4.0, 5.0, 6.0}));
        // Gaps: after the NaN, after the index jump, at the gap flag.
        const std::vector<int> gaps{0, 1, 0, 1, 1};
        const SampleRate rate = mathChannel().rate;
        for (std::size_t i = 0; i < points.size(); ++i) {
            QCOMPARE(int(points[i].gap), gaps[i]);
        }
        QCOMPARE(points[0].time, 0.0);
        QCOMPARE(points[1].time, samplesToSeconds(rate, 2));
        QCOMPARE(points[3].time, samplesToSeconds(rate, 10));
        QCOMPARE(c.replayTimeOrigin(), 0.0);
    }
};

QTEST_GUILESS_MAIN(ReplayOpenTest)
#include "test_replay_open.moc"
