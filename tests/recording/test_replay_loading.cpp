// Opening a recording in the background: the loader's batched publications,
// progress, cancellation and destruction during a load, failures before and
// after the first batch, re-reading the file with visit, and queries from
// other threads while the loader appends.
#include "recording/recording_format.h"
#include "recording/replay_archive.h"
#include "recording_file_build.h"
#include "recording_file_walk.h"
#include "replay_archive_probe.h"
#include "replay_test_metadata.h"
#include "replay_test_recordings.h"
#include "tests/support/exception_text.h"
#include "tests/support/manual_clock.h"

#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace tovrin;
using namespace tovrin::desktop;
using namespace replaytest;
using namespace std::chrono_literals;

namespace {

// Only a guard against a hang; no test waits for time to pass.
constexpr auto kHangGuard = 120s;

// Enough blocks for several pages, so that a load cancelled at its first
// later batch still has frames left to read.
constexpr std::size_t kLargeBlocks = 800;
constexpr std::size_t kLargeBlockSamples = 1024;

// A clock that moves on by a fixed step each time it is read, so that each
// block the loader takes appears one step after the previous reading.
class SteppingClock final : public SteadyClock {
public:
    explicit SteppingClock(std::chrono::nanoseconds step) : step_(step) {}
    TimePoint now() override {
        const std::lock_guard lock(mutex_);
        now_ += step_;
        return now_;
    }
    void sleepFor(std::chrono::nanoseconds duration) override {
        const std::lock_guard lock(mutex_);
        now_ += duration;
    }

private:
    std::mutex mutex_;
    TimePoint now_{};
    std::chrono::nanoseconds step_;
};

// Counts the notifier's calls. With holdFirst, the first call (the first
// later batch) says so and waits until the archive under watch has been
// asked to cancel, so that the cancel reaches the loader at a known point in
// the middle of the file.
class Notifications {
public:
    explicit Notifications(bool holdFirst = false) : holdFirst_(holdFirst) {}

    ReplayLoadNotifier notifier() {
        return [this] {
            if (holdFirst_ && calls() == 0) {
                {
                    const std::lock_guard lock(mutex_);
                    held_ = true;
                }
                changed_.notify_all();
                for (ReplayArchive* archive = watched_.load();
                     archive == nullptr || !ReplayArchiveProbe::cancelRequested(*archive);
                     archive = watched_.load()) {
                    std::this_thread::yield();
                }
            }
            {
                const std::lock_guard lock(mutex_);
                ++calls_;
                onOtherThread_ = onOtherThread_ && std::this_thread::get_id() != testThread_;
            }
            changed_.notify_all();
        };
    }
    void watch(ReplayArchive* archive) { watched_.store(archive); }
    int calls() const {
        const std::lock_guard lock(mutex_);
        return calls_;
    }
    bool allOnOtherThread() const {
        const std::lock_guard lock(mutex_);
        return onOtherThread_;
    }
    bool waitUntilHeld() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kHangGuard, [&] { return held_; });
    }
    bool waitForCalls(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, kHangGuard, [&] { return calls_ >= n; });
    }

private:
    const bool holdFirst_;
    const std::thread::id testThread_ = std::this_thread::get_id();
    std::atomic<ReplayArchive*> watched_{nullptr};
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int calls_ = 0;
    bool held_ = false;
    bool onOtherThread_ = true;
};

std::filesystem::path fsPath(const QString& path) {
    return std::filesystem::path(path.toStdString());
}

const ChannelDescriptor& channelA() {
    static const ChannelDescriptor channel = bridgeChannel("dev/a", linearScale(2.0, 1.0));
    return channel;
}

// Blocks of `id`, each one sample after the previous one ends, so that the
// writer keeps every block as a record of its own and the scan delivers
// them one by one.
std::vector<SampleBlockPtr> separateBlocks(std::size_t count, std::size_t samples,
                                           const std::string& id = "dev/a", std::uint64_t first = 0) {
    std::vector<SampleBlockPtr> blocks;
    for (std::size_t k = 0; k < count; ++k) {
        std::vector<std::int32_t> codes(samples);
        for (std::size_t i = 0; i < samples; ++i) {
            codes[i] = std::int32_t((k * 7 + i * 13) % 2000) - 1000;
        }
        blocks.push_back(rawBlock(id, first, std::move(codes)));
        first += samples + 1;
    }
    return blocks;
}

