// The replay spectrum's background jobs, polled as the 80 ms timer polls
// them, with a loader the test holds back: what the panel shows and when,
// which results are dropped, that one job at most runs, that a failure is
// told once, and that closing never waits for an open. Also the jobs beside
// a controller that opens other recordings while they run, and the jobs on
// the replay page and in the window.
#include "replay_rig.h"
#include "window_rig.h"

#include "core/runtime_text.h"
#include "desktop/controller/recording_metadata_reader.h"
#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/frequency_plot.h"
#include "desktop/window/replay_fft_job.h"
#include "tests/desktop/controller/controller_rig.h"
#include "tests/desktop/controller/replay_recordings.h"
#include "tests/support/async_wait.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>

using namespace testsupport;
using namespace tovrin::desktop;

namespace {

struct Shown {
    bool channel = false;
    tovrin::AmplitudeSpectrumPtr spectrum;
    std::optional<SpectrumPanel::ReplayWindow> window;
};

// Hands out the recording's archive once the test lets it, or once the jobs
// cancel it; counts the opens and how many run at once.
class HeldLoader {
public:
    void release() {
        {
            const std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }
    void failWith(std::string text) { failure_ = std::move(text); }

    ReplayArchiveLoader loaderFor(std::shared_ptr<const ReplayArchive> archive,
                                  std::shared_ptr<const std::atomic<bool>> cancelled) {
        return [this, archive, cancelled]() -> std::shared_ptr<const ReplayArchive> {
            ++opens;
            maxRunning = std::max(maxRunning.load(), ++running);
            {
                std::unique_lock lock(mutex_);
                // The flag is polled: the jobs raise it without telling this loader.
                while (!released_ && !*cancelled) {
                    changed_.wait_for(lock, std::chrono::milliseconds(5));
                }
            }
            --running;
            if (!failure_.empty()) {
                throw std::runtime_error(failure_);
            }
            return archive;
        };
    }

    std::atomic<int> opens = 0;
    std::atomic<int> running = 0;
    std::atomic<int> maxRunning = 0;

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    std::string failure_;
};

// The jobs on a recording of 1.4 s of one bridge channel.
class SpectrumRig {
public:
    SpectrumRig() {
        path_ = dir_.filePath(QStringLiteral("spectrum.tov"));
        writeRecording(path_, {channel}, {rampBlock(0, 9600)});
        archive_ = std::make_shared<const ReplayArchive>(path_.toStdString(), parseRecordingMetadata);
        jobs = std::make_unique<ReplaySpectrumJobs>(
            [this] {
                ++launches;
                return loader.loaderFor(archive_, jobs->cancelFlag());
            },
            [this](const tovrin::ChannelDescriptor* shownChannel, tovrin::AmplitudeSpectrumPtr spectrum, const QColor&,
                   std::optional<SpectrumPanel::ReplayWindow> window) {
                shown.push_back({shownChannel != nullptr, std::move(spectrum), window});
            },
            [this](const QString& text) { notices.append(text); });
    }
    ~SpectrumRig() { loader.release(); }

