// The refresh tick on a scripted source and a hand-driven clock: which run
// and recording events it logs, which message it shows, the last-stop
// record, and the display parameters it polls with.
#include "controller_rig.h"
#include "tests/support/refusing_disk.h"

#include <QJsonArray>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <span>

using namespace testsupport;
using tovrin::desktop::Controller;
using tovrin::desktop::ControllerProbe;

namespace {

QStringList texts(const QSignalSpy& spy) {
    QStringList found;
    for (const QList<QVariant>& arguments : spy) {
        found.append(arguments.front().toString());
    }
    return found;
}

// A missing file and one that holds no JSON object both give an empty object. The raw text is
// handed out only on request, for checks of the layout that parsing would lose, and stays
// untouched if the file cannot be opened.
QJsonObject readLastStopRecord(QByteArray* text = nullptr) {
    QFile file(PrivateHome::dataFolder() + "/last-acquisition-stop.json");
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (text) {
        *text = bytes;
    }
    return QJsonDocument::fromJson(bytes).object();
}

// With a duplicate, the last id is overwritten by the first, so the list keeps its length but has
// one distinct id less: 17 entries hold 16 channels. A duplicate needs a count of at least 1,
// since front and back of an empty vector are undefined.
std::vector<std::string> channelIds(int count, bool withDuplicate) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) {
        ids.push_back("dev/" + std::to_string(i));
    }
    if (withDuplicate) {
        ids.back() = ids.front();
    }
    return ids;
}

} // namespace

// Nothing here waits for real time to pass: a test advances the clock, feeds samples and then
// calls the refresh itself. What a test expects therefore belongs to a particular refresh call.
class ControllerRefreshTest : public QObject {
    Q_OBJECT

private slots:
    void aRunWithoutSamplesHasNoFirstSamplesLine() {
        PrivateHome home;
        ControllerRig rig;
        QVERIFY(rig.startPreview());
        for (int i = 0; i < 3; ++i) {
            // Three steps of 20 s make 60 s, well past the 30 s progress interval. The missing
            // progress line is thus due to the missing samples and not to a run that is too short.
            rig.clock->advance(std::chrono::seconds(20));
            rig.controller->refreshAcquisition();
        }
        QVERIFY(rig.linesOf("acquisition_first_samples").isEmpty());
        QVERIFY(rig.linesOf("acquisition_progress").isEmpty());
        rig.stopPreview();
    }

    void aLongRunLogsFirstSamplesOnceThenProgressEvery30Seconds() {
        PrivateHome home;
        ControllerRig rig;
        QVERIFY(rig.startPreview());
        rig.feedSamples();
        // This refresh finds the first samples and logs them. The 65 that follow see the same
        // samples and must not log them again.
        rig.controller->refreshAcquisition();
        // Refreshing once a second, 65 s pass the 30 s mark twice, at 30 and at 60, which gives
        // the two progress lines. The last 5 s must not add a third.
        for (int second = 1; second <= 65; ++second) {
            rig.clock->advance(std::chrono::seconds(1));
            rig.controller->refreshAcquisition();
        }
        const QList<QJsonObject> first = rig.linesOf("acquisition_first_samples");
        QCOMPARE(first.size(), 1);
        QCOMPARE(rig.linesOf("acquisition_progress").size(), 2);
        // Sample counts are texts, so no count is rounded by a reader.
        const QJsonObject input = first.front().value("inputs").toArray().at(0).toObject();
        QCOMPARE(input.value("id").toString(), QString::fromStdString(kBridgeA));
        QCOMPARE(input.value("publishedSamples"), QJsonValue("480"));
        rig.stopPreview();
        const QStringList events = rig.events();
        // The request comes before the stop itself, and both are the last lines of the run.
        QCOMPARE(events.mid(events.size() - 2), QStringList({"acquisition_stop_requested", "acquisition_stopped"}));
    }