// A recording without tail index, so that opening it scans on the loader thread.
QString scannedRecording(const QTemporaryDir& dir, const QString& name,
                         const std::vector<ChannelDescriptor>& channels,
                         const std::vector<SampleBlockPtr>& blocks) {
    const QString full = dir.filePath(name + "-full.tov");
    writeRecording(full, channels, blocks);
    return copyWithoutTailIndex(full, dir.filePath(name + ".tov"));
}

QString largeRecording(const QTemporaryDir& dir, const QString& name) {
    return scannedRecording(dir, name, {channelA()}, separateBlocks(kLargeBlocks, kLargeBlockSamples));
}

// An unfinished recording of channel A, as its writer leaves it while still
// writing: no tail index and no footer, one page frame per group of blocks.
void writeUnfinished(const QTemporaryDir& dir, const QString& path,
                     const std::vector<std::vector<SampleBlockPtr>>& pages) {
    std::vector<build::Frame> frames;
    const QString part = dir.filePath("unfinished-part.tov");
    for (const std::vector<SampleBlockPtr>& page : pages) {
        QFile::remove(part);
        writeRecording(part, {channelA()}, page);
        const std::vector<build::Frame> written = build::splitFrames(walk::readFile(part));
        if (frames.empty()) {
            frames.push_back(written.front()); // the metadata
        }
        // The pages, without the tail index and the footer.
        frames.insert(frames.end(), written.begin() + 1, written.end() - 2);
    }
    build::writeFile(path, build::fileBytes('7', frames));
}

std::size_t entryCount(const ReplayArchive& archive, const std::string& id = "dev/a") {
    return archive.channelIndex(id)->entries.size();
}

bool sameEntry(const ReplayBlockEntry& a, const ReplayBlockEntry& b) {
    return a.blockLocation.frameOffset == b.blockLocation.frameOffset &&
           a.blockLocation.recordOffset == b.blockLocation.recordOffset && a.count == b.count &&
           a.first.time == b.first.time && a.last.time == b.last.time && a.minimum.value == b.minimum.value &&
           a.maximum.value == b.maximum.value && a.hasGap == b.hasGap;
}

bool samePoints(const std::vector<SeriesPoint>& a, const std::vector<SeriesPoint>& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].time != b[i].time || a[i].value != b[i].value || a[i].gap != b[i].gap ||
            a[i].overRange != b[i].overRange) {
            return false;
        }
    }
    return true;
}

// The archive with a background load cancelled at its first later batch.
std::unique_ptr<ReplayArchive> cancelledMidLoad(const QString& path, Notifications& notes) {
    auto archive = std::make_unique<ReplayArchive>(fsPath(path), parser(), notes.notifier(),
                                                   testsupport::makeManualClock());
    notes.watch(archive.get());
    if (!notes.waitUntilHeld()) {
        throw std::runtime_error("the load never published a later batch");
    }
    archive->cancelLoading();
    return archive;
}

} // namespace

class ReplayLoadingTest : public QObject {
    Q_OBJECT

private slots:
    void publishesInBatches_data();
    void publishesInBatches();
    void openFromTailIndexStartsNoLoader();
    void cancelKeepsWhatWasIndexed();
    void destroyingDuringLoadReturns();
    void failures_data();
    void failures();
    void metadataWithoutBlocks();
    void visitDeliversEveryBlock_data();
    void visitDeliversEveryBlock();
    void visitRefusesChangedRecording_data();
    void visitRefusesChangedRecording();
    void queriesWhileLoading_data();
    void queriesWhileLoading();

private:
    QTemporaryDir dir_;
};

// Without a moving clock only block counts end a batch: the first after 32
// blocks, later ones after 256. A stepping clock makes each block one step
// later than the previous reading, so the time limits end batches instead.
void ReplayLoadingTest::publishesInBatches_data() {
    QTest::addColumn<int>("blocks");
    QTest::addColumn<qint64>("stepNs"); // 0: the clock never moves
    QTest::addColumn<int>("notifications");

    QTest::newRow("ends before the first batch") << 31 << qint64(0) << 0;
    QTest::newRow("first batch at 32 blocks") << 32 << qint64(0) << 1;
    QTest::newRow("later batches of 256") << 32 + 512 + 10 << qint64(0) << 3;
    QTest::newRow("batches exactly filled") << 32 + 512 << qint64(0) << 3;
    QTest::newRow("60 ms ends the first batch") << 1 << qint64(60'000'000) << 1;
    QTest::newRow("just under 60 ms") << 1 << qint64(59'999'999) << 0;
    QTest::newRow("140 ms ends a later batch") << 3 << qint64(70'000'000) << 2;
    QTest::newRow("just under 140 ms") << 3 << qint64(69'999'999) << 1;
}