    void poll(std::int64_t generation, double time, int resolution, bool visible = true) {
        ReplaySpectrumView view;
        view.panelVisible = visible;
        view.channel = &channel;
        view.colour = QColor(QStringLiteral("#3876ce"));
        view.key = {generation, channel.id, time, resolution};
        view.timelineEmpty = false;
        jobs->update(view);
    }
    bool waitForResult() const {
        for (int i = 0; i < tovrin::test::kAsyncLimitMs / 5 && !jobs->jobFinished(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return jobs->jobFinished();
    }
    bool lastShowsSpectrum() const { return !shown.empty() && shown.back().spectrum != nullptr; }

    tovrin::ChannelDescriptor channel = ratiometricBridge();
    HeldLoader loader;
    std::unique_ptr<ReplaySpectrumJobs> jobs;
    std::vector<Shown> shown;
    QStringList notices;
    int launches = 0;

private:
    QTemporaryDir dir_;
    QString path_;
    std::shared_ptr<const ReplayArchive> archive_;
};

// The text a failed open of path gives on the status bar.
QString openFailureText(const QString& path) {
    try {
        ReplayArchive archive(path.toStdString(), parseRecordingMetadata);
    } catch (const std::exception& error) {
        return translateRuntimeText(QString::fromUtf8(error.what()));
    }
    return {};
}

SpectrumPlot* replaySpectrumPlot(const QWidget& root) {
    return root.findChild<SpectrumPlot*>(QStringLiteral("replaySpectrumPlot"));
}

} // namespace

class ReplaySpectrumTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // The panel clears at once; the old job's result is dropped and the job
    // for the new resolution starts on the poll that takes it.
    void aResolutionChangeMidJobClearsAndRestarts() {
        SpectrumRig rig;
        rig.poll(0, 1.0, 0);
        QCOMPARE(rig.launches, 1);
        const std::size_t shownBefore = rig.shown.size();
        rig.poll(0, 1.0, 1);
        QCOMPARE(rig.shown.size(), shownBefore + 1);
        QVERIFY(!rig.lastShowsSpectrum());
        QCOMPARE(rig.launches, 1); // the first still runs
        rig.loader.release();
        QVERIFY(rig.waitForResult());
        rig.poll(0, 1.0, 1);
        QVERIFY(!rig.lastShowsSpectrum());
        QCOMPARE(rig.launches, 2);
        QVERIFY(rig.waitForResult());
        rig.poll(0, 1.0, 1);
        QVERIFY(rig.lastShowsSpectrum());
        QVERIFY(rig.shown.back().window.has_value());
        QCOMPARE(rig.loader.maxRunning.load(), 1);
    }

    // Playback moves the cursor on every poll: the spectrum on show stays
    // until the one for the new position arrives.
    void smallCursorStepsKeepTheOldSpectrum() {
        SpectrumRig rig;
        rig.loader.release();
        rig.poll(0, 1.0, 0);
        QVERIFY(rig.waitForResult());
        rig.poll(0, 1.0, 0);
        QVERIFY(rig.lastShowsSpectrum());
        const std::size_t shownBefore = rig.shown.size();
        for (const double time : {1.01, 1.02, 1.03}) {
            rig.poll(0, time, 0);
            QVERIFY(rig.waitForResult());
        }
        for (std::size_t i = shownBefore; i < rig.shown.size(); ++i) {
            QVERIFY(rig.shown[i].spectrum != nullptr);
        }
        QCOMPARE(rig.launches, 4);
        QCOMPARE(rig.loader.opens.load(), 1); // the archive of the first job is kept
    }

    void aHiddenPanelStartsNothing() {
        SpectrumRig rig;
        rig.loader.release();
        rig.poll(0, 1.0, 0, false);
        QCOMPARE(rig.launches, 0);
        QVERIFY(rig.shown.empty());
        QVERIFY(!rig.jobs->jobRunning());
    }

    // The job of the old recording is taken and dropped: its archive is not
    // kept, so the new recording's job opens its own.
    void anotherRecordingMidJobKeepsNothingOfIt() {
        SpectrumRig rig;
        rig.poll(0, 1.0, 0);
        rig.jobs->recordingReplaced();
        rig.loader.release();
        QVERIFY(rig.waitForResult());
        // The old job may have stopped before its open.
        const int opensOfTheOldJob = rig.loader.opens.load();
        rig.poll(1, 1.0, 0);
        QVERIFY(!rig.lastShowsSpectrum());
        QCOMPARE(rig.launches, 2);
        QVERIFY(rig.waitForResult());
        QCOMPARE(rig.loader.opens.load(), opensOfTheOldJob + 1);
        rig.poll(1, 1.0, 0);
        QVERIFY(rig.lastShowsSpectrum());
        rig.poll(1, 1.5, 0);
        QVERIFY(rig.waitForResult());
        QCOMPARE(rig.loader.opens.load(), opensOfTheOldJob + 1); // now kept for this recording
        QCOMPARE(rig.loader.maxRunning.load(), 1);
    }

