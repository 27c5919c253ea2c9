// The replay page: its spectrum split and timer, and what an opened
// recording makes of it: frames, cards, selection and cache, a reopened file,
// the background load with its bar and cancel, the channel selection and the
// labels.
#include "replay_rig.h"
#include "shown_window.h"

#include "core/runtime_text.h"
#include "desktop/displays/frequency_panel.h"
#include "desktop/displays/numeric_card.h"
#include "desktop/displays/numeric_card_widgets.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"
#include "desktop/window/measurement_splitter.h"
#include "desktop/window/numeric_scroll_area.h"
#include "desktop/window/replay_texts.h"
#include "desktop/window/status_dock.h"
#include "tests/recording/replay_archive_probe.h"
#include "tests/support/async_wait.h"
#include "simulator_window.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QTimer>
#include <QtTest>

#include <condition_variable>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

using IdLists = std::vector<std::vector<std::string>>;
Q_DECLARE_METATYPE(IdLists)

namespace {

// Holds a background load after its first batch, as LoaderGateClock does,
// and lets it go on again once the test opens the gate or asks the archive
// to cancel: a cancel then reaches the loader in the middle of the file.
class CancelGateClock final : public SteadyClock {
public:
    CancelGateClock(SteadyClockPtr time, int loaderReadingsBeforeGate)
        : time_(std::move(time)), left_(loaderReadingsBeforeGate) {}
    ~CancelGateClock() override { open(); }

    TimePoint now() override {
        if (std::this_thread::get_id() != owner_) {
            std::unique_lock lock(mutex_);
            if (left_ > 0) {
                --left_;
            } else {
                waiting_ = true;
                changed_.notify_all();
                // The cancel request sets a flag nobody signals: looked at now and then.
                while (!changed_.wait_for(lock, std::chrono::milliseconds(1), [&] { return open_ || cancelled(); })) {
                }
            }
        }
        return time_->now();
    }
    void sleepFor(std::chrono::nanoseconds duration) override { time_->sleepFor(duration); }

    void watch(const ReplayArchive* archive) {
        const std::lock_guard lock(mutex_);
        watched_ = archive;
    }
    bool waitUntilLoaderWaits() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30), [&] { return waiting_; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    bool cancelled() const { return watched_ != nullptr && ReplayArchiveProbe::cancelRequested(*watched_); }

    const SteadyClockPtr time_;
    const std::thread::id owner_ = std::this_thread::get_id();
    std::mutex mutex_;
    std::condition_variable changed_;
    const ReplayArchive* watched_ = nullptr;
    int left_;
    bool waiting_ = false;
    bool open_ = false;
};

// Lets a held load go on before the controller, which waits for it, goes.
template <typename Gate>
struct GateOpenedAtEnd {
    std::shared_ptr<Gate> gate;
    ~GateOpenedAtEnd() { gate->open(); }
};
template <typename Gate>
GateOpenedAtEnd(std::shared_ptr<Gate>) -> GateOpenedAtEnd<Gate>;

RigOptions onClock(SteadyClockPtr clock) {
    RigOptions options;
    options.controllerClock = std::move(clock);
    return options;
}

// The replay page of a controller whose background loads are held by a
// LoaderGateClock after their first batch, until the test opens the gate;
// the gate opens before the controller, which waits for the load, goes.
struct HeldLoad {
    std::shared_ptr<LoaderGateClock> gate = std::make_shared<LoaderGateClock>(makeManualClock(false), 36);
    ControllerRig rig{onClock(gate)};
    GateOpenedAtEnd<LoaderGateClock> opener{gate};
    Controller& c = *rig.controller;
    ShownReplay shown{c};

    // Opens the recording and waits until its load is held.
    [[nodiscard]] bool open(const QString& path) { return shown.open(c, path) && gate->waitUntilLoaderWaits(); }
};

std::vector<std::string> idsOf(const std::vector<ChannelDescriptor>& channels, std::size_t count) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < count && i < channels.size(); ++i) {
        ids.push_back(channels[i].id);
    }
    return ids;
}

IdLists frameChannels(const PlotDeck& deck) {
    IdLists lists;
    for (const PlotFrameSpec& frame : deck.frameSpecs()) {
        lists.push_back(frame.channels);
    }
    return lists;
}

