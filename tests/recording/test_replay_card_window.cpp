// A numeric card's window in the replay view over a recording of long
// records, opened from its tail index as the window opens it: once the
// loader has learned the entries, every window walks at most the samples of
// the two slices its edges cut, and a window that slides (a playing cursor's)
// reads each block its edges cut once, however many cards read at once, with
// the statistics that walking every sample gives.
#include "core/voltage_companion.h"
#include "recording/replay_archive.h"
#include "recording/replay_sample_walk.h"
#include "replay_archive_probe.h"
#include "replay_test_recordings.h"

#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <map>
#include <set>
#include <utility>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace replaytest;

namespace {

constexpr SampleRate kRate{9600, 1};
constexpr int kInstruments = 2;
constexpr double kSeconds = 75.0;
constexpr std::uint64_t kFrameSamples = 240;
constexpr double kStep = 0.25; // of the sliding cursor, in seconds
constexpr int kSteps = 40;

// Bridges scaled from their voltage by points, with their "/voltage"
// channels computed by the device.
std::vector<ChannelDescriptor> cardChannels() {
    std::vector<ChannelDescriptor> channels;
    for (int k = 0; k < kInstruments; ++k) {
        ChannelDescriptor bridge = bridgeChannel("dev" + std::to_string(k) + "/b",
                                                 pointScale({{-100000, -5}, {0, 0}, {100000, 5}}, true));
        bridge.rate = kRate;
        ChannelDescriptor voltage = voltageChannelOf(bridge, true);
        channels.push_back(bridge);
        channels.push_back(voltage);
    }
    return channels;
}

// Frames timed as the instrument source times them, each raw block
// carrying its voltage block and the voltage block pushed next when it is
// recorded, as the engine pushes an unverified one.
void writeLongRecords(const QString& path, bool voltageRecorded) {
    const std::vector<ChannelDescriptor> channels = cardChannels();
    const double period = 1.0 / sampleRateHz(kRate);
    std::vector<SampleBlockPtr> blocks;
    for (std::uint64_t first = 0; first < std::uint64_t(kSeconds * sampleRateHz(kRate));
         first += kFrameSamples) {
        for (int k = 0; k < kInstruments; ++k) {
            std::vector<std::int32_t> codes(kFrameSamples);
            for (std::uint64_t i = 0; i < kFrameSamples; ++i) {
                const double t = double(first + i) * period;
                codes[i] =
                    std::int32_t(std::lround(2.0e6 * std::sin(0.3 * t + k) + 4.0e4 * std::sin(97.0 * t)));
            }
            auto raw =
                std::const_pointer_cast<SampleBlock>(rawBlock(channels[2 * k].id, first, codes, 0, kRate));
            raw->timeAnchor = 3.0 + double(first) * period;
            raw->samplePeriod = period;
            const SampleBlockPtr volts = deviceVoltage(raw, channels[2 * k], channels[2 * k + 1]);
            blocks.push_back(withCompanion(raw, volts));
            if (voltageRecorded) {
                blocks.push_back(volts);
            }
        }
    }
    writeRecording(path, channels, blocks);
}

struct Window {
    std::string id;
    double from = 0.0;
    double to = 0.0;
};

// The statistics of every window from every point of every block the file
// holds, walked one by one.
std::vector<WindowStatistics> walkedStatistics(ReplayArchive& archive, const std::vector<Window>& windows) {
    std::map<std::string, const ChannelDescriptor*> descriptors;
    const std::vector<ChannelDescriptor> channels = archive.descriptors();
    for (const ChannelDescriptor& channel : channels) {
        descriptors[channel.id] = &channel;
    }
    std::vector<RangeAccumulator> accumulators(windows.size());
    std::vector<SeriesPoint> points;
    archive.visit([&](const SampleBlockPtr& block) {
        points.clear();
        const std::uint64_t firstSampleIndex = *archive.channelIndex(block->channelId)->firstSampleIndex;
        appendReplayPoints(*block, *descriptors.at(block->channelId), firstSampleIndex, false, points);
        for (std::size_t w = 0; w < windows.size(); ++w) {
            if (windows[w].id != block->channelId) {
                continue;
            }
            for (const SeriesPoint& point : points) {
                if (point.time >= windows[w].from && point.time <= windows[w].to) {
                    accumulators[w].add(point);
                }
            }
        }
    });
    std::vector<WindowStatistics> statistics;
    for (const RangeAccumulator& accumulator : accumulators) {
        statistics.push_back(accumulator.statistics());
    }
    return statistics;
}

// The entries of a channel whose span holds the time.
std::set<std::pair<std::string, std::size_t>> entriesAt(const ReplayChannelIndex& channel,
                                                        const std::string& id, double time) {
    std::set<std::pair<std::string, std::size_t>> found;
    for (std::size_t k = 0; k < channel.entries.size(); ++k) {
        if (channel.entries[k].first.time <= time && channel.entries[k].last.time >= time) {
            found.insert({id, k});
        }
    }
    return found;
}

} // namespace