    // The failure is told once; the same request is not tried again until
    // the cursor, channel, resolution or recording changes.
    void aFailingJobIsToldOnceAndNotRetried() {
        SpectrumRig rig;
        rig.loader.failWith("Cannot open recording");
        rig.loader.release();
        rig.poll(0, 1.0, 0);
        QVERIFY(rig.waitForResult());
        rig.poll(0, 1.0, 0);
        QCOMPARE(rig.notices, QStringList{translateRuntimeText(QStringLiteral("Cannot open recording"))});
        QVERIFY(!rig.jobs->jobRunning());
        rig.poll(0, 1.0, 0);
        QCOMPARE(rig.launches, 1);
        rig.poll(0, 1.2, 0);
        QCOMPARE(rig.launches, 2);
    }

    // Closing the replay page while a job still opens the recording: the
    // cancel flag ends the wait, so the window closes at once.
    void closingDoesNotWaitForAnOpen() {
        SpectrumRig rig;
        rig.poll(0, 1.0, 0);
        QVERIFY(rig.jobs->jobRunning());
        auto closed = std::async(std::launch::async, [&rig] { rig.jobs.reset(); });
        const bool closedInTime =
            closed.wait_for(std::chrono::milliseconds(tovrin::test::kAsyncLimitMs)) == std::future_status::ready;
        rig.loader.release(); // lets a hung close end, so the failure is reported
        QVERIFY(closedInTime);
    }

    // The job reads only what it was given at launch: the controller may open
    // other recordings meanwhile (the thread sanitizer checks the sharing).
    void jobsRunWhileOtherRecordingsOpen() {
        PrivateHome home;
        ControllerRig controllerRig;
        Controller& controller = *controllerRig.controller;
        QTemporaryDir dir;
        const QString first = dir.filePath(QStringLiteral("first.tov"));
        const QString second = dir.filePath(QStringLiteral("second.tov"));
        writeRecording(first, {ratiometricBridge()}, {rampBlock(0, 4800)});
        writeRecording(second, {ratiometricBridge()}, {rampBlock(0, 9600)});
        const tovrin::ChannelDescriptor channel = ratiometricBridge();
        int shownSpectra = 0;
        ReplaySpectrumJobs jobs([&controller] { return controller.replayArchiveLoader(); },
                                [&](const tovrin::ChannelDescriptor*, tovrin::AmplitudeSpectrumPtr spectrum,
                                    const QColor&, std::optional<SpectrumPanel::ReplayWindow>) {
                                    shownSpectra += spectrum != nullptr ? 1 : 0;
                                },
                                [](const QString& text) { QFAIL(qPrintable(text)); });
        std::int64_t generation = 0;
        QVERIFY(controller.openRecording(first));
        for (int round = 0; round < 12; ++round) {
            ReplaySpectrumView view;
            view.panelVisible = true;
            view.channel = &channel;
            view.key = {generation, channel.id, 0.5 + 0.01 * round, 0};
            view.timelineEmpty = false;
            jobs.update(view);
            // Another recording opens while the job may still run.
            QVERIFY(controller.openRecording(round % 2 == 0 ? second : first));
            jobs.recordingReplaced();
            ++generation;
        }
        for (int round = 0; round < 2; ++round) {
            ReplaySpectrumView view;
            view.panelVisible = true;
            view.channel = &channel;
            view.key = {generation, channel.id, 0.5, 0};
            view.timelineEmpty = false;
            TOVRIN_TRY_VERIFY(!jobs.jobRunning() || jobs.jobFinished());
            jobs.update(view);
        }
        QCOMPARE(shownSpectra, 1);
    }