QJsonObject twoFrameLayout(const std::vector<ChannelDescriptor>& channels) {
    const auto frame = [](const char* title, QJsonArray ids) {
        return QJsonObject{{"title", title}, {"channels", ids}, {"autoY", true}, {"low", -1.0}, {"high", 1.0},
                           {"displaySeconds", 5.0}};
    };
    return QJsonObject{
        {"version", 1},
        {"arrangement", 0},
        {"frames", QJsonArray{frame("上", QJsonArray{QString::fromStdString(channels[2].id)}),
                              frame("下", QJsonArray{QString::fromStdString(channels[0].id),
                                                    QString::fromStdString(channels[1].id)})}},
        {"numericDisplays",
         QJsonObject{{"version", 1},
                     {"cards", QJsonArray{QJsonObject{{"channel", QString::fromStdString(channels[1].id)},
                                                      {"type", 1}, {"intervalMs", 500}, {"decimals", 2},
                                                      {"width", 280}, {"height", 100}}}}}}};
}

// The cards' layout of a replay deck reset to its default cards.
QJsonObject defaultCards() {
    NumericDeck deck(nullptr, true);
    deck.resetToDefaultCards();
    return deck.numericLayoutToJson();
}

double loadedLastTime(const Controller& c) {
    return c.replayArchive()->channelSummary(bridgeId())->last->time;
}

} // namespace

class ReplayWorkspaceTest : public QObject {
    Q_OBJECT

private:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
    QString archivePath_;

private slots:
    void initTestCase() {
        archivePath_ = pathOf(QStringLiteral("archive.tov"));
        writeArchiveRecording(archivePath_);
    }

