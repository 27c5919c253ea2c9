// The replay cursor and playback on a hand-driven clock, the frames' read-
// outs, the tare, the values of the cards and the status table, and the
// window statistics; the value and statistics rules of a recording read in
// one pass agree with its archive's.
#include "replay_rig.h"

#include "core/sample_flags.h"
#include "desktop/controller/recording_metadata_reader.h"
#include "desktop/displays/numeric_card_widgets.h"
#include "desktop/displays/numeric_deck.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/waveform.h"
#include "recording/replay_archive.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace testsupport;
using namespace tovrin;
using namespace tovrin::desktop;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kSpeed4 = 4;
constexpr int kSpeed1 = 2;

// Channel 1 reads 12.5 kN for 120 s; channel 2 reads 2 kN, 3 kN over range
// from 50 to 51 s, then 4 kN. Frame 0 shows channel 1, frame 1 both.
struct PlaybackRecording {
    std::vector<ChannelDescriptor> channels = linearChannels(2);

    void write(const QString& path, int seconds = 120) const {
        std::vector<ChannelDescriptor> scaled = channels;
        for (ChannelDescriptor& channel : scaled) {
            channel.scale.outputRange = 100.0;
        }
        const std::size_t n = std::size_t(seconds) * 100 + 1;
        std::vector<SampleBlockPtr> blocks{linearBlock(scaled[0], 0, std::vector<std::int32_t>(n, 25))};
        if (n > 5100) {
            blocks.push_back(linearBlock(scaled[1], 0, std::vector<std::int32_t>(5000, 4)));
            blocks.push_back(linearBlock(scaled[1], 5000, std::vector<std::int32_t>(100, 6), SampleFlags::overRange));
            blocks.push_back(linearBlock(scaled[1], 5100, std::vector<std::int32_t>(n - 5100, 8)));
        } else {
            blocks.push_back(linearBlock(scaled[1], 0, std::vector<std::int32_t>(n, 4)));
        }
        const auto frame = [](const char* title, QJsonArray ids) {
            return QJsonObject{{"title", title}, {"channels", ids}, {"autoY", true}, {"low", -1.0},
                               {"high", 1.0}, {"displaySeconds", 10.0}};
        };
        const QString a = QString::fromStdString(channels[0].id);
        const QString b = QString::fromStdString(channels[1].id);
        const QJsonObject layout{{"version", 1},
                                 {"arrangement", 0},
                                 {"frames", QJsonArray{frame("一", QJsonArray{a}), frame("二", QJsonArray{a, b})}}};
        writeRecording(path, scaled, blocks, metadataWithLayout(scaled, layout));
    }
};

Waveform* frameWaveform(const ReplayWorkspace& page, std::size_t index) {
    return page.replayPlotDeck()->frameWaveforms().at(index).waveform;
}

// Statistics of the window of a point list, taken in two passes.
WindowStatistics twoPass(const std::vector<SeriesPoint>& points, double from, double to, double tare) {
    double sum = 0.0;
    WindowStatistics statistics;
    std::vector<double> values;
    for (const SeriesPoint& point : points) {
        if (point.time >= from && point.time <= to) {
            values.push_back(point.value - tare);
            sum += point.value - tare;
            statistics.flags |= point.overRange;
        }
    }
    if (values.empty()) {
        return {};
    }
    statistics.count = values.size();
    statistics.minimum = *std::min_element(values.begin(), values.end());
    statistics.maximum = *std::max_element(values.begin(), values.end());
    statistics.mean = sum / double(values.size());
    double squares = 0.0;
    for (const double v : values) {
        squares += (v - statistics.mean) * (v - statistics.mean);
    }
    statistics.standardDeviation = std::sqrt(squares / double(values.size()));
    statistics.rms = std::hypot(statistics.mean, statistics.standardDeviation);
    return statistics;
}

// One channel rising by 0.5 kN a sample at 100 S/s for 20 s, its samples on
// the acquisition time base from `start` on: 500 kN + 50 kN/s after start.
QString writeRisingRecording(const QString& path, double start = 0.0) {
    const std::vector<ChannelDescriptor> channels = linearChannels(1);
    std::vector<std::int32_t> codes(2001);
    for (std::size_t i = 0; i < codes.size(); ++i) {
        codes[i] = static_cast<std::int32_t>(1000 + i);
    }
    writeRecording(path, channels, {anchoredBlock(channels[0], 0, std::move(codes), start)});
    return path;
}