    // The page asks for the spectrum of its selected channel at its position
    // and shows it with the window it came from; with the panel hidden it
    // starts nothing.
    void thePageShowsTheSpectrumAtItsPosition_data() {
        QTest::addColumn<int>("resolution");
        QTest::newRow("fast response") << 0;
        QTest::newRow("high resolution") << 1;
    }
    void thePageShowsTheSpectrumAtItsPosition() {
        QFETCH(int, resolution);
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("page.tov"));
        writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 9600)});
        QVERIFY(shown.open(*rig.controller, path));
        ReplayWorkspace& page = *shown.page;

        page.updateReplaySpectrum();
        QVERIFY(!page.replaySpectrumJobRunning());

        emit page.replaySpectrumPanel()->resolutionChanged(static_cast<tovrin::SpectrumResolution>(resolution));
        page.toggleReplaySpectrum()->setChecked(true);
        QVERIFY(page.replaySpectrumJobRunning());
        SpectrumPlot* plot = replaySpectrumPlot(page);
        QVERIFY(plot != nullptr);
        TOVRIN_TRY_VERIFY(plot->message().isEmpty());
        const auto* reading = page.replaySpectrumPanel()->findChild<QLabel*>(QStringLiteral("replaySpectrumReading"));
        QVERIFY(reading != nullptr);
        QVERIFY2(reading->text().contains(QStringLiteral("回放窗口")), qPrintable(reading->text()));
        // Taken and shown; the same key asks for nothing more.
        QVERIFY(!page.replaySpectrumJobRunning());

        // Hidden, the panel keeps what it shows and the cursor starts nothing.
        page.toggleReplaySpectrum()->setChecked(false);
        page.seekReplay(0.5, nullptr);
        page.updateReplaySpectrum();
        QVERIFY(!page.replaySpectrumJobRunning());
        QVERIFY(plot->message().isEmpty());
    }

    // A recording whose samples start at 60 s on the acquisition time base:
    // the spectrum's window counts from the recording's start, as the cursor
    // does, and ends at the cursor.
    void theSpectrumWindowCountsFromTheRecordingsStart() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("late.tov"));
        const std::vector<tovrin::ChannelDescriptor> channels = linearChannels(1);
        writeRecording(path, channels, {anchoredBlock(channels[0], 0, std::vector<std::int32_t>(1000, 7), 60.0)});
        QVERIFY(shown.open(*rig.controller, path));
        ReplayWorkspace& page = *shown.page;
        page.seekReplay(65.0, nullptr);
        page.toggleReplaySpectrum()->setChecked(true);
        const auto* reading = page.replaySpectrumPanel()->findChild<QLabel*>(QStringLiteral("replaySpectrumReading"));
        QVERIFY(reading != nullptr);
        TOVRIN_TRY_VERIFY(reading->text().contains(QStringLiteral("回放窗口")));
        static const QRegularExpression window(QStringLiteral("回放窗口 (-?[0-9.]+)[ \u00a0]至 (-?[0-9.]+)[ \u00a0]s"));
        const QRegularExpressionMatch match = window.match(reading->text());
        QVERIFY2(match.hasMatch(), qPrintable(reading->text()));
        QCOMPARE(match.captured(2), QStringLiteral("5.000"));
        QVERIFY2(match.captured(1).toDouble() >= 0.0 && match.captured(1).toDouble() < 5.0, qPrintable(reading->text()));
    }

    // A recording read in one pass is opened again by the job; when its file
    // has gone, the failure reaches the window's status bar once and the
    // same request is not tried again.
    void aFailedJobIsToldOnTheStatusBar() {
        PrivateWindowHome home;
        std::unique_ptr<MainWindow> window = makeWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gone.tov"));
        writeRecording(path, {ratiometricBridge()}, {rampBlock(0, 9600)});
        QVERIFY(window->openRecordingFile(path));
        QVERIFY(QFile::remove(path));
        const QString expected = openFailureText(path);
        QVERIFY(!expected.isEmpty());

        auto* page = window->findChild<ReplayWorkspace*>();
        QVERIFY(page != nullptr);
        QSignalSpy notices(page, &ReplayWorkspace::statusNotice);
        page->toggleReplaySpectrum()->setChecked(true);
        TOVRIN_TRY_COMPARE(window->statusBar()->currentMessage(), expected);
        QCOMPARE(notices.count(), 1);
        page->updateReplaySpectrum();
        page->updateReplaySpectrum();
        QVERIFY(!page->replaySpectrumJobRunning());
        QCOMPARE(notices.count(), 1);
        QVERIFY(!replaySpectrumPlot(*page)->message().isEmpty());
    }
};

QTEST_MAIN(ReplaySpectrumTest)
#include "test_replay_fft.moc"