class ReplayCardWindowTest : public QObject {
    Q_OBJECT

private slots:
    void slidingWindowWalksTheSlicesItsEdgesCut_data();
    void slidingWindowWalksTheSlicesItsEdgesCut();
    void windowAskedAtTheOpenSharesTheLearningPass_data();
    void windowAskedAtTheOpenSharesTheLearningPass();

private:
    QTemporaryDir dir_;
};

void ReplayCardWindowTest::slidingWindowWalksTheSlicesItsEdgesCut_data() {
    QTest::addColumn<bool>("voltageRecorded");
    QTest::addColumn<double>("seconds"); // the window's length
    for (const bool recorded : {true, false}) {
        const QByteArray voltage = recorded ? "recorded voltage" : "derived voltage";
        QTest::newRow((voltage + ", 60-s window").constData()) << recorded << 60.0;
        QTest::newRow((voltage + ", window inside one record").constData()) << recorded << 0.5;
    }
}

void ReplayCardWindowTest::slidingWindowWalksTheSlicesItsEdgesCut() {
    QFETCH(bool, voltageRecorded);
    QFETCH(double, seconds);
    const QString path = dir_.filePath(voltageRecorded ? "recorded.tov" : "derived.tov");
    writeLongRecords(path, voltageRecorded);

    ReplayArchive archive(std::filesystem::path(path.toStdString()), parser(), ReplayLoadNotifier{});
    QCOMPARE(archive.loadProgress().bytesTotal, std::uint64_t(0)); // from the tail index, no scan
    ReplayArchiveProbe::waitForLoader(archive);

    // Every channel's card reads its window at every step of the cursor, as
    // the cards of the replay view do; the records are many slices long.
    std::vector<Window> windows;
    std::set<std::pair<std::string, std::size_t>> edgeEntries;
    for (int step = 0; step < kSteps; ++step) {
        const double to = 63.0 + 0.0173 + step * kStep;
        for (const ChannelDescriptor& channel : cardChannels()) {
            windows.push_back({channel.id, to - seconds, to});
            const ReplayChannelIndex index = *archive.channelIndex(channel.id);
            for (const double edge : {to - seconds, to}) {
                edgeEntries.merge(entriesAt(index, channel.id, edge));
            }
        }
    }
    for (const auto& [id, k] : edgeEntries) {
        QVERIFY2(archive.channelIndex(id)->entries[k].count > 4 * kSliceSamples,
                 "an edge's record is not long");
    }
    const std::vector<WindowStatistics> walked = walkedStatistics(archive, windows);

    const std::uint64_t readBefore = ReplayArchiveProbe::blocksRead(archive);
    for (std::size_t w = 0; w < windows.size(); ++w) {
        const Window& window = windows[w];
        const std::uint64_t walkedBefore = ReplayArchiveProbe::samplesWalked(archive);
        const WindowStatistics s = archive.rangeStatistics(window.id, window.from, window.to);
        const std::uint64_t samples = ReplayArchiveProbe::samplesWalked(archive) - walkedBefore;
        const QByteArray where =
            QByteArray::fromStdString(window.id) + " up to " + QByteArray::number(window.to);
        QVERIFY2(samples <= 2 * kSliceSamples,
                 (where + ": walked " + QByteArray::number(samples)).constData());
        QVERIFY(s.count > 0);
        QCOMPARE(s.count, walked[w].count);
        QCOMPARE(s.minimum, walked[w].minimum);
        QCOMPARE(s.maximum, walked[w].maximum);
        QVERIFY(std::fabs(s.mean - walked[w].mean) <= 1e-9 * std::max(1.0, std::fabs(walked[w].mean)));
        QVERIFY(std::fabs(s.standardDeviation - walked[w].standardDeviation) <=
                1e-9 * std::max(1.0, walked[w].standardDeviation));
        QCOMPARE(s.flags, walked[w].flags);
    }
    // Each block an edge cut is read once while the cursor slides.
    QVERIFY2(ReplayArchiveProbe::blocksRead(archive) - readBefore <= edgeEntries.size(),
             qPrintable(QStringLiteral("%1 blocks read for %2 edge entries")
                            .arg(ReplayArchiveProbe::blocksRead(archive) - readBefore)
                            .arg(edgeEntries.size())));
}