    void aLingeringFailureIsLoggedOnceAndAgainAfterARestart() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QSignalSpy messages(&c, &Controller::message);
        // The second run checks that a new start arms the report again, even though the reason is
        // the same text as before.
        for (int run = 1; run <= 2; ++run) {
            QVERIFY(rig.startPreview());
            rig.failRun("USB 断开");
            // The failure stays visible in the engine, so each of the three refreshes meets it.
            // After six refreshes in two runs there are still just two log lines and two messages.
            for (int i = 0; i < 3; ++i) {
                c.refreshAcquisition();
            }
            QCOMPARE(rig.linesOf("acquisition_failed").size(), run);
            QCOMPARE(texts(messages).count("采集已停止：USB 断开"), run);
        }
        const QJsonObject failed = rig.linesOf("acquisition_failed").back();
        QCOMPARE(failed.value("reason").toString(), QString("USB 断开"));
        QVERIFY(failed.contains("elapsedSeconds"));
        // A failed run ends with acquisition_failed alone; acquisition_stopped belongs to a stop
        // that was requested.
        QVERIFY(rig.linesOf("acquisition_stopped").isEmpty());
    }

    void aRunFailureOutweighsTheRecordingOutcomeOfTheSameRefresh() {
        PrivateHome home;
        QTemporaryDir folder;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(rig.startPreview());
        QVERIFY(c.startRecording(folder.filePath("run.tov")));
        rig.feedSamples();
        rig.failRun("USB 断开");
        // The recording is finished by a writer that works on its own. Waiting for it makes sure
        // that the next refresh finds both the failed run and the failed recording.
        ControllerProbe::engine(c).waitForWriters();

        // The spy starts only now, so the list below holds what this one refresh says and nothing
        // from the start of the recording.
        QSignalSpy messages(&c, &Controller::message);
        c.refreshAcquisition();
        // Both outcomes are logged, but only one message is shown. A second message for the
        // recording could hide the cause of the stop.
        QCOMPARE(texts(messages), QStringList({"采集已停止：USB 断开"}));
        QCOMPARE(rig.linesOf("acquisition_failed").size(), 1);
        const QList<QJsonObject> recordingFailed = rig.linesOf("recording_failed");
        QCOMPARE(recordingFailed.size(), 1);
        // The recording takes over the reason of the run behind a fixed English prefix, while the
        // reason itself stays as the source gave it.
        QCOMPARE(recordingFailed.front().value("reason").toString(), QString("Acquisition interrupted: USB 断开"));

        QByteArray text;
        const QJsonObject record = readLastStopRecord(&text);
        QCOMPARE(record.value("reason").toString(), QString("USB 断开"));
        // The run is on simulated devices, so there is no instrument to name.
        QCOMPARE(record.value("device").toString(), QString());
        QCOMPARE(record.value("softwareVersion").toString(), QString("1.6.2"));
        QVERIFY(record.value("inputs").isArray());
        QVERIFY(!record.value("time").toString().isEmpty());
        QVERIFY(text.contains("\n    \"")); // indented for people to read
    }

    void aFinishedRecordingShowsItsWholePath() {
        PrivateHome home;
        QTemporaryDir folder;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(rig.startPreview());
        QVERIFY(c.startRecording(folder.filePath("run.tov")));
        rig.feedSamples();
        c.stopRecording();
        // Stopping only asks the writer to finish. Without this wait the refresh could come before
        // the file is complete and would have no outcome to show.
        ControllerProbe::engine(c).waitForWriters();
        c.refreshAcquisition();
        // The second refresh sees the same finished recording and must not announce it again; the
        // comparison below allows a single message.
        c.refreshAcquisition();
        QCOMPARE(texts(messages),
                 QStringList({"记录已保存：" + QDir::toNativeSeparators(QFileInfo(folder.filePath("run.tov")).absoluteFilePath())}));
        const QList<QJsonObject> completed = rig.linesOf("recording_completed");
        QCOMPARE(completed.size(), 1);
        // Like the sample counts, the number of blocks is written as a text.
        QVERIFY(completed.front().value("blocks").isString());
        const QStringList events = rig.events();
        QVERIFY(events.indexOf("recording_started") < events.indexOf("recording_stop_requested"));
        // The preview is still running here. Ending a recording is not the end of a run, so no
        // last-stop record is written.
        QVERIFY(!QFileInfo::exists(PrivateHome::dataFolder() + "/last-acquisition-stop.json"));
        rig.stopPreview();
    }

    // A disk that fills up or fails while recording: the window is told
    // which file and why in the interface language, and the log says the
    // same, naming the file.
    void aRefusedWriteNamesTheFileAndTheSystemsReason_data() {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("reason");
        QTest::newRow("full disk") << ENOSPC << "磁盘空间不足";
        QTest::newRow("quota") << EDQUOT << "已超出磁盘配额";
        QTest::newRow("failing disk") << EIO << "读写设备出错";
    }
    void aRefusedWriteNamesTheFileAndTheSystemsReason() {
        QFETCH(int, error);
        QFETCH(QString, reason);
        PrivateHome home;
        QTemporaryDir folder;
        // Declared before the rig that is given its write function, so it is destroyed after the
        // rig and stays valid for a writer still at work.
        tovrin::test::RefusingDisk disk(error);
        RigOptions options;
        options.recordingWrite = disk.write();
        ControllerRig rig(std::move(options));
        Controller& c = *rig.controller;
        QSignalSpy messages(&c, &Controller::message);
        QVERIFY(rig.startPreview());
        const QString file = folder.filePath("full.tov");
        QVERIFY(c.startRecording(file));
        rig.feedSamples();
        // The disk accepts data while samples are fed and refuses from here on. The failure thus
        // meets a recording that has already started, not the opening of the file.
        disk.refuseNow();
        c.stopRecording();
        ControllerProbe::engine(c).waitForWriters();
        c.refreshAcquisition();
        // The window and the log share this sentence. The window puts a short prefix before it,
        // while the log has it bare as the reason and gives the path once more in a field of its
        // own.
        const QString said =
            "记录文件 " + QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()) + " 未能写入：" + reason;
        QCOMPARE(texts(messages).constLast(), "记录失败：" + said);
        const QList<QJsonObject> failed = rig.linesOf("recording_failed");
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.front().value("reason").toString(), said);
        QCOMPARE(failed.front().value("path").toString(), QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
        // The file is left as it stood when the disk refused: its size is the number of bytes
        // accepted until then, so it is neither removed nor padded.
        QCOMPARE(QFileInfo(file).size(), qint64(disk.written()));
        rig.stopPreview();
    }

    void stoppingAnIdlePreviewRequestsNothing() {
        PrivateHome home;
        ControllerRig rig;
        QSignalSpy updates(rig.controller.get(), &Controller::updated);
        rig.controller->stopAcquisition();
        // The idle stop still announces an update once, so views can redraw, but it logs neither a
        // request nor a stop.
        QCOMPARE(updates.size(), 1);
        QVERIFY(rig.linesOf("acquisition_stop_requested").isEmpty());
        QVERIFY(rig.linesOf("acquisition_stopped").isEmpty());
    }

    // Both limits, 0.001 s and 60 s, belong to the accepted range. NaN has a row of its own
    // because every ordered comparison with it is false: a check that only asks whether the value
    // is too small or too large would let it through.
    void statisticsSeconds_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("below a millisecond") << 0.0005 << false;
        QTest::newRow("above a minute") << 61.0 << false;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << false;
        QTest::newRow("a millisecond") << 0.001 << true;
        QTest::newRow("a minute") << 60.0 << true;
    }
    void statisticsSeconds() {
        QFETCH(double, seconds);
        QFETCH(bool, accepted);
        PrivateHome home;
        ControllerRig rig;
        QSignalSpy updates(rig.controller.get(), &Controller::updated);
        rig.controller->setStatisticsSeconds(seconds);
        QCOMPARE(updates.size(), accepted ? 1 : 0);
        // A refused value leaves the initial interval of 0.1 s in place; it is not clamped to the
        // nearest limit.
        QCOMPARE(ControllerProbe::statisticsSeconds(*rig.controller), accepted ? seconds : 0.1);
    }

    // Modes 0 to 4 are valid, and the controller starts in mode 0. The first row sets the mode
    // that is already active: it still has to announce an update.
    void displayMode_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("the current mode refreshes") << 0 << true;
        QTest::newRow("minimum") << 4 << true;
        QTest::newRow("beyond the modes") << 5 << false;
        QTest::newRow("negative") << -1 << false;
    }
    void displayMode() {
        QFETCH(int, mode);
        QFETCH(bool, accepted);
        PrivateHome home;
        ControllerRig rig;
        QSignalSpy updates(rig.controller.get(), &Controller::updated);
        rig.controller->setDisplayMode(mode);
        QCOMPARE(updates.size(), accepted ? 1 : 0);
        QCOMPARE(int(ControllerProbe::displayMode(*rig.controller)), accepted ? mode : 0);
    }

    void displayedChannels_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("withDuplicate");
        QTest::addColumn<int>("plotted"); // -1: refused
        QTest::newRow("17 distinct") << 17 << false << -1;
        // The limit of 16 counts distinct channels. Here dev/16 is replaced by a second dev/0, so
        // 17 entries come down to 16 and are accepted.
        QTest::newRow("17 with a duplicate") << 17 << true << 16;
        QTest::newRow("16") << 16 << false << 16;
    }
    void displayedChannels() {
        QFETCH(int, count);
        QFETCH(bool, withDuplicate);
        QFETCH(int, plotted);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QSignalSpy messages(&c, &Controller::message);
        QSignalSpy updates(&c, &Controller::updated);
        c.setDisplayedChannels(channelIds(count, withDuplicate), {});
        if (plotted < 0) {
            QCOMPARE(texts(messages), QStringList({"最多同时显示16个通道"}));
            QCOMPARE(updates.size(), 0);
            // Too many channels are refused as a whole. The list is not cut to the first 16, and
            // no update is announced.
            QVERIFY(ControllerProbe::plottedChannels(c).empty());
        } else {
            QVERIFY(messages.isEmpty());
            QCOMPARE(updates.size(), 1);
            const auto& stored = ControllerProbe::plottedChannels(c);
            QCOMPARE(int(stored.size()), plotted);
            // The stored ids are in string order, not in the order given or by number: dev/10
            // comes before dev/2.
            QVERIFY(std::is_sorted(stored.begin(), stored.end()));
        }
    }

    void plotWindowsTheEngineRefusesAreNotStored() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QSignalSpy messages(&c, &Controller::message);
        // The channel alone would be accepted; it is the window length of 0.05 s that the engine
        // refuses. The request fails as one, with one message and one operation_error line.
        c.setDisplayedChannels({kBridgeA}, {tovrin::PlotWindowRequest{{kBridgeA}, 0.05}});
        QCOMPARE(messages.size(), 1);
        QCOMPARE(rig.linesOf("operation_error").size(), 1);
        // Had the channel or the window been stored before the engine's answer, each later refresh
        // would poll with the refused request.
        QVERIFY(ControllerProbe::plottedChannels(c).empty());
        c.refreshAcquisition(); // still polls with valid parameters
    }

    // While previewing, the worker builds the series of a changed display
    // setting. Until they come the displays are not refreshed, so that no
    // plot draws the series of the setting before with the new one; the
    // refresh after the worker's next samples brings them.
    void settingChangeWhilePreviewing_data() {
        // Selects the setting that is changed: 0 for the display mode, 1 for the statistics
        // interval, 2 for the length of the plot window.
        QTest::addColumn<int>("change");
        QTest::addColumn<double>("bucketSeconds"); // of the plot window's series afterwards
        QTest::addColumn<double>("windowSeconds");
        QTest::newRow("display mode 0 to 1") << 0 << 0.1 << 2.0;
        QTest::newRow("statistics interval") << 1 << 0.25 << 2.0;
        // This row stays in mode 0, whose series has no buckets, hence 0.0. The other two end in
        // mode 1 and show the interval in force: the initial 0.1 s, or 0.25 s once it is changed.
        QTest::newRow("plot window length") << 2 << 0.0 << 0.5;
    }
    void settingChangeWhilePreviewing() {
        QFETCH(int, change);
        QFETCH(double, bucketSeconds);
        QFETCH(double, windowSeconds);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(rig.startPreview());
        c.setDisplayedChannels({kBridgeA}, {tovrin::PlotWindowRequest{{kBridgeA}, 2.0}});
        // The statistics interval shapes the series only in a mode with buckets, so this row
        // enters mode 1 before the state to compare with is taken.
        if (change == 1) {
            c.setDisplayMode(1);
        }
        // The comparison of time spans at the end needs a window that is already filled before the
        // change, so many batches are fed.
        for (int k = 0; k < 30; ++k) {
            rig.feedSamples();
        }
        c.refreshAcquisition();
        // A copy on purpose: the controller replaces its snapshot later, and a reference would
        // then compare the new state with itself.
        const tovrin::AcquisitionSnapshot before = c.snapshot();
        QVERIFY(!before.displaySettingPending);
        QVERIFY(!before.channels.front().points.empty());
        // Created before the setting changes, so it also catches an update from the setter itself.
        // When idle the setters announce one at once; during a preview that has to wait for the
        // rebuilt series.
        QSignalSpy updates(&c, &Controller::updated);
        if (change == 0) {
            c.setDisplayMode(1);
        } else if (change == 1) {
            c.setStatisticsSeconds(0.25);
        } else {
            c.setDisplayedChannels({kBridgeA}, {tovrin::PlotWindowRequest{{kBridgeA}, windowSeconds}});
        }
        // The worker waits for samples: the refresh keeps what it had.
        c.refreshAcquisition();
        QCOMPARE(updates.size(), 0);
        // The number of the setting, the count of points and the last time must all be the old
        // ones. A mix of old points and new setting would fail one of these checks.
        QCOMPARE(c.snapshot().displaySetting, before.displaySetting);
        QCOMPARE(c.snapshot().channels.front().points.size(), before.channels.front().points.size());
        QCOMPARE(c.snapshot().channels.front().points.back().time, before.channels.front().points.back().time);

        // The new samples wake the worker, which builds the series with the new setting; the
        // refresh after that takes it over and announces it once.
        rig.feedSamples();
        c.refreshAcquisition();
        QCOMPARE(updates.size(), 1);
        const tovrin::AcquisitionSnapshot& shown = c.snapshot();
        QVERIFY(!shown.displaySettingPending);
        // The number rises with a change, which tells the series of the new setting from that of
        // the old one.
        QVERIFY(shown.displaySetting > before.displaySetting);
        const tovrin::ChannelLiveStatus& a = shown.channels.front();
        QCOMPARE(a.bucketSeconds, bucketSeconds);
        QVERIFY(!a.points.empty());
        // A window shortened by 1.5 s spans 1.5 s less.
        const auto spanOf = [](const tovrin::ChannelLiveStatus& status) {
            return status.points.back().time - status.points.front().time;
        };
        const double shortened = spanOf(before.channels.front()) - spanOf(a);
        // For the shortened window 2.0 - 0.5 gives 1.5 s less. The other rows keep 2.0 s, so their
        // span must stay the same, within 0.2 s either way.
        QVERIFY2(std::abs(shortened - (2.0 - windowSeconds)) < 0.2, qPrintable(QString::number(shortened)));
    }

    // While previewing, a freeze is built by the engine's worker: nothing
    // comes at once, the refresh after the worker's next samples announces the
    // snapshots and hands them over once. A freeze cancelled (the display
    // resumed) never comes, a second one replaces the first, and with the
    // preview stopped the snapshots come at once.
    void freezeWhilePreviewing_data() {
        QTest::addColumn<QString>("then");
        QTest::newRow("taken after the next samples") << "take";
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("frozen again") << "again";
        QTest::newRow("preview stopped") << "stopped";
    }
    void freezeWhilePreviewing() {
        QFETCH(QString, then);
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        QVERIFY(rig.startPreview());
        c.setDisplayedChannels({kBridgeA}, {tovrin::PlotWindowRequest{{kBridgeA}, 2.0}});
        for (int k = 0; k < 30; ++k) {
            rig.feedSamples();
        }
        c.refreshAcquisition();
        // The length 0.0 does not ask for an empty window: its snapshot has to span more time than
        // the one of 1.0 s. It stands last because the check at the end expects growing spans.
        const double spans[] = {0.25, 1.0, 0.0};
        if (then == QStringLiteral("stopped")) {
            rig.stopPreview();
            c.refreshAcquisition();
            // Without a running preview the snapshots are the return value itself, one for each
            // length, and no signal has to be awaited.
            const std::optional<std::vector<tovrin::AcquisitionSnapshot>> frozen = c.freezeSnapshots(spans);
            QVERIFY(frozen.has_value());
            QCOMPARE(frozen->size(), std::size(spans));
            QVERIFY(!frozen->back().channels.front().points.empty());
            return;
        }
        QSignalSpy ready(&c, &Controller::frozenSnapshotsReady);
        if (then == QStringLiteral("again")) {
            // One length here against three in the next call: if the earlier freeze were served,
            // the number of snapshots would give it away.
            const double earlier[] = {60.0};
            QVERIFY(!c.freezeSnapshots(earlier));
        }
        // An empty optional means that the snapshots come later, through frozenSnapshotsReady and
        // takeFrozenSnapshots.
        QVERIFY(!c.freezeSnapshots(spans));
        // The worker waits for samples: nothing is built yet.
        c.refreshAcquisition();
        QCOMPARE(ready.size(), 0);
        // Taking too early gives an empty list and does not use up the freeze, which still arrives
        // below.
        QVERIFY(c.takeFrozenSnapshots().empty());
        if (then == QStringLiteral("cancel")) {
            c.cancelFreeze();
        }
        rig.feedSamples();
        c.refreshAcquisition();
        // The first round would already deliver the freeze. The second shows that it is announced
        // only once, and that a cancelled one does not turn up late.
        rig.feedSamples();
        c.refreshAcquisition();
        if (then == QStringLiteral("cancel")) {
            QCOMPARE(ready.size(), 0);
            QVERIFY(c.takeFrozenSnapshots().empty());
            return;
        }
        QCOMPARE(ready.size(), 1);
        const std::vector<tovrin::AcquisitionSnapshot> frozen = c.takeFrozenSnapshots();
        QCOMPARE(frozen.size(), std::size(spans));
        // Each of its length: the longer, the more time the points span.
        double spanned = 0.0;
        for (const tovrin::AcquisitionSnapshot& snapshot : frozen) {
            const std::vector<tovrin::SeriesPoint>& points = snapshot.channels.front().points;
            QVERIFY(!points.empty());
            // The first snapshot is compared with 0, so it needs at least two points at different
            // times; each later one has to span strictly more than the one before.
            QVERIFY(points.back().time - points.front().time > spanned);
            spanned = points.back().time - points.front().time;
        }
        // Taking the snapshots hands them over, so a second call finds nothing.
        QVERIFY(c.takeFrozenSnapshots().empty());
    }
};

// Runs with a core application only, without a window system; the controller is observed through
// its signals and snapshot.
QTEST_GUILESS_MAIN(ControllerRefreshTest)
#include "test_controller_refresh.moc"