void ReplayLoadingTest::publishesInBatches() {
    QFETCH(int, blocks);
    QFETCH(qint64, stepNs);
    QFETCH(int, notifications);
    const QString path =
        scannedRecording(dir_, "batches", {channelA()}, separateBlocks(std::size_t(blocks), 3));
    const SteadyClockPtr clock = stepNs == 0
                                     ? SteadyClockPtr(testsupport::makeManualClock())
                                     : std::make_shared<SteppingClock>(std::chrono::nanoseconds(stepNs));
    Notifications notes;
    ReplayArchive archive(fsPath(path), parser(), notes.notifier(), clock);
    if (notifications == 0) {
        // Loaded before the constructor returned.
        QVERIFY(!archive.loadProgress().loading);
        QCOMPARE(entryCount(archive), std::size_t(blocks));
    }
    QVERIFY(notes.waitForCalls(notifications));
    archive.cancelLoading(); // the load has ended: only joins
    QCOMPARE(notes.calls(), notifications);
    QVERIFY(notes.allOnOtherThread());
    QCOMPARE(entryCount(archive), std::size_t(blocks));
    QVERIFY(archive.scanResult().complete);
    QCOMPARE(archive.scanResult().stopReason, std::string());
    const ReplayLoadProgress progress = archive.loadProgress();
    const auto size = std::uint64_t(QFileInfo(path).size());
    QVERIFY(!progress.loading);
    QVERIFY(!progress.endedEarly);
    QCOMPARE(progress.bytesDone, size);
    QCOMPARE(progress.bytesTotal, size);
}

void ReplayLoadingTest::openFromTailIndexStartsNoLoader() {
    const QString path = dir_.filePath("tail.tov");
    writeRecording(path, {channelA()}, separateBlocks(100, 3));
    Notifications notes;
    ReplayArchive archive(fsPath(path), parser(), notes.notifier(), testsupport::makeManualClock());
    const ReplayLoadProgress progress = archive.loadProgress();
    QVERIFY(!progress.loading && !progress.endedEarly);
    QCOMPARE(progress.bytesDone, std::uint64_t(0));
    QCOMPARE(progress.bytesTotal, std::uint64_t(0));
    QCOMPARE(entryCount(archive), std::size_t(100));
    QVERIFY(archive.scanResult().complete);
    archive.cancelLoading();
    QCOMPARE(notes.calls(), 0);
}

void ReplayLoadingTest::cancelKeepsWhatWasIndexed() {
    const QString path = largeRecording(dir_, "cancel");
    Notifications notes(true);
    const auto archive = cancelledMidLoad(path, notes);
    // The held batch, then the end of the load, before cancelLoading returned.
    QCOMPARE(notes.calls(), 2);
    const ReplayLoadProgress progress = archive->loadProgress();
    QVERIFY(!progress.loading);
    QVERIFY(progress.endedEarly);
    QVERIFY(progress.bytesDone < progress.bytesTotal);
    QCOMPARE(archive->scanResult().stopReason, std::string("Cancelled"));
    QVERIFY(!archive->scanResult().complete);

    // Every block of the frames read so far, as a full open indexes them.
    const ReplayArchive full(fsPath(path), parser());
    const auto kept = archive->channelIndex("dev/a")->entries;
    const auto all = full.channelIndex("dev/a")->entries;
    QVERIFY2(kept.size() > 32 + 256 && kept.size() < all.size(), qPrintable(QString::number(kept.size())));
    for (std::size_t k = 0; k < kept.size(); ++k) {
        QVERIFY(sameEntry(kept[k], all[k]));
    }
    archive->cancelLoading(); // again: nothing left to join
    QCOMPARE(notes.calls(), 2);
}

void ReplayLoadingTest::destroyingDuringLoadReturns() {
    const QString path = largeRecording(dir_, "destroy");
    Notifications notes(true);
    auto archive = std::make_unique<ReplayArchive>(fsPath(path), parser(), notes.notifier(),
                                                   testsupport::makeManualClock());
    notes.watch(archive.get());
    QVERIFY(notes.waitUntilHeld());
    archive.reset();
    QCOMPARE(notes.calls(), 2);
}

