// The whole road of a measurement on the simulator, headless and on a test
// clock that only the simulator's pacing moves: preview, record a few
// simulated seconds, stop, open the
// file, and check that replay and CSV export show every recorded sample with
// the recorded scale, and that the session log tells the story in order.
#include "controller_rig.h"

#include "core/channel_scale.h"
#include "core/sample_flags.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <chrono>
#include <cmath>
#include <map>
#include <thread>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

// A limit in real milliseconds, so a condition that never comes true fails the test after 20
// seconds and does not hang it.
constexpr int kConditionTimeoutMs = 20000;

// Refreshes until the condition holds or the time-out passes.
template <typename Condition>
bool refreshUntil(Controller& c, Condition condition) {
    // This timer follows real time and not the test clock. If the simulated clock stopped moving,
    // the loop would still come to an end.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < kConditionTimeoutMs) {
        // Refreshing comes before the check because the conditions read the controller's state,
        // which would otherwise not advance between two turns.
        c.refreshAcquisition();
        if (condition()) {
            return true;
        }
        std::this_thread::yield();
    }
    return false;
}

// Lets the run go on for `seconds` of simulated time; the simulator's pacing
// moves the clock.
bool runFor(Controller& c, double seconds) {
    // The target counts from the time in the latest snapshot: at 0.3 s a run of 2.0 s ends at the
    // first refresh showing 2.3 s or more.
    const double target = c.snapshot().elapsedSeconds + seconds;
    return refreshUntil(c, [&] { return c.snapshot().elapsedSeconds >= target; });
}

struct CsvRow {
    std::uint64_t index = 0;
    double raw = 0.0;
    double value = 0.0;
};

std::map<QString, std::vector<CsvRow>> readCsv(const QString& path) {
    std::map<QString, std::vector<CsvRow>> rows;
    QFile file(path);
    // An unreadable file gives an empty map. The caller notices because it looks up every replayed
    // channel and fails on the first one missing.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return rows;
    }
    file.readLine(); // header
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.isEmpty()) {
            continue;
        }
        // Splitting at every comma works as long as no channel id contains one, since quotes are
        // removed only afterwards.
        QString id = line.section(QLatin1Char(','), 0, 0);
        id.remove(QLatin1Char('"'));
        // Sections count from 0: the sample index is in column 1, the raw reading in column 4 and
        // the scaled value in column 5. A change in the export's column order has to be followed
        // here.
        rows[id].push_back({line.section(QLatin1Char(','), 1, 1).toULongLong(),
                            line.section(QLatin1Char(','), 4, 4).toDouble(),
                            line.section(QLatin1Char(','), 5, 5).toDouble()});
    }
    return rows;
}

// The tolerance is absolute for small numbers and relative above 1. Near zero it allows 1e-9, and
// at 5000 it allows 5e-6, which leaves room for the decimal text of the CSV.
bool close(double a, double b) {
    return std::abs(a - b) <= 1e-9 * std::max({1.0, std::abs(a), std::abs(b)});
}

} // namespace