// The text a card shows: sign and digits.
QString cardText(const NumericDeck& deck, std::size_t card) {
    const NumericCard& shown = deck.cards().at(card);
    return (shown.signLabel->text() + shown.valueLabel->text()).trimmed();
}

bool sameStatistics(const WindowStatistics& a, const WindowStatistics& b) {
    const auto near = [](double x, double y) { return std::abs(x - y) <= 1e-9 * std::max(1.0, std::abs(y)); };
    return a.count == b.count && a.flags == b.flags && near(a.minimum, b.minimum) && near(a.maximum, b.maximum) &&
           near(a.mean, b.mean) && near(a.standardDeviation, b.standardDeviation) && near(a.rms, b.rms);
}

} // namespace

class ReplayPlaybackTest : public QObject {
    Q_OBJECT

private:
    QString pathOf(const QString& name) const { return dir_.filePath(name); }
    QTemporaryDir dir_;
    QString path_;
    PlaybackRecording recording_;

private slots:
    void initTestCase() {
        path_ = pathOf(QStringLiteral("playback.tov"));
        recording_.write(path_);
    }

    // A finite time is clamped to the timeline; anything else changes nothing.
    void seeking_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<double>("position"); // NaN: nothing changes
        QTest::newRow("inside") << 12.34 << 12.34;
        QTest::newRow("before the first point") << -5.0 << 0.0;
        QTest::newRow("after the last point") << 500.0 << 120.0;
        QTest::newRow("NaN") << kNaN << kNaN;
        QTest::newRow("infinity") << kInf << kNaN;
        QTest::newRow("minus infinity") << -kInf << kNaN;
    }
    void seeking() {
        QFETCH(double, seconds);
        QFETCH(double, position);
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, path_));
        ReplayWorkspace& page = *shown.page;
        page.seekReplay(seconds, nullptr);
        if (std::isnan(position)) {
            QVERIFY(!page.replayCursorActive());
            QCOMPARE(page.replayPosition(), 0.0);
            return;
        }
        QVERIFY(page.replayCursorActive());
        QCOMPARE(page.replayPosition(), position);
        QCOMPARE(page.replayPlaybackBase(), position);
        QCOMPARE(frameWaveform(page, 0)->replayCursor(), std::optional<double>(position));
    }

    // Playback follows the clock at the chosen speed, continues from where
    // it is when the speed changes, restarts at the end and stops there.
    void playbackFollowsTheClock() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, path_));
        ReplayWorkspace& page = *shown.page;
        QSignalSpy stateChanges(&page, &ReplayWorkspace::playbackStateChanged);

        page.seekReplay(120.0, nullptr);
        page.replaySpeed()->setCurrentIndex(kSpeed4);
        page.toggleReplayPlayback();
        QVERIFY(page.playing());
        QCOMPARE(page.replayPlayPause()->text(), QStringLiteral("暂停"));
        QCOMPARE(page.replayPosition(), 0.0); // played from the end: from the start again
        QVERIFY(stateChanges.size() >= 1);

        shown.advance(1.0);
        page.replayPlaybackTick();
        QCOMPARE(page.replayPosition(), 4.0);
        // A late tick does not slow it down.
        shown.advance(2.5);
        page.replayPlaybackTick();
        QCOMPARE(page.replayPosition(), 14.0);

        page.replaySpeed()->setCurrentIndex(kSpeed1);
        shown.advance(0.5);
        page.replayPlaybackTick();
        QCOMPARE(page.replayPosition(), 14.5);

        page.seekReplay(119.0, nullptr);
        page.replaySpeed()->setCurrentIndex(kSpeed4);
        shown.advance(1.0);
        page.replayPlaybackTick();
        QCOMPARE(page.replayPosition(), 120.0);
        QVERIFY(!page.playing());
        QCOMPARE(page.replayPlayPause()->text(), QStringLiteral("播放"));
    }

    // Any interaction with a frame, a cleared cursor or 回到开始 pauses.
    void playbackPauses_data() {
        QTest::addColumn<int>("what");
        QTest::newRow("interaction with the first frame") << 0;
        QTest::newRow("interaction with another frame") << 1;
        QTest::newRow("cursor cleared") << 2;
        QTest::newRow("back to the start") << 3;
    }
    void playbackPauses() {
        QFETCH(int, what);
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, path_));
        ReplayWorkspace& page = *shown.page;
        page.seekReplay(30.0, nullptr);
        page.toggleReplayPlayback();
        QVERIFY(page.playing());
        switch (what) {
        case 0: emit frameWaveform(page, 0)->replayInteractionStarted(); break;
        case 1: emit frameWaveform(page, 1)->replayInteractionStarted(); break;
        case 2: emit frameWaveform(page, 1)->replayCursorCleared(); break;
        default: page.replayHome()->click(); break;
        }
        QVERIFY(!page.playing());
        QCOMPARE(page.replayCursorActive(), what != 2);
        QCOMPARE(page.replayPosition(), what == 3 ? 0.0 : 30.0);
    }

    // Playback zooms a frame that shows more than 10 s and the whole
    // recording to the 10 s after the position; other frames keep theirs.
    void playbackZoom_data() {
        QTest::addColumn<int>("seconds");      // of the recording
        QTest::addColumn<double>("shownFrom"); // NaN: the whole recording
        QTest::addColumn<double>("shownTo");
        QTest::addColumn<double>("viewFrom");
        QTest::addColumn<double>("viewTo");
        QTest::newRow("whole 120 s") << 120 << kNaN << kNaN << 30.0 << 40.0;
        QTest::newRow("8 s of 120 s") << 120 << 26.0 << 34.0 << 26.0 << 34.0;
        QTest::newRow("whole 8 s") << 8 << kNaN << kNaN << 0.0 << 8.0;
    }
    void playbackZoom() {
        QFETCH(int, seconds);
        QFETCH(double, shownFrom);
        QFETCH(double, shownTo);
        QFETCH(double, viewFrom);
        QFETCH(double, viewTo);
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        const QString path = pathOf(QStringLiteral("zoom.tov"));
        recording_.write(path, seconds);
        QVERIFY(shown.open(*rig.controller, path));
        ReplayWorkspace& page = *shown.page;
        Waveform* waveform = frameWaveform(page, 0);
        if (!std::isnan(shownFrom)) {
            waveform->setTimeWindow(false, shownFrom, shownTo);
        }
        page.seekReplay(seconds > 10 ? 30.0 : 2.0, nullptr);
        page.toggleReplayPlayback();
        QCOMPARE(waveform->visibleTimeRange(), Waveform::Range(viewFrom, viewTo));
    }

    // While playing, the position is held at 90 % of a frame's window as the
    // recording goes on to the right; at the end the window stays.
    void playbackHoldsTheWindow() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, path_));
        ReplayWorkspace& page = *shown.page;
        Waveform* waveform = frameWaveform(page, 1);
        waveform->setTimeWindow(false, 0.0, 10.0);
        page.seekReplay(8.5, nullptr);
        page.toggleReplayPlayback();
        shown.advance(0.25);
        page.replayPlaybackTick();
        QCOMPARE(waveform->visibleTimeRange(), Waveform::Range(0.0, 10.0));
        shown.advance(1.0);
        page.replayPlaybackTick();
        const auto [from, to] = waveform->visibleTimeRange();
        QVERIFY(std::abs(from - 0.75) < 1e-9 && std::abs(to - 10.75) < 1e-9);

        waveform->setTimeWindow(false, 110.0, 120.0);
        page.seekReplay(119.5, nullptr);
        shown.advance(0.25);
        page.replayPlaybackTick();
        QCOMPARE(waveform->visibleTimeRange(), Waveform::Range(110.0, 120.0));
    }

    // One channel: its value alone; two: each with its name, " / " between;
    // the over-range mark after a value; no cursor, no text.
    void frameReadouts_data() {
        QTest::addColumn<double>("position");
        QTest::addColumn<QString>("single");
        QTest::addColumn<QString>("pair");
        QTest::newRow("values") << 10.0 << "光标 10.000 s · 12.500 kN"
                                << "光标 10.000 s · 通道 1 12.500 kN / 通道 2 2.000 kN";
        QTest::newRow("over range") << 50.5 << "光标 50.500 s · 12.500 kN"
                                    << "光标 50.500 s · 通道 1 12.500 kN / 通道 2 3.000 kN ⚠ 超量程";
    }
    void frameReadouts() {
        QFETCH(double, position);
        QFETCH(QString, single);
        QFETCH(QString, pair);
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, path_));
        ReplayWorkspace& page = *shown.page;
        QVERIFY(frameWaveform(page, 0)->cursorReadoutText().isEmpty());
        page.seekReplay(position, nullptr);
        QCOMPARE(frameWaveform(page, 0)->cursorReadoutText(), single);
        QCOMPARE(frameWaveform(page, 1)->cursorReadoutText(), pair);

        // Wall-clock time of the recording's start (14:07:08.009 at UTC+8).
        emit frameWaveform(page, 1)->wallClockAxisToggled(true);
        QVERIFY(page.replayWallClock());
        QVERIFY(frameWaveform(page, 0)->wallClockAxis());
        const QDateTime at = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 8, 9), QTimeZone(8 * 3600))
                                 .toLocalTime()
                                 .addMSecs(qint64(position * 1000));
        QCOMPARE(frameWaveform(page, 0)->cursorReadoutText(),
                 QStringLiteral("光标 %1 · 12.500 kN").arg(at.toString(QStringLiteral("HH:mm:ss.zzz"))));

        emit frameWaveform(page, 0)->replayCursorCleared();
        QVERIFY(frameWaveform(page, 0)->cursorReadoutText().isEmpty());
        QVERIFY(frameWaveform(page, 1)->cursorReadoutText().isEmpty());
    }

    // Tare at 12.5 reads 0.000 there; plots, limits, cards' values and the
    // status table move with it; restore brings 12.500 back.
    void tareAndRestore() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, path_));
        ReplayWorkspace& page = *shown.page;
        const std::string id = recording_.channels[0].id;
        QVERIFY(!page.replayTare()->isEnabled()); // no cursor yet
        QVERIFY(!page.replayRestore()->isEnabled());
        page.seekReplay(20.0, nullptr);
        QVERIFY(page.replayTare()->isEnabled());

        page.replayTare()->click();
        QCOMPARE(page.replayPointsByChannel().at(id).tare, 12.5);
        QCOMPARE(frameWaveform(page, 0)->cursorReadoutText(), QStringLiteral("光标 20.000 s · 0.000 kN"));
        QVERIFY(page.replayRestore()->isEnabled());
        const WaveformSeries& curve = frameWaveform(page, 0)->series().front();
        QCOMPARE(curve.points.front().value, 0.0);
        QVERIFY(curve.hasLimits);
        QCOMPARE(curve.lowLimit, -112.5);
        QCOMPARE(curve.highLimit, 87.5);
        const ChannelReading* reading = shown.link->model.readings().find(id);
        QVERIFY(reading != nullptr);
        QCOMPARE(reading->lastValue, 0.0);
        QCOMPARE(page.replayWindowStatistics(id, 1.0).mean, 0.0);

        page.replayRestore()->click();
        QCOMPARE(frameWaveform(page, 0)->cursorReadoutText(), QStringLiteral("光标 20.000 s · 12.500 kN"));
        QVERIFY(!page.replayRestore()->isEnabled());
        QCOMPARE(frameWaveform(page, 0)->series().front().highLimit, 100.0);
        QCOMPARE(shown.link->model.readings().find(id)->lastValue, 12.5);
    }

    // The status table holds the cursor's values only while the cursor
    // shows and only while the replay page is shown.
    void statusTableValues() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, path_));
        ReplayWorkspace& page = *shown.page;
        const std::string id = recording_.channels[1].id;
        QVERIFY(shown.link->model.readings().find(id) == nullptr);
        page.seekReplay(50.5, nullptr);
        const ChannelReading* reading = shown.link->model.readings().find(id);
        QVERIFY(reading != nullptr);
        QCOMPARE(reading->lastValue, 3.0);
        QVERIFY(reading->overRange());

        shown.link->shown = false;
        page.seekReplay(10.0, nullptr);
        QCOMPARE(shown.link->model.readings().find(id)->lastValue, 3.0);
        shown.link->shown = true;
        emit frameWaveform(page, 0)->replayCursorCleared();
        QVERIFY(shown.link->model.readings().find(id) == nullptr);
    }

    // The cards' provider: the seconds up to the position, tared; zeros for a
    // channel the recording does not list.
    void windowStatisticsOfTheCards_data() {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("tared");
        QTest::newRow("start") << 0.5 << 1.0 << false;
        QTest::newRow("middle, over range") << 51.2 << 2.0 << false;
        QTest::newRow("end") << 120.0 << 60.0 << false;
        QTest::newRow("tared") << 51.2 << 2.0 << true;
    }
    void windowStatisticsOfTheCards() {
        QFETCH(double, position);
        QFETCH(double, seconds);
        QFETCH(bool, tared);
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, path_));
        ReplayWorkspace& page = *shown.page;
        const std::string id = recording_.channels[1].id;
        page.selectReplayChannel(id);
        page.seekReplay(position, nullptr);
        double tare = 0.0;
        if (tared) {
            page.setReplayTare(true);
            tare = 4.0; // the value at the position
            QCOMPARE(page.replayPointsByChannel().at(id).tare, tare);
        }
        const WindowStatistics expected =
            twoPass(rig.controller->replayPoints(id), position - seconds, position, tare);
        QVERIFY(sameStatistics(page.replayWindowStatistics(id, seconds), expected));
        const WindowStatistics none = page.replayWindowStatistics("vmt620/A1/none", seconds);
        QCOMPARE(none.count, std::uint64_t(0));
        QCOMPARE(none.mean, 0.0);
    }

    // While playing, the cards follow at their own intervals; where playback
    // stops, by the pause button or at the recording's end, they read the
    // stopping point at once, as the cursor and the status table do.
    void cardsReadWherePlaybackStops_data() {
        QTest::addColumn<bool>("toTheEnd");
        QTest::newRow("paused") << false;
        QTest::newRow("at the end") << true;
    }
    void cardsReadWherePlaybackStops() {
        QFETCH(bool, toTheEnd);
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, writeRisingRecording(pathOf(QStringLiteral("rising.tov")))));
        ReplayWorkspace& page = *shown.page;
        const NumericDeck& deck = *page.replayNumericDeck();
        page.seekReplay(2.0, nullptr);
        QCOMPARE(cardText(deck, 0), QStringLiteral("600.000"));

        page.toggleReplayPlayback();
        shown.advance(toTheEnd ? 30.0 : 3.0);
        page.replayPlaybackTick();
        if (!toTheEnd) {
            page.replayPlayPause()->click();
        }
        QVERIFY(!page.playing());
        const double stopped = page.replayPosition();
        QCOMPARE(stopped, toTheEnd ? 20.0 : 5.0);
        const QString expected = QString::number(500.0 + 50.0 * stopped, 'f', 3);
        QCOMPARE(cardText(deck, 0), expected);
        // The card's clock has not moved: nothing else refreshed them.
        QCOMPARE(QString::number(shown.link->model.readings().find(linearChannel(1).id)->lastValue, 'f', 3), expected);
    }

    // A replay card reads at the cursor, and says so: nothing until there is
    // a cursor, never a live value.
    void cardsReadAtTheCursor() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, writeRisingRecording(pathOf(QStringLiteral("cursor.tov")))));
        ReplayWorkspace& page = *shown.page;
        const NumericDeck& deck = *page.replayNumericDeck();
        QVERIFY(!page.replayCursorActive());
        for (std::size_t card = 0; card < deck.cards().size(); ++card) {
            QCOMPARE(cardText(deck, card), QStringLiteral("—"));
            QVERIFY2(!deck.cards()[card].caption->fullText.contains(QStringLiteral("实时值")),
                     qPrintable(deck.cards()[card].caption->fullText));
        }
        QVERIFY2(deck.cards()[0].caption->fullText.contains(QStringLiteral("光标处值")),
                 qPrintable(deck.cards()[0].caption->fullText));

        page.seekReplay(4.0, nullptr);
        QCOMPARE(cardText(deck, 0), QStringLiteral("700.000"));
        emit frameWaveform(page, 0)->replayCursorCleared();
        QCOMPARE(cardText(deck, 0), QStringLiteral("—"));
    }

    // The shown value is the sample nearest the cursor, which may lie just
    // after it; the window of the statistics takes that sample in, so that
    // its maximum is never below the value shown.
    void theCursorWindowHoldsTheShownSample_data() {
        QTest::addColumn<double>("position");
        QTest::addColumn<double>("shown");
        QTest::newRow("nearest sample before the cursor") << 5.004 << 750.0;
        QTest::newRow("nearest sample after the cursor") << 5.006 << 750.5;
        QTest::newRow("on a sample") << 5.0 << 750.0;
    }
    void theCursorWindowHoldsTheShownSample() {
        QFETCH(double, position);
        QFETCH(double, shown);
        PrivateHome home;
        ControllerRig rig;
        ShownReplay page(*rig.controller);
        QVERIFY(page.open(*rig.controller, writeRisingRecording(pathOf(QStringLiteral("window.tov")))));
        const std::string id = linearChannel(1).id;
        page.page->selectReplayChannel(id);
        page.page->seekReplay(position, nullptr);
        const std::optional<ReplayCursorValue> value = page.page->replayCursorValues(id, position);
        QVERIFY(value.has_value());
        QCOMPARE(value->value, shown);
        const WindowStatistics statistics = page.page->replayWindowStatistics(id, 0.1);
        QCOMPARE(statistics.maximum, shown);
        QCOMPARE(cardText(*page.page->replayNumericDeck(), 1), QString::number(shown, 'f', 3));
    }

    // A recording whose samples start at 60 s on the acquisition time base:
    // the acquisition-time card counts from the recording's start, as the
    // cursor does.
    void theTimeCardCountsFromTheRecordingsStart() {
        PrivateHome home;
        ControllerRig rig;
        ShownReplay shown(*rig.controller);
        QVERIFY(shown.open(*rig.controller, writeRisingRecording(pathOf(QStringLiteral("late.tov")), 60.0)));
        ReplayWorkspace& page = *shown.page;
        QCOMPARE(rig.controller->replayTimeOrigin(), 60.0);
        const QJsonObject layout{
            {"version", 1},
            {"cards", QJsonArray{QJsonObject{{"channel", QString::fromStdString(linearChannel(1).id)},
                                             {"type", int(AcquisitionTime)}, {"intervalMs", 100}, {"decimals", 3},
                                             {"width", 280}, {"height", 100}}}}};
        QVERIFY(page.replayNumericDeck()->numericLayoutFromJson(layout));
        page.seekReplay(65.0, nullptr);
        QCOMPARE(cardText(*page.replayNumericDeck(), 0), QStringLiteral("00:00:05.000"));
    }

    // The same recording answered by the cached points of a one-pass read
    // and by its archive: cursor values (ties, gaps, outside) and window
    // statistics.
    void onePassAndArchiveAgree() {
        PrivateHome home;
        ControllerRig rig;
        const std::vector<ChannelDescriptor> channels = linearChannels(1);
        const ChannelDescriptor& channel = channels[0];
        std::vector<SampleBlockPtr> blocks;
        for (std::uint64_t b = 0; b < 6; ++b) {
            std::vector<std::int32_t> codes(700);
            for (std::size_t i = 0; i < codes.size(); ++i) {
                codes[i] = static_cast<std::int32_t>((b * 700 + i) % 97) - 40;
            }
            // A gap before the fourth block.
            blocks.push_back(linearBlock(channel, b * 700 + (b >= 3 ? 50 : 0), std::move(codes),
                                         b == 4 ? SampleFlags::overRange : 0));
        }
        const QString path = pathOf(QStringLiteral("agree.tov"));
        writeRecording(path, channels, blocks);
        QVERIFY(rig.controller->openRecording(path));
        QVERIFY(rig.controller->replayArchive() == nullptr);
        std::vector<double> raw;
        // Read first: the order in which arguments are evaluated is unspecified.
        std::vector<SeriesPoint> points = rig.controller->replayPoints(channel.id, &raw);
        const ReplayChannelCache cache = cacheOfAllPoints(std::move(points), std::move(raw));
        const ReplayArchive archive(path.toStdString(), parseRecordingMetadata);

        for (double t = -0.5; t < 45.0; t += 0.0025) {
            const std::optional<ReplayCursorValue> cached = cachedCursorValue(cache, t);
            const std::optional<ReplayCursorValue> archived = archive.cursorValues(channel.id, t);
            QVERIFY2(cached.has_value() == archived.has_value(), qPrintable(QString::number(t, 'g', 17)));
            if (cached) {
                QCOMPARE(cached->time, archived->time);
                QCOMPARE(cached->value, archived->value);
                QCOMPARE(cached->raw, archived->raw);
                QCOMPARE(cached->overRange, archived->overRange);
            }
        }
        for (const auto& [from, to] : {std::pair(-1.0, 3.0), std::pair(10.0, 30.0), std::pair(20.995, 21.5),
                                       std::pair(35.0, 50.0), std::pair(60.0, 70.0), std::pair(-1.0, 100.0)}) {
            QVERIFY2(sameStatistics(cachedWindowStatistics(cache, from, to), archive.rangeStatistics(channel.id, from, to)),
                     qPrintable(QStringLiteral("%1..%2").arg(from).arg(to)));
        }
    }
};

QTEST_MAIN(ReplayPlaybackTest)
#include "test_replay_playback.moc"