// "unknown first": the first block belongs to no channel of the metadata;
// "parser refuses": the metadata cannot be read; "unknown later" and
// "index goes back later": the same kind of fault after the first batch.
void ReplayLoadingTest::failures_data() {
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("constructorError");
    QTest::addColumn<QString>("stopReason");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("notifications");

    QTest::newRow("unknown channel first") << "unknown first"
                                           << "Recorded blocks do not match metadata"
                                           << "" << 0 << 0;
    QTest::newRow("parser refuses") << "parser refuses"
                                    << "Unsupported recording metadata version"
                                    << "" << 0 << 0;
    QTest::newRow("unknown channel after the first batch")
        << "unknown later"
        << ""
        << "Recorded blocks do not match metadata" << 100 << 1;
    QTest::newRow("sample index goes back after the first batch")
        << "index goes back later"
        << ""
        << "Recorded sample index is invalid" << 40 << 1;
}

void ReplayLoadingTest::failures() {
    QFETCH(QString, layout);
    QFETCH(QString, constructorError);
    QFETCH(QString, stopReason);
    QFETCH(int, entries);
    QFETCH(int, notifications);

    std::vector<SampleBlockPtr> blocks;
    const auto append = [&blocks](const std::vector<SampleBlockPtr>& more) {
        blocks.insert(blocks.end(), more.begin(), more.end());
    };
    if (layout == "unknown first") {
        append(separateBlocks(1, 3, "dev/b"));
        append(separateBlocks(40, 3));
    } else if (layout == "parser refuses") {
        append(separateBlocks(40, 3));
    } else if (layout == "unknown later") {
        append(separateBlocks(100, 3));
        append(separateBlocks(1, 3, "dev/b"));
        append(separateBlocks(50, 3, "dev/a", 1'000'000));
    } else {
        append(separateBlocks(40, 3));
        append(separateBlocks(1, 3, "dev/a", 5)); // inside the second block
    }
    const QString path = scannedRecording(dir_, "failure", {channelA()}, blocks);
    const RecordingMetadataParser refusing = [](const std::string&) -> std::vector<ChannelDescriptor> {
        throw std::runtime_error("Unsupported recording metadata version");
    };

    Notifications notes;
    std::unique_ptr<ReplayArchive> archive;
    const QString outcome = testsupport::messageOf<std::runtime_error>([&] {
        archive =
            std::make_unique<ReplayArchive>(fsPath(path), layout == "parser refuses" ? refusing : parser(),
                                            notes.notifier(), testsupport::makeManualClock());
    });
    if (!constructorError.isEmpty()) {
        QCOMPARE(outcome, constructorError);
        QCOMPARE(notes.calls(), 0);
        return;
    }
    QCOMPARE(outcome, QStringLiteral("<no exception>"));
    QVERIFY(notes.waitForCalls(notifications));
    archive->cancelLoading();
    QCOMPARE(notes.calls(), notifications);
    QCOMPARE(entryCount(*archive), std::size_t(entries));
    // The load ended early for a reason the user can be told.
    const RecordingScanResult result = archive->scanResult();
    QVERIFY(!result.complete);
    QCOMPARE(QString::fromStdString(result.stopReason), stopReason);
    QCOMPARE(result.metadata, metadataFor({channelA()}));
    QVERIFY(!archive->loadProgress().loading);
    QVERIFY(!archive->loadProgress().endedEarly);
}

void ReplayLoadingTest::metadataWithoutBlocks() {
    const QString path = scannedRecording(dir_, "no-blocks", {channelA()}, {});
    Notifications notes;
    ReplayArchive archive(fsPath(path), parser(), notes.notifier(), testsupport::makeManualClock());
    QVERIFY(!archive.loadProgress().loading);
    QCOMPARE(archive.descriptors().size(), std::size_t(1));
    QCOMPARE(entryCount(archive), std::size_t(0));
    QVERIFY(archive.scanResult().complete);
    archive.cancelLoading();
    QCOMPARE(notes.calls(), 0);
}

// The blocks visit hands over, each written as its channel with "+" when a
// voltage companion is attached.
void ReplayLoadingTest::visitDeliversEveryBlock_data() {
    QTest::addColumn<QString>("voltage");
    QTest::addColumn<bool>("voltageInput");
    QTest::addColumn<QStringList>("expected");
    const QStringList pair{"dev/v+", "dev/v/voltage"};
    QTest::newRow("recorded companion") << "recorded" << true << pair + pair;
    QTest::newRow("derived companion") << "derived" << true << pair + pair;
    QTest::newRow("derived voltage, raw scale")
        << "derived" << false << QStringList{"dev/v", "dev/v/voltage", "dev/v", "dev/v/voltage"};
}