class PreviewRecordReplayTest : public QObject {
    Q_OBJECT

private slots:
    void previewRecordReplayAndExport() {
        PrivateHome home;
        QTemporaryDir folder;
        RigOptions options;
        options.simulator = true;
        // The clock moves forward when the simulator sleeps to pace itself, so two simulated
        // seconds need not take two real ones.
        options.clockAdvancesOnSleep = true;
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        QSignalSpy messages(&c, &Controller::message);

        QVERIFY(c.startPreview());
        // Recording starts only once the first channel has samples, so the run is known to deliver
        // data and the log gets its first-samples event before the recording starts.
        QVERIFY(refreshUntil(c, [&] {
            return !c.snapshot().channels.empty() && c.snapshot().channels.front().samples > 0;
        }));

        const QString path = folder.filePath(QStringLiteral("scenario.tov"));
        QVERIFY(c.startRecording(path));
        QVERIFY(runFor(c, 2.0));
        c.stopRecording();
        const QString saved = QStringLiteral("记录已保存：") + QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
        // stopRecording only asks for the end, and the file is finished later. The saved message
        // marks that moment, so the test waits for it before it stops the acquisition and opens
        // the file.
        QVERIFY(refreshUntil(c, [&] {
            return !messages.isEmpty() && messages.back().front().toString() == saved;
        }));
        c.stopAcquisition();
        QVERIFY(!c.snapshot().running);

        QVERIFY(c.openRecording(path));
        // Opening starts a load that goes on in the background. finishReplayLoad is called once
        // the progress no longer reports loading, and only then is the replay expected to be
        // complete.
        QVERIFY(refreshUntil(c, [&] { return !c.replayLoadProgress().loading; }));
        c.finishReplayLoad();
        QVERIFY(c.replayComplete());
        QVERIFY(!c.replayChannels().empty());

        // Every channel's blocks follow each other without a gap.
        std::map<std::string, std::uint64_t> next;
        std::map<std::string, std::uint64_t> samples;
        // QCOMPARE returns from the function it stands in, here the lambda. A failed check marks
        // the test as failed, but the remaining blocks are still visited.
        const auto checkBlock = [&](const SampleBlockPtr& block) {
            const auto expected = next.find(block->channelId);
            // A channel's first block has nothing to compare with and may start at any index.
            // After that, a block at 100 with 50 samples requires the next to start at 150.
            if (expected != next.end()) {
                QCOMPARE(block->firstIndex, expected->second);
            }
            QCOMPARE(block->flags & SampleFlags::gap, 0u);
            next[block->channelId] = block->firstIndex + block->sampleCount();
            samples[block->channelId] += block->sampleCount();
        };
        // The replay offers its data either through an archive or as a list of blocks. Both go
        // through the same check, so the totals below mean the same in each case.
        if (c.replayArchive()) {
            c.replayArchive()->visit(checkBlock);
        } else {
            for (const SampleBlockPtr& block : c.replayBlocks()) {
                checkBlock(block);
            }
        }

        std::vector<std::string> ids;
        for (const ChannelDescriptor& channel : c.replayChannels()) {
            ids.push_back(channel.id);
        }
        const QString csv = folder.filePath(QStringLiteral("scenario.csv"));
        QVERIFY(c.exportCsv(csv, ids));
        const auto rows = readCsv(csv);
        for (const ChannelDescriptor& channel : c.replayChannels()) {
            const QString id = QString::fromStdString(channel.id);
            std::vector<double> raw;
            const std::vector<SeriesPoint> points = c.replayPoints(channel.id, &raw);
            // Two seconds at the channel's rate, give or take the refresh steps.
            QVERIFY2(samples[channel.id] >= 1.5 * sampleRateHz(channel.rate), qPrintable(id));
            // The replay has to return every recorded sample, not a thinned-out curve. The CSV is
            // then held to the same number, so one index can walk through both.
            QCOMPARE(points.size(), samples[channel.id]);
            const auto found = rows.find(id);
            QVERIFY2(found != rows.end(), qPrintable(id));
            const std::vector<CsvRow>& channelRows = found->second;
            QCOMPARE(channelRows.size(), points.size());
            for (std::size_t i = 0; i < points.size(); ++i) {
                QVERIFY2(close(channelRows[i].raw, raw[i]), qPrintable(id));
                QVERIFY2(close(channelRows[i].value, points[i].value), qPrintable(id));
                // For channels that are not voltage inputs, the recorded scale applied to the
                // exported raw reading must give the exported value. Voltage inputs are compared
                // only with the replayed points.
                if (!channel.scale.voltageInput) {
                    QVERIFY2(close(channelRows[i].value, applyScale(channel.scale, channelRows[i].raw)), qPrintable(id));
                }
                if (i > 0) {
                    QCOMPARE(channelRows[i].index, channelRows[i - 1].index + 1);
                }
            }
        }

        // The session log tells it in order.
        const QStringList story{"session_start",          "acquisition_start_requested", "acquisition_first_samples",
                                "recording_started",      "recording_stop_requested",    "recording_completed",
                                "acquisition_stop_requested", "acquisition_stopped"};
        QStringList told;
        for (const QString& event : rig.events()) {
            // Other events are left out, but repeats are kept. A second recording_started would
            // lengthen the list and fail the comparison, as would a wrong order.
            if (story.contains(event)) {
                told.append(event);
            }
        }
        QCOMPARE(told, story);
    }
};

QTEST_GUILESS_MAIN(PreviewRecordReplayTest)
#include "test_preview_record_replay.moc"