void ReplayCardWindowTest::windowAskedAtTheOpenSharesTheLearningPass_data() {
    QTest::addColumn<bool>("voltageRecorded");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    for (const bool recorded : {true, false}) {
        const QByteArray voltage = recorded ? "recorded voltage" : "derived voltage";
        // At the end of the file, where the pass in file order comes last.
        QTest::newRow((voltage + ", last 60 s").constData()) << recorded << 17.9731 << 77.9731;
        QTest::newRow((voltage + ", whole recording").constData()) << recorded << 0.0 << 100.0;
    }
}

// A card's window asked at once after an open from the tail index, before
// the learning pass has come to its entries: the pass learns them for the
// query, which walks no more than the slices its edges cut, and every block
// the pass holds is read by it once, not again by the query.
void ReplayCardWindowTest::windowAskedAtTheOpenSharesTheLearningPass() {
    QFETCH(bool, voltageRecorded);
    QFETCH(double, from);
    QFETCH(double, to);
    const QString path = dir_.filePath(voltageRecorded ? "recorded-open.tov" : "derived-open.tov");
    writeLongRecords(path, voltageRecorded);
    const std::string id = cardChannels().front().id;

    WindowStatistics s;
    std::uint64_t walked = 0;
    std::uint64_t read = 0;
    std::size_t toLearn = 0;
    std::uint64_t learned = 0;
    std::vector<WindowStatistics> expected;
    {
        ReplayArchive archive(std::filesystem::path(path.toStdString()), parser(), ReplayLoadNotifier{});
        QCOMPARE(archive.loadProgress().bytesTotal, std::uint64_t(0)); // from the tail index, no scan
        s = archive.rangeStatistics(id, from, to);
        walked = ReplayArchiveProbe::samplesWalked(archive);
        read = ReplayArchiveProbe::blocksRead(archive);
        ReplayArchiveProbe::waitForLoader(archive);
        toLearn = ReplayArchiveProbe::blocksToLearn(archive);
        learned = ReplayArchiveProbe::blocksLearned(archive);
        expected = walkedStatistics(archive, {{id, from, to}});
    }
    QVERIFY2(walked <= 2 * kSliceSamples, qPrintable(QStringLiteral("walked %1 samples").arg(walked)));
    QVERIFY2(read <= 2, qPrintable(QStringLiteral("the query read %1 blocks").arg(read)));
    QVERIFY(toLearn > 0);
    QCOMPARE(learned, std::uint64_t(toLearn));

    QVERIFY(s.count > 0);
    QCOMPARE(s.count, expected[0].count);
    QCOMPARE(s.minimum, expected[0].minimum);
    QCOMPARE(s.maximum, expected[0].maximum);
    QVERIFY(std::fabs(s.mean - expected[0].mean) <= 1e-9 * std::max(1.0, std::fabs(expected[0].mean)));
    QVERIFY(std::fabs(s.standardDeviation - expected[0].standardDeviation) <=
            1e-9 * std::max(1.0, expected[0].standardDeviation));
    QCOMPARE(s.flags, expected[0].flags);
}

QTEST_GUILESS_MAIN(ReplayCardWindowTest)
#include "test_replay_card_window.moc"