void ReplayLoadingTest::visitDeliversEveryBlock() {
    QFETCH(QString, voltage);
    QFETCH(bool, voltageInput);
    QFETCH(QStringList, expected);
    const ChannelDescriptor bridge =
        bridgeChannel("dev/v", voltageInput ? pointScale({{-100000, -5}, {0, 0}, {100000, 5}}, true)
                                            : linearScale(1e-3, 0.0));
    const ChannelDescriptor volts = voltageChannelOf(bridge);
    std::vector<SampleBlockPtr> blocks;
    for (std::uint64_t first : {0, 10}) {
        const SampleBlockPtr raw = rawBlock("dev/v", first, {1000, -2000, 3000, 400});
        if (voltage == "recorded") {
            const SampleBlockPtr companion = deviceVoltage(raw, bridge, volts);
            blocks.push_back(withCompanion(raw, companion));
            blocks.push_back(companion);
        } else {
            blocks.push_back(raw);
        }
    }
    const QString path = dir_.filePath("visit.tov");
    writeRecording(path, {bridge, volts}, blocks);
    ReplayArchive archive(fsPath(path), parser());
    QStringList seen;
    archive.visit([&seen](const SampleBlockPtr& block) {
        seen << QString::fromStdString(block->channelId) + (block->companion ? "+" : "");
    });
    QCOMPARE(seen, expected);
}

// How the archive was opened, what replaces the file before visit, whether
// visit refuses it and how many blocks the callback sees: every block of a
// complete recording or a cancelled load, and of an unfinished one (still
// being written) what the open read, however the file has grown since.
void ReplayLoadingTest::visitRefusesChangedRecording_data() {
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QString>("replacement");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<int>("seen");
    QTest::newRow("unchanged") << "complete" << "none" << false << 30;
    QTest::newRow("other metadata") << "complete" << "other metadata" << true << 30;
    QTest::newRow("unfinished, grown") << "unfinished" << "grown" << false << 30;
    QTest::newRow("unfinished, finished") << "unfinished" << "finished" << false << 30;
    QTest::newRow("unfinished, unchanged") << "unfinished grown" << "none" << false << 40;
    QTest::newRow("unfinished, cut") << "unfinished grown" << "unfinished" << true << 30;
    QTest::newRow("cancelled load, file unchanged") << "cancelled" << "none" << false << int(kLargeBlocks);
    QTest::newRow("cancelled load, other metadata") << "cancelled" << "other metadata" << true << 30;
}

void ReplayLoadingTest::visitRefusesChangedRecording() {
    QFETCH(QString, opened);
    QFETCH(QString, replacement);
    QFETCH(bool, refused);
    QFETCH(int, seen);
    const QString path = dir_.filePath("changed.tov");
    QFile::remove(path);
    // The file as the writer leaves it: finished, or while still writing
    // (30 blocks in a first page, grown by 10 in a second).
    const auto write = [this](const QString& target, const QString& form) {
        const std::vector<SampleBlockPtr> first = separateBlocks(30, 3);
        if (form == "finished") {
            writeRecording(target, {channelA()}, first);
        } else if (form == "unfinished") {
            writeUnfinished(dir_, target, {first});
        } else if (form == "grown") {
            writeUnfinished(dir_, target, {first, separateBlocks(10, 3, "dev/a", 30 * 4)});
        } else {
            const ChannelDescriptor other = bridgeChannel("dev/b", linearScale(1, 0));
            writeRecording(target, {other}, separateBlocks(30, 3, other.id));
        }
    };
    Notifications notes(opened == "cancelled");
    std::unique_ptr<ReplayArchive> archive;
    if (opened == "cancelled") {
        QFile::copy(largeRecording(dir_, "changed-large"), path);
        archive = cancelledMidLoad(path, notes);
    } else {
        write(path, opened == "complete" ? "finished" : opened == "unfinished" ? "unfinished" : "grown");
        archive = std::make_unique<ReplayArchive>(fsPath(path), parser(), notes.notifier(),
                                                  testsupport::makeManualClock());
        // The archive holds what the open read once the load has ended.
        while (archive->loadProgress().loading) {
            std::this_thread::yield();
        }
        archive->cancelLoading(); // only joins
        QVERIFY(!archive->loadProgress().endedEarly);
    }
    if (replacement != "none") {
        const QString next = dir_.filePath("changed-next.tov");
        QFile::remove(next);
        write(next, replacement);
        std::filesystem::rename(fsPath(next), fsPath(path));
    }
    int visited = 0;
    const QString outcome = testsupport::messageOf<std::runtime_error>(
        [&] { archive->visit([&visited](const SampleBlockPtr&) { ++visited; }); });
    QCOMPARE(outcome,
             refused ? QStringLiteral("Recording changed after opening") : QStringLiteral("<no exception>"));
    QCOMPARE(visited, seen);
}