    void displayButtonsGoToTheDisplayRow() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QStringList names;
        for (int i = 0; i < shown.actions->layout()->count(); ++i) {
            names.append(shown.actions->layout()->itemAt(i)->widget()->objectName());
        }
        QCOMPARE(names, (QStringList{"editReplayDisplay", "editReplayNumericDisplays", "toggleReplaySpectrum",
                                     "openRecording"}));
    }

    // Checked: the spectrum at 2/5 of the height and the 80 ms update
    // running; unchecked: the plots take it all and the update stops.
    void spectrumToggleShowsThePanelAndRunsItsTimer() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        MeasurementSplitter* splitter = shown.page->replaySpectrumSplit();
        QPushButton* toggle = shown.page->toggleReplaySpectrum();
        QTimer* timer = shown.page->replaySpectrumTimer();
        QCOMPARE(splitter->objectName(), QStringLiteral("replaySpectrumSplit"));
        QCOMPARE(splitter->referenceWidget(), shown.page->replaySpectrumPanel());
        QVERIFY(toggle->isCheckable());

        for (int round = 0; round < 2; ++round) {
            toggle->setChecked(true);
            QVERIFY(shown.page->replaySpectrumPanel()->isVisible());
            QVERIFY(timer->isActive());
            const QList<int> sizes = splitter->sizes();
            QVERIFY2(std::abs(sizes[0] * 2 - sizes[1] * 3) <= 5,
                     qPrintable(QStringLiteral("%1 : %2").arg(sizes[0]).arg(sizes[1])));

            toggle->setChecked(false);
            QCoreApplication::processEvents();
            QVERIFY(!shown.page->replaySpectrumPanel()->isVisible());
            QVERIFY(!timer->isActive());
            QCOMPARE(shown.page->replayPlotDeck()->height(), splitter->height());
        }
    }

    void resolutionChoiceIsKept() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QCOMPARE(shown.page->replaySpectrumResolution(), 0);
        emit shown.page->replaySpectrumPanel()->resolutionChanged(tovrin::SpectrumResolution::High);
        QCOMPARE(shown.page->replaySpectrumResolution(), 1);
    }

    // The frames and cards a recording brings, or the defaults: without a
    // usable layout one 10 s frame per channel for the first eight.
    void framesAndCardsOfARecording_data() {
        QTest::addColumn<QJsonValue>("layout");
        QTest::addColumn<IdLists>("frames");
        QTest::addColumn<bool>("recordedCards");
        const std::vector<ChannelDescriptor> channels = linearChannels(10);
        IdLists eight;
        for (const std::string& id : idsOf(channels, 8)) {
            eight.push_back({id});
        }
        const QJsonObject stored = twoFrameLayout(channels);
        IdLists storedFrames{{channels[2].id}, {channels[0].id, channels[1].id}};
        QTest::newRow("no layout") << QJsonValue() << eight << false;
        QTest::newRow("stored layout") << QJsonValue(stored) << storedFrames << true;
        QTest::newRow("layout not an object") << QJsonValue(QStringLiteral("frames")) << eight << false;
        QJsonObject badFrames = stored;
        badFrames.insert(QStringLiteral("frames"), QJsonArray{QJsonObject{{"title", ""}}});
        QTest::newRow("malformed frames") << QJsonValue(badFrames) << eight << true;
        QJsonObject badCards = stored;
        badCards.insert(QStringLiteral("numericDisplays"), QJsonObject{{"version", 7}});
        QTest::newRow("malformed numeric displays") << QJsonValue(badCards) << storedFrames << false;
    }
    void framesAndCardsOfARecording() {
        QFETCH(QJsonValue, layout);
        QFETCH(IdLists, frames);
        QFETCH(bool, recordedCards);
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        const std::vector<ChannelDescriptor> channels = linearChannels(10);
        const QString path = pathOf(QStringLiteral("ten.tov"));
        writeRecording(path, channels, risingBlocks(channels, 1000), metadataWithLayout(channels, layout));
        QVERIFY(shown.open(*rig.controller, path));

        ReplayWorkspace& page = *shown.page;
        QCOMPARE(frameChannels(*page.replayPlotDeck()), frames);
        if (frames.size() == 8) {
            const std::vector<PlotFrameSpec>& specs = page.replayPlotDeck()->frameSpecs();
            for (std::size_t i = 0; i < specs.size(); ++i) {
                QCOMPARE(specs[i].displaySeconds, 10.0);
                QCOMPARE(specs[i].title, QStringLiteral("通道 %1").arg(i + 1));
                QVERIFY(specs[i].autoY && !specs[i].followSelection && !specs[i].autoX);
            }
        }
        const QJsonArray cards = page.replayNumericDeck()->numericLayoutToJson().value("cards").toArray();
        if (recordedCards) {
            QCOMPARE(cards.size(), 1);
            QCOMPARE(cards[0].toObject().value("channel").toString(), QString::fromStdString(channels[1].id));
        } else {
            QCOMPARE(page.replayNumericDeck()->numericLayoutToJson(), defaultCards());
        }
        QCOMPARE(page.selectedReplayChannel(), channels[0].id);
        QCOMPARE(page.replayPointsByChannel().size(), std::size_t(10));
        QVERIFY(page.replayNumericScrollArea()->isVisible());
        QVERIFY(page.editReplayNumericDisplays()->isEnabled());
        QVERIFY(page.toggleReplaySpectrum()->isEnabled());
        QCOMPARE(shown.link->model.rowCount(), 10);
        QCOMPARE(shown.link->model.exportableChannels().size(), std::size_t(10));
    }

    // Only a device-computed channel: nothing to select, cards hidden, the
    // display editor not offered.
    void recordingWithoutListedChannels() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        const std::vector<ChannelDescriptor> listed = linearChannels(2);
        const QString first = pathOf(QStringLiteral("two.tov"));
        writeRecording(first, listed, risingBlocks(listed, 100));
        QVERIFY(shown.open(*rig.controller, first));
        shown.page->seekReplay(0.5, nullptr);
        QVERIFY(shown.page->replayPlayPause()->isEnabled());

        const QString path = pathOf(QStringLiteral("companion.tov"));
        ChannelDescriptor companion = voltageCompanion();
        writeRecording(path, {companion}, {valueBlock(companion.id, 0, {1.0, 2.0})});
        QVERIFY(shown.open(*rig.controller, path));

        ReplayWorkspace& page = *shown.page;
        QVERIFY(page.selectedReplayChannel().empty());
        QVERIFY(page.replayPointsByChannel().empty());
        QVERIFY(page.timeline().empty());
        QVERIFY(!page.replayNumericScrollArea()->isVisible());
        QVERIFY(!page.editReplayNumericDisplays()->isEnabled());
        QVERIFY(!page.toggleReplaySpectrum()->isEnabled());
        QVERIFY(!page.replayPlayPause()->isEnabled());
        QVERIFY(!page.replayHome()->isEnabled());
        QVERIFY(page.replayWaveform()->cursorReadoutText().isEmpty());
        const std::vector<PlotFrameSpec> before = page.replayPlotDeck()->frameSpecs();
        page.editReplayDisplay(0); // would block in the editor if it opened
        QCOMPARE(page.replayPlotDeck()->frameSpecs().size(), before.size());
    }

    // The same file again puts a visible cursor at the same share of the new
    // timeline; another file starts without a cursor at its first sample.
    void reopeningKeepsTheCursorShare() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        ReplayWorkspace& page = *shown.page;
        const std::vector<ChannelDescriptor> channels = linearChannels(1);
        const QString path = pathOf(QStringLiteral("grows.tov"));
        writeRecording(path, channels, risingBlocks(channels, 101)); // 0 to 1 s
        QVERIFY(shown.open(*rig.controller, path));
        QCOMPARE(page.replayGeneration(), 1);
        QCOMPARE(page.lastReplayFile(), QFileInfo(path).absoluteFilePath());
        page.seekReplay(0.4, nullptr);
        QVERIFY(page.replayCursorActive());

        writeRecording(path, channels, risingBlocks(channels, 501)); // 0 to 5 s
        QVERIFY(shown.open(*rig.controller, path));
        QCOMPARE(page.replayGeneration(), 2);
        QVERIFY(page.replayCursorActive());
        QVERIFY(std::abs(page.replayPosition() - 2.0) < 1e-9);

        const QString other = pathOf(QStringLiteral("other.tov"));
        writeRecording(other, channels, {linearBlock(channels[0], 300, {1, 2, 3})});
        QVERIFY(shown.open(*rig.controller, other));
        QCOMPARE(page.replayGeneration(), 3);
        QVERIFY(!page.replayCursorActive());
        QCOMPARE(page.replayPosition(), page.timeline().front().time);
        QVERIFY(page.replayWaveform()->cursorReadoutText().isEmpty());

        // A cursor that was hidden is not brought back.
        QVERIFY(shown.open(*rig.controller, other));
        QVERIFY(!page.replayCursorActive());
    }

    // While the rest loads the bar shows how far, the frames grow with each
    // progress and the controls are usable; the end of the load hides the bar.
    void backgroundLoadGrowsThePage() {
        PrivateHome home;
        HeldLoad held;
        Controller& c = held.c;
        const std::shared_ptr<LoaderGateClock>& gate = held.gate;
        ReplayWorkspace& page = *held.shown.page;
        QVERIFY(held.open(archivePath_));
        page.updateReplayProgress();

        const ReplayLoadProgress loading = c.replayLoadProgress();
        QVERIFY(loading.loading);
        const double ratio = double(loading.bytesDone) / double(loading.bytesTotal);
        QVERIFY(page.replayLoadBar()->isVisible());
        QCOMPARE(page.replayLoadProgress()->value(), int(std::lround(ratio * 1000)));
        QCOMPARE(page.replayLoadLabel()->text(),
                 QStringLiteral("正在后台加载剩余数据 · %1%（%2 / %3）")
                     .arg(std::lround(ratio * 100))
                     .arg(formatByteSize(loading.bytesDone), formatByteSize(loading.bytesTotal)));
        const double partLast = loadedLastTime(c);
        QCOMPARE(page.timeline().back().time, partLast);
        for (const WaveformBinding& binding : page.replayPlotDeck()->frameWaveforms()) {
            QCOMPARE(binding.waveform->replayRange().second, partLast);
        }
        QVERIFY(page.replayPlayPause()->isEnabled());
        QVERIFY(page.replayHome()->isEnabled());

        gate->open();
        TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading && !page.replayLoadBar()->isVisible());
        TOVRIN_TRY_COMPARE(page.timeline().back().time, loadedLastTime(c));
        QVERIFY(loadedLastTime(c) > partLast);
        for (const WaveformBinding& binding : page.replayPlotDeck()->frameWaveforms()) {
            QCOMPARE(binding.waveform->replayRange().second, loadedLastTime(c));
        }
    }

    // However often a loading recording reports its progress, the plots are
    // redrawn for it at most twice a second of the page's clock, and at least
    // once, so that the page stays free for the user while they still grow;
    // the load's end redraws them at once.
    void loadProgressRedrawsThePlotsAtMostTwiceASecond_data() {
        QTest::addColumn<int>("reportMs"); // between two reports of the load
        QTest::newRow("ten reports a second") << 100;
        QTest::newRow("three reports a second") << 333;
        QTest::newRow("a report every 0.7 s") << 700;
    }
    void loadProgressRedrawsThePlotsAtMostTwiceASecond() {
        QFETCH(int, reportMs);
        PrivateHome home;
        HeldLoad held;
        Controller& c = held.c;
        ShownReplay& shown = held.shown;
        QVERIFY(held.open(archivePath_));
        QVERIFY(c.replayLoadProgress().loading);
        const std::shared_ptr<const ReplayArchive> archive = c.replayArchive();
        // A redraw reads the entries of every curve it draws; nothing else
        // that a report of progress does reads them.
        const auto reportRedraws = [&] {
            const std::uint64_t before = ReplayArchiveProbe::entriesTouched(*archive);
            shown.page->updateReplayProgress();
            return ReplayArchiveProbe::entriesTouched(*archive) > before;
        };

        constexpr int kSeconds = 4;
        std::vector<int> redrawsInSecond(kSeconds, 0);
        for (int at = reportMs; at <= kSeconds * 1000; at += reportMs) {
            shown.advance(reportMs / 1000.0);
            if (reportRedraws()) {
                ++redrawsInSecond[std::size_t((at - 1) / 1000)];
            }
        }
        for (int second = 0; second < kSeconds; ++second) {
            const int redraws = redrawsInSecond[std::size_t(second)];
            QVERIFY2(redraws >= 1 && redraws <= 2,
                     qPrintable(QStringLiteral("%1 redraws in second %2").arg(redraws).arg(second + 1)));
        }

        held.gate->open();
        TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading);
        QVERIFY(reportRedraws());
    }

    // Cancelling keeps what was read: the page shows it and the bar goes.
    void cancelledLoadKeepsWhatWasRead() {
        PrivateHome home;
        auto gate = std::make_shared<CancelGateClock>(makeManualClock(false), 36);
        RigOptions options;
        options.controllerClock = gate;
        ControllerRig rig(options);
        const GateOpenedAtEnd opener{gate};
        Controller& c = *rig.controller;
        ShownReplay shown(c);
        ReplayWorkspace& page = *shown.page;
        QVERIFY(shown.open(c, archivePath_));
        QVERIFY(gate->waitUntilLoaderWaits());
        gate->watch(c.replayArchive().get());
        QVERIFY(page.replayLoadBar()->isVisible());

        page.replayLoadCancel()->click();
        QVERIFY(c.replayLoadProgress().endedEarly);
        QVERIFY(!page.replayLoadBar()->isVisible());
        const double last = loadedLastTime(c);
        QCOMPARE(page.timeline().back().time, last);
        QVERIFY(last < samplesToSeconds(ratiometricBridge().rate, 39 * 300000));
        QCOMPARE(page.replayWaveform()->replayRange().second, last);
        QVERIFY(page.replayPlayPause()->isEnabled());
    }

    // A tick in the export column stays through later progress that adds
    // no channel.
    void progressKeepsTheExportTicks() {
        PrivateHome home;
        ControllerRig rig;
        Controller& c = *rig.controller;
        ShownReplay shown(c);
        QVERIFY(shown.open(c, archivePath_));
        TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading);
        ChannelModel& model = shown.link->model;
        QVERIFY(model.setData(model.index(0, 0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(model.exportSelection().size(), std::size_t(1));
        shown.page->updateReplayProgress();
        QCOMPARE(model.exportSelection().size(), std::size_t(1));
    }

    // A channel whose first data comes late in the file becomes exportable
    // while the rest loads; the ticks the user made meanwhile stay.
    void aChannelGettingDataKeepsTheExportTicks() {
        PrivateHome home;
        const QString path = pathOf(QStringLiteral("late-channel.tov"));
        ChannelDescriptor late = ratiometricBridge();
        late.id = bridgeId() + "-late";
        late.name = "后到通道";
        std::vector<SampleBlockPtr> blocks;
        for (std::uint64_t i = 0; i < 40; ++i) {
            blocks.push_back(rampBlock(i * 300000, 250000));
        }
        blocks.push_back(codeBlock(late.id, 0, std::vector<std::int32_t>(1000, 5)));
        writeRecording(path, {ratiometricBridge(), late}, blocks);
        dropTailIndex(path);

        HeldLoad held;
        Controller& c = held.c;
        const std::shared_ptr<LoaderGateClock>& gate = held.gate;
        ShownReplay& shown = held.shown;
        QVERIFY(held.open(path));
        shown.page->updateReplayProgress();
        ChannelModel& model = shown.link->model;
        QCOMPARE(model.exportableChannels(), std::set<std::string>{bridgeId()});
        const int first = model.rowOfChannel(bridgeId());
        QVERIFY(model.setData(model.index(first, 0), Qt::Checked, Qt::CheckStateRole));

        gate->open();
        TOVRIN_TRY_VERIFY(!c.replayLoadProgress().loading);
        shown.page->updateReplayProgress();
        QCOMPARE(model.exportableChannels(), (std::set<std::string>{bridgeId(), late.id}));
        QCOMPARE(model.exportSelection(), std::set<std::string>{bridgeId()});
        QCOMPARE(model.index(first, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(model.exportCheckState(), Qt::PartiallyChecked);
    }

    void selectingAChannel() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        ReplayWorkspace& page = *shown.page;
        const std::vector<ChannelDescriptor> channels = linearChannels(2);
        const QString path = pathOf(QStringLiteral("select.tov"));
        writeRecording(path, channels,
                       {anchoredBlock(channels[0], 0, std::vector<std::int32_t>(200, 4), 0.0),
                        anchoredBlock(channels[1], 0, std::vector<std::int32_t>(100, 6), 0.5)});
        QVERIFY(shown.open(*rig.controller, path));
        QSignalSpy shownSnapshots(&page, &ReplayWorkspace::recordSnapshotShown);

        // Without a cursor the position moves to the new channel's first point.
        page.selectReplayChannel(channels[1].id);
        QCOMPARE(page.selectedReplayChannel(), channels[1].id);
        QCOMPARE(page.replayPlotDeck()->selectedChannelId(), channels[1].id);
        QCOMPARE(page.timeline().size(), std::size_t(100));
        QCOMPARE(page.replayPosition(), 0.5);
        QCOMPARE(shownSnapshots.size(), 1);

        // A visible cursor keeps its time; playback stops.
        page.seekReplay(1.2, nullptr);
        page.selectReplayChannel(channels[0].id);
        QVERIFY(std::abs(page.replayPosition() - 1.2) < 1e-12);

        // The selected channel again, or one that is not cached: nothing.
        page.toggleReplayPlayback();
        QVERIFY(page.playing());
        page.selectReplayChannel(channels[0].id);
        page.selectReplayChannel("vmt620/A1/none");
        QVERIFY(page.playing());
        QCOMPARE(page.selectedReplayChannel(), channels[0].id);
        QCOMPARE(shownSnapshots.size(), 2);
    }

    // The acquisition-time label of the open recording: start plus the
    // first and last record times, the duration in the unit that fits.
    void timeRangeLabelOfARecording() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        const std::vector<ChannelDescriptor> channels = linearChannels(1);
        const QString path = pathOf(QStringLiteral("label.tov"));
        writeRecording(path, channels, risingBlocks(channels, 6001),
                       metadataCreatedAt(channels, QStringLiteral("2024-03-05T14:07:08.009+08:00")));
        QVERIFY(shown.open(*rig.controller, path));
        const QDateTime start = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 8, 9), QTimeZone(8 * 3600)).toLocalTime();
        const QString expected = QStringLiteral("采集时间：%1 ~ %2 · 时长 01:00")
                                     .arg(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                          start.addSecs(60).toString(QStringLiteral("HH:mm:ss.zzz")));
        QLabel* label = shown.page->replayTimestamp();
        QVERIFY(label->isVisible());
        QCOMPARE(label->text(), expected);

        writeRecording(path, channels, risingBlocks(channels, 10), metadataCreatedAt(channels, QJsonValue()));
        QVERIFY(shown.open(*rig.controller, path));
        QVERIFY(!label->isVisible());
        QVERIFY(label->text().isEmpty());
    }

    // In the window: the controller's replay signals reach the page, which
    // fills the window's status table on the replay page.
    void windowHandsTheRecordingToThePage() {
        PrivateWindowHome home;
        auto window = makeWindow();
        window->setWorkspace(2);
        const std::vector<ChannelDescriptor> channels = linearChannels(3);
        const QString path = pathOf(QStringLiteral("window.tov"));
        writeRecording(path, channels, risingBlocks(channels, 100));
        QVERIFY(window->openRecordingFile(path));
        auto* page = window->findChild<ReplayWorkspace*>();
        QVERIFY(page != nullptr);
        QCOMPARE(page->replayPointsByChannel().size(), std::size_t(3));
        auto* dock = window->findChild<StatusDock*>();
        ChannelModel& model = *dock->statusModel();
        QVERIFY(model.hasReplayRows());
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.exportableChannels().size(), std::size_t(3));
        page->seekReplay(0.5, nullptr);
        QCOMPARE(model.readings().find(channels[2].id)->lastValue, (3000 + 50) / 2.0);
    }

    // Another recording opens at the top of the replay page, its heading in
    // view, wherever the user had scrolled the page; the same recording
    // opened again keeps the place the user scrolled to.
    void anotherRecordingOpensAtTheTopOfThePage_data() {
        QTest::addColumn<bool>("another");
        QTest::newRow("another recording") << true;
        QTest::newRow("the same recording again") << false;
    }
    void anotherRecordingOpensAtTheTopOfThePage() {
        QFETCH(bool, another);
        ShownWindow shown;
        MainWindow& window = *shown.window;
        QVERIFY(shown.show());
        window.resize(window.minimumSize()); // where the page has least room
        auto* tabs = window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
        auto* area = window.findChild<QScrollArea*>(QStringLiteral("replayPageScrollArea"));
        auto* page = window.findChild<ReplayWorkspace*>();
        QVERIFY(tabs != nullptr && area != nullptr && page != nullptr);
        QLabel* heading = nullptr;
        for (QLabel* label : page->findChildren<QLabel*>(QStringLiteral("sectionTitle"))) {
            heading = label->text() == QStringLiteral("回放分析") ? label : heading;
        }
        QVERIFY(heading != nullptr);
        const std::vector<ChannelDescriptor> channels = linearChannels(3);
        const QString first = pathOf(QStringLiteral("scrolled-first.tov"));
        const QString second = pathOf(QStringLiteral("scrolled-second.tov"));
        writeRecording(first, channels, risingBlocks(channels, 100));
        writeRecording(second, channels, risingBlocks(channels, 150));
        tabs->setCurrentIndex(3); // replay
        QVERIFY(window.openRecordingFile(first));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("toggleReplaySpectrum")), Qt::LeftButton);
        ShownWindow::settle();
        const auto headingInView = [&] {
            const QRect shownPart = area->viewport()->rect();
            const QRect place(heading->mapTo(area->viewport(), QPoint(0, 0)), heading->size());
            return shownPart.contains(place);
        };
        QScrollBar* bar = area->verticalScrollBar();
        QVERIFY2(bar->maximum() > 0, "the replay page does not scroll");
        bar->setValue(bar->maximum());
        QVERIFY(!headingInView());
        const int scrolled = bar->value();

        QVERIFY(window.openRecordingFile(another ? second : first));
        ShownWindow::settle();
        QCOMPARE(headingInView(), another);
        // The same recording laid out again may leave the page shorter: its
        // place is kept as far as the page still reaches.
        QCOMPARE(bar->value(), another ? 0 : std::min(scrolled, bar->maximum()));
    }

    // A nine-channel recording made while another channel than the first was
    // plotted on the live page opens on one channel: the one its plot shows
    // is the one the device tree, the cards and the properties name, and a
    // click on the plot moves nothing.
    void aRecordingOpensOnTheChannelItsPlotShows() {
        ShownWindow shown;
        MainWindow& window = *shown.window;
        QVERIFY(shown.show());
        Controller& c = window.controller();
        auto* tabs = window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
        auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("deviceTree"));
        auto* deck = window.findChild<PlotDeck*>(QStringLiteral("replayPlotDeck"));
        auto* cards = window.findChild<NumericDeck*>(QStringLiteral("replayNumericDeck"));
        auto* page = window.findChild<ReplayWorkspace*>();
        QVERIFY(tabs != nullptr && tree != nullptr && deck != nullptr && cards != nullptr && page != nullptr);

        QVERIFY(c.useSimulatedDevices(true)); // nine channels
        tabs->setCurrentIndex(1); // live
        ShownWindow::settle();
        const std::vector<ChannelDescriptor> live = c.visibleChannels();
        QCOMPARE(live.size(), std::size_t(9));
        const ChannelDescriptor plotted = live.back();
        QVERIFY(plotted.id != live.front().id);
        QTreeWidgetItem* item = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
            if ((*it)->data(0, Qt::UserRole).toString() == QString::fromStdString(plotted.id)) {
                item = *it;
            }
        }
        QVERIFY(item != nullptr);
        tree->setCurrentItem(item);
        ShownWindow::settle();
        QCOMPARE(c.selectedChannelId(), plotted.id);

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("nine.tov"));
        QVERIFY(c.startPreview());
        QVERIFY(previewWithSamples(c));
        QVERIFY(c.startRecording(path));
        QVERIFY(refreshUntil(c, [&] { return c.snapshot().recording.blocksWritten > 0; }));
        c.stopAcquisition();
        QVERIFY(refreshUntil(c, [&] { return c.isIdle(); }));

        QVERIFY(window.openRecordingFile(path));
        tabs->setCurrentIndex(3); // replay
        ShownWindow::settle();
        QCOMPARE(c.replayDisplayChannels().size(), live.size());
        const std::string selected = page->selectedReplayChannel();
        const auto recorded = std::find_if(c.replayChannels().begin(), c.replayChannels().end(),
                                           [&](const ChannelDescriptor& channel) { return channel.id == selected; });
        QVERIFY(recorded != c.replayChannels().end());
        const QString name = translateCoreLabel(recorded->name);
        QVERIFY(!name.isEmpty());
        QCOMPARE(deck->plotChannelIds(), std::vector<std::string>{selected});
        QVERIFY(tree->currentItem() != nullptr);
        QCOMPARE(tree->currentItem()->data(0, Qt::UserRole).toString(), QString::fromStdString(selected));
        QVERIFY(!cards->cards().empty());
        QVERIFY2(cards->cards().front().caption->fullText.contains(name),
                 qPrintable(cards->cards().front().caption->fullText));
        auto* properties = shown.properties();
        QVERIFY(properties != nullptr);
        QStringList shownTexts;
        for (const QLabel* label : properties->findChildren<QLabel*>()) {
            shownTexts << label->text();
        }
        QVERIFY2(shownTexts.join(QLatin1Char('\n')).contains(name), qPrintable(shownTexts.join(QLatin1Char('|'))));

        // The plot's channel is the one already chosen.
        emit deck->channelActivated(QString::fromStdString(selected));
        ShownWindow::settle();
        QCOMPARE(page->selectedReplayChannel(), selected);
        QCOMPARE(tree->currentItem()->data(0, Qt::UserRole).toString(), QString::fromStdString(selected));
    }

    // Reached from the live page with a channel selected, the replay page
    // without a recording asks for one in its plots, and the properties
    // dock's buttons have no channel to act on; a recording brings its
    // channel to the dock and its data to the plots.
    void theReplayPageAsksForARecording() {
        ShownWindow shown;
        MainWindow& window = *shown.window;
        QVERIFY(shown.show());
        auto* tabs = window.findChild<QTabBar*>(QStringLiteral("workspaceTabs"));
        auto* edit = window.findChild<QPushButton*>(QStringLiteral("editInspectorChannel"));
        auto* details = window.findChild<QPushButton*>(QStringLiteral("showInspectorDetails"));
        auto* deck = window.findChild<PlotDeck*>(QStringLiteral("replayPlotDeck"));
        QVERIFY(tabs != nullptr && edit != nullptr && details != nullptr && deck != nullptr);
        tabs->setCurrentIndex(1); // live
        ShownWindow::settle();
        QVERIFY(window.controller().selectedChannel() != nullptr);
        QVERIFY(edit->isEnabled());
        QVERIFY(details->isEnabled());

        tabs->setCurrentIndex(3); // replay
        ShownWindow::settle();
        QCOMPARE(deck->waitingMessage(), QStringLiteral("打开记录以查看波形"));
        QVERIFY(!edit->isEnabled());
        QVERIFY(!details->isEnabled());
        auto* overview = window.findChild<QPushButton*>(QStringLiteral("replayFullView"));
        auto* clearSelection = window.findChild<QPushButton*>(QStringLiteral("replayClearSelection"));
        QVERIFY(overview != nullptr && clearSelection != nullptr);
        QVERIFY(!overview->isEnabled());
        QVERIFY(!clearSelection->isEnabled());

        const std::vector<ChannelDescriptor> channels = linearChannels(2);
        const QString path = pathOf(QStringLiteral("asked.tov"));
        writeRecording(path, channels, risingBlocks(channels, 50));
        QVERIFY(window.openRecordingFile(path));
        ShownWindow::settle();
        QCOMPARE(deck->waitingMessage(), QString());
        QVERIFY(!edit->isEnabled()); // a recorded channel is not configured here
        QVERIFY(details->isEnabled());
        QVERIFY(overview->isEnabled());
        QVERIFY(clearSelection->isEnabled());
    }
};

QTEST_MAIN(ReplayWorkspaceTest)
#include "test_replay_workspace.moc"