// The interface thread asks for envelopes, cursor values and statistics
// while a spectrum job asks for spectra and the loader appends; then the
// load finishes, is cancelled, or the spectrum job drops the last reference.
void ReplayLoadingTest::queriesWhileLoading_data() {
    QTest::addColumn<QString>("ending");
    QTest::newRow("load finishes") << "finishes";
    QTest::newRow("cancelled while queried") << "cancelled";
    QTest::newRow("last reference dropped by the spectrum job") << "dropped";
}

void ReplayLoadingTest::queriesWhileLoading() {
    QFETCH(QString, ending);
    const QString path = largeRecording(dir_, "threads-" + ending);
    Notifications notes;
    auto archive = std::make_shared<ReplayArchive>(fsPath(path), parser(), notes.notifier(),
                                                   testsupport::makeManualClock());
    const double end = double(kLargeBlocks * (kLargeBlockSamples + 1)) / 100.0;

    std::atomic<bool> stopJob{false};
    std::atomic<int> spectra{0};
    std::atomic<bool> wrongSpectrum{false};
    std::thread job([shared = archive, &stopJob, &spectra, &wrongSpectrum, end]() mutable {
        do {
            const ReplaySpectrum s =
                shared->spectrum("dev/a", SpectrumResolution::High, end * 0.1 * (spectra % 10));
            if (s.valid && (!s.spectrum || s.spectrum->windowSize != 128)) {
                wrongSpectrum.store(true);
            }
            ++spectra;
        } while (!stopJob.load());
        shared.reset(); // possibly the last owner: the archive is destroyed on this thread
    });

    const auto queryRound = [&](ReplayArchive& a) {
        const auto wide = a.envelopePoints("dev/a", 0, end);
        const auto narrow = a.envelopePoints("dev/a", end / 2, end / 2 + 5);
        a.cursorValues("dev/a", end / 3);
        const WindowStatistics statistics = a.rangeStatistics("dev/a", 0, end);
        QVERIFY(wide.size() <= 1600 && narrow.size() <= 1600);
        QVERIFY(std::is_sorted(wide.begin(), wide.end(),
                               [](const SeriesPoint& x, const SeriesPoint& y) { return x.time < y.time; }));
        QVERIFY(statistics.count <= kLargeBlocks * kLargeBlockSamples);
    };
    int rounds = 0;
    while (rounds < 3 || (archive->loadProgress().loading && notes.calls() == 0)) {
        queryRound(*archive);
        ++rounds;
    }
    if (ending == "finishes") {
        while (archive->loadProgress().loading) {
            queryRound(*archive);
        }
    } else if (ending == "cancelled") {
        archive->cancelLoading();
        queryRound(*archive);
    } else {
        archive.reset();
    }
    stopJob.store(true);
    job.join();
    QVERIFY(spectra.load() > 0);
    QVERIFY(!wrongSpectrum.load());
    if (ending != "finishes") {
        return;
    }
    // Once loaded, the answers are those of an archive opened at once.
    const ReplayArchive reference(fsPath(path), parser());
    QVERIFY(samePoints(archive->envelopePoints("dev/a", 0, end), reference.envelopePoints("dev/a", 0, end)));
    QVERIFY(samePoints(archive->envelopePoints("dev/a", end / 2, end / 2 + 5),
                       reference.envelopePoints("dev/a", end / 2, end / 2 + 5)));
    QCOMPARE(archive->rangeStatistics("dev/a", 0, end).mean, reference.rangeStatistics("dev/a", 0, end).mean);
    QCOMPARE(archive->cursorValues("dev/a", end / 3)->value, reference.cursorValues("dev/a", end / 3)->value);
}

QTEST_GUILESS_MAIN(ReplayLoadingTest)
#include "test_replay_loading.moc"
