// The plot deck: frames from the channel set and selection, the lists it
// offers the controller, feeding and freeze through a fake controller, the
// layout JSON with its rejection rules, the saved layouts, the frame controls,
// a rebuild started from a frame's own edit button, and both themes.
#include "core/language.h"
#include "desktop/displays/plot_canvas.h"
#include "desktop/displays/plot_deck.h"
#include "desktop/displays/plot_layout_key.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform.h"
#include "fake_plot_controller.h"
#include "plot_deck_fixture.h"
#include "waveform_fixture.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <algorithm>
#include <memory>

using namespace tovrin;
using namespace tovrin::desktop;

using fixture::channelsNamed;
using fixture::Deck;
using fixture::frameOf;
using fixture::Ids;
using fixture::plain;

namespace {

// A channel whose limits come from its output range. With range 2, offset 0.5 and baseOffset 0.25,
// curveRows expects limits of -1.75 and 2.25: plus and minus 2, shifted by the 0.25 between the
// two offsets. Changing either offset here moves those expected numbers.
ChannelDescriptor bridge(const std::string& id, double range, std::uint64_t rate = 4800) {
    ChannelDescriptor channel = plain(id, "kN", rate);
    channel.sensor.bridgeSettings = BridgeSettings{3, 2.0, range, true};
    channel.scale.outputRange = range;
    channel.scale.offset = 0.5;
    channel.scale.baseOffset = 0.25;
    return channel;
}

// A channel scaled by a point table whose outputs run from 0 to 100. The offset of 2 shifts both
// ends, so curveRows expects limits of 2 and 102, while the minimum span still rests on the width
// of 100.
ChannelDescriptor pointsScale(const std::string& id, std::uint64_t rate = 19200) {
    ChannelDescriptor channel = plain(id, "mm", rate);
    channel.scale.points = {{-1000.0, 0.0}, {1000.0, 100.0}};
    channel.scale.offset = 2.0;
    return channel;
}

// The same point table as pointsScale(), but with a reference frequency set. curveRows uses the
// pair to show that such a channel gets neither limits nor a minimum span, although its points
// alone would give both.
ChannelDescriptor iepe(const std::string& id) {
    ChannelDescriptor channel = pointsScale(id);
    channel.input = InputKind::iepe;
    channel.scale.referenceFrequencyHz = 100.0;
    return channel;
}

// Runs at 1 Hz, which matters in curveRows: a calculated channel takes its minimum span from
// measured channels of the same unit but weighs it with its own rate. It also stays out of the
// settings key, so tests can add or drop one without switching to another saved layout.
ChannelDescriptor calculated(const std::string& id, const std::string& unit) {
    ChannelDescriptor channel = plain(id, unit, 1);
    channel.calculated = true;
    return channel;
}

// The voltage channel that belongs to a bridge, with the id built from the bridge's own, as in
// "A/voltage". It sets deviceCalculated, not calculated: the deck leaves such channels out of its
// frames, whereas calculated() channels can be drawn.
ChannelDescriptor deviceVoltage(const std::string& bridgeId) {
    ChannelDescriptor channel = plain(bridgeId + kVoltageChannelSuffix, "V");
    channel.deviceCalculated = true;
    return channel;
}

// A frame that passes the layout rules as it stands, provided the deck knows its channels: it has
// a place, low is below high and the title is not blank. A test can therefore spoil one key and
// know that this key caused the rejection.
QJsonObject frameJson(const QJsonArray& channels, const QString& title = "图") {
    return QJsonObject{{"title", title}, {"channels", channels}, {"autoY", true},
                       {"low", -1.0},    {"high", 1.0},          {"x", 0.0},
                       {"y", 0.0},       {"width", 1.0},         {"height", 0.5}};
}

// Wraps frames in a version 2 layout. Arrangement 0 places frames freely and 2 overlays them in
// one; the choice decides some rules, such as how many channels a lone frame may hold.
QJsonObject layoutJson(const QJsonArray& frames, int arrangement = 0) {
    return QJsonObject{{"version", 2}, {"layout", "free"}, {"frames", frames}, {"arrangement", arrangement}};
}

// insert() replaces a key that is already there and adds one that is not. "low" set to 1.0 thus
// overwrites -1.0 and meets the high of 1.0, while "displaySeconds" is added to a frame that had
// none.
QJsonObject withFrameKey(const QString& key, const QJsonValue& value) {
    QJsonObject frame = frameJson({"a"});
    frame.insert(key, value);
    return layoutJson({frame});
}

// Reads through a settings object of its own, which sees what the deck wrote because QSettings
// objects of one organisation and application share their values within a process. A key that was
// never written gives an empty array, which the tests take as "not saved".
QByteArray savedLayout(const QString& key) {
    return QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement")).value(key).toByteArray();
}

} // namespace

// Each test builds its own decks, so what can leak from one test to the next is global: the saved
// settings, the theme and the language. init() and cleanup() reset these three. The settings
// folder is a member so that it outlives all the tests.
class PlotDeckTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsFolder_;

private slots:
    // Qt Test runs this once, ahead of the first init(). The order matters, because init() clears
    // the application's settings and must find them already redirected to the temporary folder.
    void initTestCase() { fixture::usePrivateSettings(settingsFolder_); }
    // Runs before every test and every data row. Many tests reuse ids such as "a" and "b", and a
    // deck loads the layout saved for its channel ids, so without the clear() a test could start
    // with the frames of an earlier one.
    void init() {
        setTheme(Theme::Light, false);
        QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement")).clear();
    }
    // framesLineUp() installs other languages, while other tests compare Chinese texts such as the
    // default frame title. Qt Test calls cleanup() after a failed test too, so a failure there
    // cannot carry its language into the next test.
    void cleanup() { installLanguage(QCoreApplication::instance(), QStringLiteral("zh_CN")); }

    // --- Channels

    void firstChannelSetShowsTheSelection() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"A", "B"}), "B");
        QCOMPARE(d.frameCount(), std::size_t(1));
        QCOMPARE(d.deck->frameSpecs().front().title, QStringLiteral("时域波形"));
        QCOMPARE(d.shown(0), Ids{"B"});
        // The first frame uses the deck's primary waveform rather than a new one. Other tests rely
        // on this when they drive frame 0 through d.primary, and rebuildFromTheEditButton() checks
        // that it still holds after the canvas is replaced.
        QCOMPARE(d.waveform(0), d.primary);
        QCOMPARE(d.deck->minimumHeight(), 200);
        QCOMPARE(d.deck->plotChannelIds(), Ids{"B"});
    }

    void deviceCalculatedChannelsAreNeverDrawn() {
        Deck d;
        std::vector<ChannelDescriptor> channels{bridge("A", 2), deviceVoltage("A"), plain("B")};
        QSignalSpy changed(d.deck.get(), &PlotDeck::configurationChanged);
        // The requested selection cannot be drawn, so the deck settles on "A". Asking for it again
        // below changes nothing, as "A" is already selected, and therefore must not emit a signal.
        d.deck->setPlotChannels(channels, "A/voltage");
        QCOMPARE(d.deck->selectedChannelId(), std::string("A"));
        QCOMPARE(d.shown(0), Ids{"A"});
        // Setting the channels may already have emitted the signal. Clearing the spy makes the
        // count below speak for setSelectedChannel() alone.
        changed.clear();
        d.deck->setSelectedChannel("A/voltage");
        QCOMPARE(changed.count(), 0);
        QCOMPARE(d.deck->plotChannelIds(), Ids{"A"});
        double interval = 0.0;
        // The id is in the channel list, yet no curve is built for it, the same answer as for an
        // id the deck does not know.
        QVERIFY(!d.deck->buildCurve("A/voltage", nullptr, 10, interval).has_value());
    }

    // Within one channel set (a calculated channel does not change the
    // key), a dropped channel leaves every frame; an emptied frame shows the
    // selection.
    void droppedChannelsArePruned() {
        Deck d;
        std::vector<ChannelDescriptor> withCalculated = channelsNamed({"A", "B", "C"});
        withCalculated.push_back(calculated("D", "N"));
        d.deck->setPlotChannels(withCalculated, "A");
        const QString key = d.deck->settingsKey();
        d.deck->setLayout({frameOf({"B", "D"}), frameOf({"D"})}, 0, std::nullopt);
        // The selection moves from A to C in the same call that drops D. Frame 0 goes from {B, D}
        // to {B}; frame 1 loses its sole channel and must take C, which shows that the refill uses
        // the new selection and not the old one.
        d.deck->setPlotChannels(channelsNamed({"A", "B", "C"}), "C");
        QCOMPARE(d.deck->settingsKey(), key);
        QCOMPARE(d.deck->frameSpecs().at(0).channels, Ids{"B"});
        QCOMPARE(d.deck->frameSpecs().at(1).channels, Ids{"C"});
        QCOMPARE(d.shown(1), Ids{"C"});
    }

    // Selecting the channel that is already selected is silent; a real change is announced once.
    // The default frame then shows the new channel in the same Waveform object, so pointers taken
    // from frameWaveforms() survive a change of selection.
    void newSelectionKeepsTheWaveforms() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"A", "B"}), "A");
        const std::vector<WaveformBinding> before = d.deck->frameWaveforms();
        QSignalSpy changed(d.deck.get(), &PlotDeck::configurationChanged);
        d.deck->setSelectedChannel("A");
        QCOMPARE(changed.count(), 0);
        d.deck->setSelectedChannel("B");
        QCOMPARE(changed.count(), 1);
        QCOMPARE(d.waveform(0), before.front().waveform);
        QCOMPARE(d.shown(0), Ids{"B"});
    }

    void plotWindowsFollowTheFrames() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"A", "B"}), "A");
        PlotFrameSpec whole = frameOf({"B"});
        whole.autoX = true;
        d.deck->setLayout({frameOf({"A"}, 2.0), whole}, 0, std::nullopt);
        const std::vector<PlotWindowRequest> windows = d.deck->plotWindows();
        QCOMPARE(windows.size(), std::size_t(2));
        QCOMPARE(windows[0], (PlotWindowRequest{{"A"}, 2.0}));
        // A frame with autoX asks for 0 seconds, which stands for the whole run. Its own
        // displaySeconds plays no part in the request.
        QCOMPARE(windows[1], (PlotWindowRequest{{"B"}, 0.0}));
    }

    // In arrangement 2 the two frames are drawn as one. B is in both and must appear once, and the
    // result is ordered A, B, D although the frames name B, A and D, B. C is in the channel set
    // but in no frame, so it stays out.
    void overlayShowsEveryChannelOnce() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"A", "B", "C", "D"}), "A");
        d.deck->setLayout({frameOf({"B", "A"}), frameOf({"D", "B"})}, 2, std::nullopt);
        QCOMPARE(d.frameCount(), std::size_t(1));
        QCOMPARE(d.shown(0), (Ids{"A", "B", "D"}));
        QCOMPARE(d.deck->arrangement(), 2);
    }

    // The deck never hands the controller more than 16 channels: a layout
    // that would show more is ignored, a frame that follows the selection
    // counting as one more.
    void atMostSixteenChannels_data() {
        QTest::addColumn<int>("ids");
        QTest::addColumn<bool>("following");
        QTest::addColumn<bool>("taken");
        QTest::newRow("16") << 16 << false << true;
        QTest::newRow("17") << 17 << false << false;
        QTest::newRow("15 and a following frame") << 15 << true << true;
        // The selected c0 is already among the 16 chosen channels, so no 17th channel would really
        // be drawn. The following frame is still counted as one more, 16 + 1 = 17, since the
        // selection may later move to a channel outside the layout.
        QTest::newRow("16 and a following frame") << 16 << true << false;
    }
    void atMostSixteenChannels() {
        QFETCH(int, ids);
        QFETCH(bool, following);
        QFETCH(bool, taken);
        Deck d;
        Ids all;
        // The deck knows all 17 channels, so a layout refused below is refused for its number of
        // channels and not for an unknown id.
        for (int i = 0; i < 17; ++i) {
            all.push_back("c" + std::to_string(i));
        }
        d.deck->setPlotChannels(channelsNamed(all), "c0");
        const Ids chosen(all.begin(), all.begin() + ids);
        // Two frames are used because a lone free frame is split into one frame per channel. With
        // 17 ids the halves hold 8 and 9, with 15 they hold 7 and 8.
        const auto middle = chosen.begin() + ids / 2;
        std::vector<PlotFrameSpec> frames{frameOf(Ids(chosen.begin(), middle)), frameOf(Ids(middle, chosen.end()))};
        if (following) {
            PlotFrameSpec follower = frameOf({});
            follower.followSelection = true;
            frames.push_back(follower);
        }

        d.deck->setLayout(frames, 0, std::nullopt);

        // A refused layout leaves the default one in place: a single frame with the selected c0.
        // The ids are sorted as strings, so "c10" comes before "c2" and the expected list needs
        // the same sorting.
        Ids shown = taken ? chosen : Ids{"c0"};
        std::sort(shown.begin(), shown.end()); // as the deck lists them
        QCOMPARE(d.deck->plotChannelIds(), shown);
        QCOMPARE(d.deck->frameSpecs().size(), taken ? frames.size() : std::size_t(1));
    }

    // --- Feeding

    void framesGetTheirOwnWindows() {
        Deck d;
        fixture::FakePlotController controller;
        fixture::wire(controller, *d.deck);
        controller.history["A"] = fixture::ramp(30.0);
        controller.elapsed = 30.0;
        controller.running = true;
        d.deck->setPlotChannels(channelsNamed({"A"}), "A");
        d.deck->setLayout({frameOf({"A"}, 10.0), frameOf({"A"}, 2.0)}, 0, std::nullopt);
        controller.refresh();
        // Both frames show the same channel but must be fed their own windows from one refresh: 30
        // - 10 = 20 s and 30 - 2 = 28 s. The references point into the waveforms' current series
        // and are read before updateLive() below hands over new ones.
        const std::vector<SeriesPoint>& ten = d.waveform(0)->series().front().points;
        const std::vector<SeriesPoint>& two = d.waveform(1)->series().front().points;
        QCOMPARE(ten.front().time, 20.0);
        QCOMPARE(two.front().time, 28.0);
        QVERIFY(d.waveform(0)->isLive());

        // A window the snapshot has no series for gets the status points.
        AcquisitionSnapshot snapshot;
        snapshot.elapsedSeconds = 30.0;
        ChannelLiveStatus status;
        status.id = "A";
        status.points = {{1.0, 1.0, 0, 0}};
        // The window of 2.0000001 s is close to the frame's 2.0 s but does not count as the same.
        // The frame must therefore show the status point at 1.0 s and not the series point at 5.0
        // s.
        status.series.push_back({2.0000001, 0.0, {{5.0, 5.0, 0, 0}}});
        snapshot.channels.push_back(status);
        d.deck->updateLive(snapshot);
        QCOMPARE(d.waveform(1)->series().front().points.front().time, 1.0);
    }

    // The minimum span is the full width of the limits times 0.0075 times a factor N that grows
    // with the sample rate. The rows use N = 0.1 at 1 Hz, 0.5 at 4800 Hz, 1 at 19200 Hz and 1.5 at
    // 76800 Hz. For bridge b the width is 4, so 4 x 0.0075 x 0.5 = 0.015.
    void curveRows_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("hasLimits");
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<double>("minimumSpan");
        // List: bridge b (4800 Hz, range 2), points p (19200 Hz), iepe i,
        // raw r (invalid scale), slow s (1 Hz, range 2), fast f (76800 Hz,
        // range 2), calculated c in kN, calculated m in mm, calculated z in
        // an unused unit, and n9 (the ninth channel).
        QTest::newRow("bridge output range") << "b"
                                             << "kN" << QColor("#3876ce") << true << -1.75 << 2.25 << 0.015;
        // The table is 100 wide and N is 1 at 19200 Hz, so the span is 100 x 0.0075 = 0.75. The
        // offset shifts the limits to 2 and 102 but leaves the span alone.
        QTest::newRow("points scale") << "p"
                                      << "mm" << QColor("#33846d") << true << 2.0 << 102.0 << 0.75;
        QTest::newRow("reference frequency") << "i"
                                             << "mm" << QColor("#c8102e") << false << 0.0 << 0.0 << 0.0;
        // With an invalid scale the curve shows raw values: its unit becomes "count" instead of
        // the channel's own, and there are no limits and no span.
        QTest::newRow("no valid scale") << "r"
                                        << "count" << QColor("#8a4cb5") << false << 0.0 << 0.0 << 0.0;
        // Same range as b, so the same limits; the rate alone lowers the span, from 0.015 to 0.1 x
        // 2 x 0.015 = 0.003. Here 2 is the range, half the width, which is why the factor is 0.015
        // and not 0.0075.
        QTest::newRow("N at 1 Hz") << "s"
                                   << "kN" << QColor("#bf770e") << true << -1.75 << 2.25 << 0.1 * 2 * 0.015;
        QTest::newRow("N at 76800 Hz")
            << "f"
            << "kN" << QColor("#16858a") << true << -1.75 << 2.25 << 1.5 * 2 * 0.015;
        // Calculated channels at 1 Hz inherit with their own N (0.1).
        QTest::newRow("calculated inherits the largest")
            << "c"
            << "kN" << QColor("#ba4884") << false << 0.0 << 0.0 << 0.1 * 2 * 0.015;
        // Two channels have the unit mm, p with its 100 wide table and i with a reference
        // frequency and no span. The value comes from p: 0.1 x 100 x 0.0075 = 0.075.
        QTest::newRow("calculated inherits points")
            << "m"
            << "mm" << QColor("#576274") << false << 0.0 << 0.0 << 0.1 * 100 * 0.0075;
        // Colours follow the position in the channel list, and there are eight. z is at index 8,
        // so it starts again with the colour of b. No measured channel has the unit Pa, so there
        // is no span to inherit.
        QTest::newRow("palette wraps") << "z"
                                       << "Pa" << QColor("#3876ce") << false << 0.0 << 0.0 << 0.0;
        // At index 9 the palette would give the second colour, the one of p. The colour set in the
        // appearance takes precedence.
        QTest::newRow("user colour") << "n9"
                                     << "N" << QColor("#123456") << false << 0.0 << 0.0 << 0.0;
    }
    void curveRows() {
        QFETCH(QString, id);
        QFETCH(QString, unit);
        QFETCH(QColor, colour);
        QFETCH(bool, hasLimits);
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(double, minimumSpan);
        Deck d;
        ChannelDescriptor raw = plain("r");
        raw.scale.valid = false;
        ChannelDescriptor n9 = plain("n9");
        // Without an output range there is nothing to derive limits or a span from, so the row for
        // n9 expects none and tests the colour.
        n9.scale.outputRange = std::nullopt;
        std::vector<ChannelDescriptor> channels{bridge("b", 2),
                                                pointsScale("p"),
                                                iepe("i"),
                                                raw,
                                                bridge("s", 2, 1),
                                                bridge("f", 2, 76800),
                                                calculated("c", "kN"),
                                                calculated("m", "mm"),
                                                calculated("z", "Pa"),
                                                n9};
        d.deck->setPlotChannels(channels, "b");
        PlotAppearance appearance;
        appearance.curveColors["n9"] = QColor("#123456");
        // The frame shows b alone, yet curves are built below for all the ids in the list:
        // buildCurve() needs a channel to be known, not to be shown. The custom colour reaches the
        // deck through the appearance passed here.
        d.deck->setLayout({frameOf({"b"})}, 0, appearance);
        double interval = 0.01;
        const std::optional<WaveformSeries> curve =
            d.deck->buildCurve(id.toStdString(), nullptr, 10, interval);
        QVERIFY(curve.has_value());
        QCOMPARE(curve->unit, unit);
        QCOMPARE(curve->color, colour);
        QCOMPARE(curve->hasLimits, hasLimits);
        if (hasLimits) {
            QCOMPARE(curve->lowLimit, low);
            QCOMPARE(curve->highLimit, high);
        }
        // An absolute tolerance, because several rows expect exactly 0, where QCOMPARE's relative
        // comparison of doubles would allow no deviation, and because the other values are
        // products that may round differently from the deck's.
        QVERIFY2(std::abs(curve->minimumSpan - minimumSpan) < 1e-12,
                 qPrintable(QString::number(curve->minimumSpan)));
        QCOMPARE(curve->label, QStringLiteral("name ") + id);
        // No status was passed, so the curve carries its unit, colour, limits and label but no
        // points.
        QVERIFY(curve->points.empty());
    }

    void missingStatusesAndLeftChannels() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"A", "B"}), "A");
        d.deck->setLayout({frameOf({"A", "B"}, 10, "双")}, 2, std::nullopt);
        AcquisitionSnapshot snapshot;
        // With a negative elapsed time the snapshot gives no usable end of the display. The frame
        // must fall back to 7.5 s, the last time in A's status, as checked through lastElapsed().
        snapshot.elapsedSeconds = -1.0;
        ChannelLiveStatus status;
        status.id = "A";
        status.lastTime = 7.5;
        status.notice = "no data";
        status.points = {{7.5, 1.0, 0, 0}};
        snapshot.channels.push_back(status);
        d.deck->updateLive(snapshot);
        const std::vector<WaveformSeries>& curves = d.waveform(0)->series();
        QCOMPARE(curves.size(), std::size_t(2));
        QCOMPARE(curves[0].points.size(), std::size_t(1));
        QCOMPARE(curves[0].error, QStringLiteral("no data"));
        // B has no status in the snapshot. Its curve stays in the list without points, so the
        // frame still has one curve for each of its channels.
        QVERIFY(curves[1].points.empty());
        QVERIFY(!d.waveform(0)->isLive());
        QCOMPARE(d.waveform(0)->lastElapsed(), 7.5);
        double interval = 0.0;
        QVERIFY(!d.deck->buildCurve("gone", nullptr, 10, interval).has_value());
    }

    // --- Freeze

    void frozenFramesTakeTheCoveringSnapshot_data() {
        // A frozen frame draws from the shortest kept span that covers its window. For 10 s that
        // is 20 s, so the points start at 60 - 20 = 40 s. For 0.25 s they would start at 59.75 s,
        // and the ramp's first point after that is 59.8 s. For 0.3 s the next span is 1 s, giving
        // 59 s.
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("autoX");
        QTest::addColumn<double>("firstTime");
        QTest::newRow("10 s from 20 s") << 10.0 << false << 40.0;
        QTest::newRow("0.25 s from 0.25 s") << 0.25 << false << 59.8;
        QTest::newRow("0.3 s from 1 s") << 0.3 << false << 59.0;
        // With autoX the 10 s of the frame do not matter: the points start at 0, the beginning of
        // the run.
        QTest::newRow("auto X from the whole run") << 10.0 << true << 0.0;
    }
    void frozenFramesTakeTheCoveringSnapshot() {
        QFETCH(double, seconds);
        QFETCH(bool, autoX);
        QFETCH(double, firstTime);
        Deck d;
        fixture::FakePlotController controller;
        fixture::wire(controller, *d.deck);
        controller.history["A"] = fixture::ramp(60.0);
        controller.elapsed = 60.0;
        d.deck->setPlotChannels(channelsNamed({"A"}), "A");
        PlotFrameSpec frame = frameOf({"A"}, seconds);
        frame.autoX = autoX;
        d.deck->setLayout({frameOf({"A"}), frame}, 0, std::nullopt);
        controller.refresh();
        // Taken while still live. Freezing swaps in longer series, and the right edge of the
        // picture must not move when it does.
        const double freezeTime = d.primary->visibleTimeRange().second;
        d.deck->freeze(controller.freezeSnapshots(PlotDeck::frozenSpans));
        QVERIFY(d.deck->isFrozen());
        QVERIFY(std::abs(d.waveform(1)->series().front().points.front().time - firstTime) < 1e-9);
        QCOMPARE(d.primary->visibleTimeRange().second, freezeTime);
    }

    // Frozen while its snapshots are still built: the frames keep what they
    // show, also a frame whose span changes meanwhile (not blanked); the
    // snapshots then come in at the time the display was frozen, though the
    // acquisition went on.
    void heldFreezeKeepsThePictureUntilItsSnapshots_data() {
        // The snapshots arrive when the run has reached 61 s, so their points start at 61 - 20 =
        // 41 s for the 10 s frame. After a change to 0.25 s they start past 60.75 s, at the ramp
        // point 60.8 s.
        QTest::addColumn<double>("spanMeanwhile"); // 0: unchanged
        QTest::addColumn<double>("firstTime");
        QTest::newRow("span unchanged") << 0.0 << 41.0;
        QTest::newRow("span changed meanwhile") << 0.25 << 60.8;
    }
    void heldFreezeKeepsThePictureUntilItsSnapshots() {
        QFETCH(double, spanMeanwhile);
        QFETCH(double, firstTime);
        Deck d;
        fixture::FakePlotController controller;
        fixture::wire(controller, *d.deck);
        controller.history["A"] = fixture::ramp(60.0);
        controller.elapsed = 60.0;
        d.deck->setPlotChannels(channelsNamed({"A"}), "A");
        d.deck->setLayout({frameOf({"A"}), frameOf({"A"}, 10.0)}, 0, std::nullopt);
        controller.refresh();
        const double freezeTime = d.primary->visibleTimeRange().second;
        // A copy, while "held" below is a reference into the waveform. Comparing the two shows
        // whether the frame was fed anything during the wait.
        const std::vector<SeriesPoint> shown = d.waveform(1)->series().front().points;
        QVERIFY(!shown.empty());

        d.deck->holdForFreeze();
        QVERIFY(d.deck->isFrozen());
        QVERIFY(d.deck->awaitsFrozenSnapshots());
        if (spanMeanwhile > 0.0) {
            // A span change on a frozen deck normally makes it choose another snapshot. None has
            // arrived yet, so the frame must go on showing its old points instead of an empty
            // list.
            d.waveform(1)->setDisplaySeconds(spanMeanwhile);
        }
        const std::vector<SeriesPoint>& held = d.waveform(1)->series().front().points;
        QCOMPARE(held.size(), shown.size());
        QCOMPARE(held.front().time, shown.front().time);

        controller.history["A"] = fixture::ramp(61.0);
        controller.elapsed = 61.0;
        // Completes the freeze begun by holdForFreeze(). The snapshots reach to 61 s, but the
        // visible range must still end where it did at the hold.
        d.deck->freeze(controller.freezeSnapshots(PlotDeck::frozenSpans));
        QVERIFY(!d.deck->awaitsFrozenSnapshots());
        QCOMPARE(d.primary->visibleTimeRange().second, freezeTime);
        QVERIFY(std::abs(d.waveform(1)->series().front().points.front().time - firstTime) < 1e-9);
        d.deck->resumeLive();
        QVERIFY(!d.deck->isFrozen());
        QVERIFY(!d.deck->awaitsFrozenSnapshots());
    }

    void frozenSpanChangesRefeedOnlyWhenTheSnapshotChanges() {
        Deck d;
        fixture::FakePlotController controller;
        // The controller is not wired to the deck here and serves just to make the snapshots. The
        // new points below must therefore come from the snapshots the deck kept when it was
        // frozen.
        controller.history["A"] = fixture::ramp(60.0);
        controller.elapsed = 60.0;
        d.deck->setPlotChannels(channelsNamed({"A"}), "A");
        d.deck->setLayout({frameOf({"A"}), frameOf({"A"})}, 0, std::nullopt);
        d.deck->freeze(controller.freezeSnapshots(PlotDeck::frozenSpans));
        Waveform* second = d.waveform(1);
        second->setSeries({}, false, false, std::nullopt, 60.0, 0.1); // a mark: fed again or not
        // 15 s is still covered by the 20 s snapshot the frame already uses, so the deck must not
        // feed it and the empty list stays. 30 s needs a longer one, which starts at 0.0 because
        // the run is 60 s long.
        second->setDisplaySeconds(15.0);
        QVERIFY(second->series().empty());
        second->setDisplaySeconds(30.0);
        QCOMPARE(second->series().front().points.front().time, 0.0);
        d.deck->resumeLive();
        QVERIFY(!d.deck->isFrozen());
    }

    void shortFrozenListsReadAsEmpty() {
        Deck d;
        fixture::FakePlotController controller;
        controller.history["A"] = fixture::ramp(60.0);
        controller.elapsed = 60.0;
        d.deck->setPlotChannels(channelsNamed({"A"}), "A");
        PlotFrameSpec whole = frameOf({"A"});
        whole.autoX = true;
        d.deck->setLayout({frameOf({"A"}, 0.25), frameOf({"A"}, 60), whole}, 0, std::nullopt);
        // Fewer spans than the deck expects. The 0.25 s frame finds its own, with the points 59.8,
        // 59.9 and 60.0. The 60 s frame and the autoX frame find none and must come out empty,
        // neither reading past the list nor making do with the 5 s span.
        const double spans[] = {0.25, 1, 5};
        d.deck->freeze(controller.freezeSnapshots(spans));
        QCOMPARE(d.waveform(0)->series().front().points.size(), std::size_t(3));
        QVERIFY(d.waveform(1)->series().front().points.empty());
        QVERIFY(d.waveform(2)->series().front().points.empty());
    }

    // --- Layout JSON

    void layoutRoundTrips() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"a", "b", "c"}), "a");
        PlotFrameSpec first = frameOf({"b", "c"}, 2.5, "载荷");
        first.autoY = false;
        first.low = -3;
        first.high = 4;
        PlotFrameSpec following;
        following.followSelection = true;
        following.autoX = true;
        PlotAppearance appearance;
        appearance.curveColors["b"] = QColor("#102030");
        appearance.background = QColor("#fefefe");
        // Arrangement 1 puts the frames side by side. The JSON has arrangement 0 with the places
        // written out: two widths of 0.495 and a gap of 0.01, so the second frame starts at 0.505
        // and ends at 1.
        d.deck->setLayout({first, following}, 1, appearance);
        const QJsonObject json = d.deck->plotLayoutToJson(false);
        QCOMPARE(json.value("arrangement").toInt(), 0);

        Deck e;
        // The second deck selects c where the first selected a. The following frame then shows c
        // after loading, which proves that the JSON stored the following itself and not the
        // channel shown at the time.
        e.deck->setPlotChannels(channelsNamed({"a", "b", "c"}), "c");
        QVERIFY(e.deck->plotLayoutFromJson(json));
        QCOMPARE(e.deck->plotLayoutToJson(false), json);
        QCOMPARE(e.deck->frameSpecs().at(0).x, 0.0);
        QCOMPARE(e.deck->frameSpecs().at(1).x, 0.505);
        QCOMPARE(e.deck->frameSpecs().at(0).width, 0.495);
        QCOMPARE(e.shown(1), Ids{"c"});
        QCOMPARE(e.deck->curveColors().at("b"), QColor("#102030"));
        QCOMPARE(e.deck->backgroundColor(), QColor("#fefefe"));

        // Resolved for a recording: the following frame shows the selection.
        const QJsonArray resolved = e.deck->plotLayoutToJson(true).value("frames").toArray();
        QCOMPARE(resolved.at(1).toObject().value("channels").toArray(), QJsonArray{"c"});
        QVERIFY(!resolved.at(1).toObject().contains("followSelection"));
    }

    // Values left at their defaults are not written. The default frame does change with the
    // selection, yet its JSON has no followSelection key: that key marks frames set to follow
    // explicitly. The overlay's place is written even when it fills the whole canvas.
    void omissionRules() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"a"}), "a");
        const QJsonObject json = d.deck->plotLayoutToJson(false);
        const QJsonObject frame = json.value("frames").toArray().at(0).toObject();
        QVERIFY(!frame.contains("displaySeconds"));
        QVERIFY(!frame.contains("autoX"));
        QVERIFY(!frame.contains("followSelection"));
        QVERIFY(!json.contains("appearance"));
        QCOMPARE(json.value("version").toInt(), 2);
        QCOMPARE(json.value("layout").toString(), QStringLiteral("free"));
        QCOMPARE(json.value("overlay").toObject(),
                 (QJsonObject{{"x", 0.0}, {"y", 0.0}, {"width", 1.0}, {"height", 1.0}}));
    }

    void layoutRules_data() {
        QTest::addColumn<QJsonObject>("layout");
        QTest::addColumn<bool>("replay");
        QTest::addColumn<bool>("accepted");
        QJsonObject noArrangement = layoutJson({frameJson({"a"})});
        noArrangement.remove("arrangement");
        QJsonObject version3 = layoutJson({frameJson({"a"})});
        version3.insert("version", 3);
        QJsonArray nine;
        for (int i = 0; i < 9; ++i) {
            nine.append(frameJson({"a"}));
        }
        QJsonArray seventeen;
        QJsonArray allSixteen;
        for (int i = 0; i < 17; ++i) {
            // Goes through frameJson() to get the id as a JSON value. The result is a flat list of
            // 17 ids for a single frame.
            seventeen.append(frameJson({QStringLiteral("c%1").arg(i)}).value("channels").toArray().at(0));
        }
        // 9 and 8 ids, 17 together. Spread over two frames they do not run into the rule for a
        // lone free frame, so the total is what gets the layout refused.
        QJsonArray twoFrames{frameJson({"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"}),
                             frameJson({"c9", "c10", "c11", "c12", "c13", "c14", "c15", "c16"})};
        QJsonObject followingFrame = frameJson({});
        followingFrame.insert("followSelection", true);
        QJsonObject version1 = layoutJson({QJsonObject{{"title", "x"}, {"channels", QJsonArray{"a"}}}});
        version1.insert("version", 1);
        // Places a frame by its left edge and width to test the right border. 0.5 + 0.500001
        // passes as rounding, 0.5 + 0.50001 does not, so the tolerance lies between a millionth
        // and a hundred-thousandth of the width.
        const auto rect = [](double x, double width) {
            QJsonObject frame = frameJson({"a"});
            frame.insert("x", x);
            frame.insert("width", width);
            return layoutJson({frame});
        };
        QJsonObject overlay = layoutJson({frameJson({"a"})});
        overlay.insert("overlay", QJsonObject{{"x", 0.5}, {"y", 0.0}, {"width", 0.50001}, {"height", 1.0}});

        QTest::newRow("valid") << layoutJson({frameJson({"a"})}) << false << true;
        QTest::newRow("version 1 unplaced") << version1 << false << true;
        QTest::newRow("missing arrangement") << noArrangement << false << false;
        QTest::newRow("arrangement 3") << layoutJson({frameJson({"a"})}, 3) << false << false;
        QTest::newRow("version 3") << version3 << false << false;
        QTest::newRow("no frames") << layoutJson({}) << false << false;
        QTest::newRow("9 frames") << layoutJson(nine) << false << false;
        QTest::newRow("64-character title") << withFrameKey("title", QString(64, 'x')) << false << true;
        QTest::newRow("65-character title") << withFrameKey("title", QString(65, 'x')) << false << false;
        QTest::newRow("blank title") << withFrameKey("title", "   ") << false << false;
        QTest::newRow("seconds 60") << withFrameKey("displaySeconds", 60.0) << false << true;
        QTest::newRow("seconds 60.5") << withFrameKey("displaySeconds", 60.5) << false << false;
        QTest::newRow("seconds 0.09") << withFrameKey("displaySeconds", 0.09) << false << false;
        // low becomes 1.0, equal to high. Equality is refused as well, since such an axis would
        // have no height.
        QTest::newRow("low not below high") << withFrameKey("low", 1.0) << false << false;
        QTest::newRow("width 0.500001") << rect(0.5, 0.500001) << false << true;
        QTest::newRow("width 0.50001") << rect(0.5, 0.50001) << false << false;
        QTest::newRow("overlay too wide") << overlay << false << false;
        QTest::newRow("unknown id") << layoutJson({frameJson({"a", "nope"})}) << false << false;
        QTest::newRow("17 ids") << layoutJson(twoFrames) << false << false;
        // Arrangement 2 keeps a lone frame in one piece, so the row tests the limit on channels
        // and not the split into separate frames.
        QTest::newRow("17 ids in one frame") << layoutJson({frameJson(seventeen)}, 2) << false << false;
        // A lone free frame is split into one frame per channel. Nine channels would make nine
        // frames, which the row "9 frames" shows to be too many. Overlaid, as in the next row, the
        // same frame stays whole and is accepted.
        QTest::newRow("lone free frame of 9")
            << layoutJson({frameJson({"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"})}) << false
            << false;
        QTest::newRow("overlaid frame of 9")
            << layoutJson({frameJson({"c0", "c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8"})}, 2) << false
            << true;
        QTest::newRow("following live") << layoutJson({followingFrame}) << false << true;
        // The layout of the row before, refused only because the deck is a replay deck: there a
        // frame must name its channels.
        QTest::newRow("following replay") << layoutJson({followingFrame}) << true << false;
        QTest::newRow("only device-calculated") << layoutJson({frameJson({"a/voltage"})}) << false << false;
        // The frame with nothing drawable is dropped and the other one kept. In the row before no
        // frame would remain, so that layout is refused as a whole.
        QTest::newRow("device-calculated frame left out")
            << layoutJson({frameJson({"a/voltage"}), frameJson({"a"})}) << false << true;
        QTest::newRow("empty frame") << layoutJson({frameJson({})}) << false << false;
    }
    void layoutRules() {
        QFETCH(QJsonObject, layout);
        QFETCH(bool, replay);
        QFETCH(bool, accepted);
        Deck d(replay);
        std::vector<ChannelDescriptor> channels{bridge("a", 2), deviceVoltage("a")};
        // The deck knows c0 to c16, so the rows with 17 ids fail on the count. "nope" is left as
        // the one id that fails for being unknown.
        for (int i = 0; i < 17; ++i) {
            channels.push_back(plain("c" + std::to_string(i)));
        }
        d.deck->setPlotChannels(channels, "a");
        const QJsonObject before = d.deck->plotLayoutToJson(false);
        QSignalSpy changed(d.deck.get(), &PlotDeck::configurationChanged);
        // Loading is all or nothing. An accepted layout is announced by one signal; a refused one
        // emits none and leaves the deck's own layout exactly as it was, which the comparison with
        // "before" checks.
        QCOMPARE(d.deck->plotLayoutFromJson(layout), accepted);
        QCOMPARE(changed.count(), accepted ? 1 : 0);
        if (!accepted) {
            QCOMPARE(d.deck->plotLayoutToJson(false), before);
        }
    }

    void layoutDetails() {
        Deck d;
        std::vector<ChannelDescriptor> channels = channelsNamed({"a", "b", "c"});
        channels.push_back(deviceVoltage("a"));
        d.deck->setPlotChannels(channels, "a");

        // Version 1 frames are placed as stacked rows.
        QJsonObject version1 =
            layoutJson({QJsonObject{{"title", "x"}, {"channels", QJsonArray{"a"}}},
                        QJsonObject{{"title", "y"}, {"channels", QJsonArray{"a/voltage", "b"}}},
                        QJsonObject{{"title", "z"}, {"channels", QJsonArray{"a/voltage"}}}});
        // Of the three frames the last holds nothing drawable and is dropped before the rows are
        // placed. Two rows remain, so the second starts at 0.5 and is 0.49 high; with three rows
        // it would have started higher up.
        version1.insert("version", 1);
        version1.insert("appearance",
                        QJsonObject{{"curves", QJsonObject{{"a", "#80ff0000"}, {"b", "#00ff00"}}},
                                    {"background", "#7f000000"}});
        QVERIFY(d.deck->plotLayoutFromJson(version1));
        QCOMPARE(d.deck->frameSpecs().size(), std::size_t(2));
        QCOMPARE(d.deck->frameSpecs().at(1).channels, Ids{"b"});
        QCOMPARE(d.deck->frameSpecs().at(1).y, 0.5);
        QCOMPARE(d.deck->frameSpecs().at(1).height, 0.49);
        // Colours with transparency are not taken: the curve colour "#80ff0000" is left out and
        // the background "#7f000000" gives way to white. The opaque "#00ff00" beside them is kept,
        // so one bad colour does not cost the whole appearance.
        QCOMPARE(d.deck->curveColors().count("a"), std::size_t(0));
        QCOMPARE(d.deck->curveColors().at("b"), QColor("#00ff00"));
        QCOMPARE(d.deck->backgroundColor(), QColor(Qt::white));

        // One free frame of three channels becomes three named frames.
        d.deck->setLayout({frameOf({"a", "b", "c"})}, 0, std::nullopt);
        QCOMPARE(d.frameCount(), std::size_t(3));
        QCOMPARE(d.deck->frameSpecs().at(2).title, QStringLiteral("name c"));
        QCOMPARE(d.deck->frameSpecs().at(2).channels, Ids{"c"});
        // Overlaid, the same three channels stay together in one frame, as the split applies to
        // the free arrangement.
        d.deck->setLayout({frameOf({"a", "b", "c"})}, 2, std::nullopt);
        QCOMPARE(d.deck->frameSpecs().size(), std::size_t(1));
    }

    // --- Settings

    void settingsKeyHashesTheMeasuredIds() {
        // The key hashes the ids in list order, each followed by a line feed. The line feed keeps
        // lists such as {"ab"} and {"a", "b"} apart. Changing this format would orphan the layouts
        // already saved.
        const QString expected =
            QStringLiteral("plotLayouts/") +
            QString::fromLatin1(QCryptographicHash::hash("a\nb\n", QCryptographicHash::Sha256).toHex());
        QCOMPARE(plotLayoutSettingsKey(channelsNamed({"a", "b"})), expected);
        QVERIFY(plotLayoutSettingsKey(channelsNamed({"b", "a"})) != expected);
        std::vector<ChannelDescriptor> withCalculated = channelsNamed({"a", "b"});
        // Put between the two measured channels, where it would change the hash if it were
        // counted. The key must stay the same, so adding a calculated channel does not lose the
        // layout.
        withCalculated.insert(withCalculated.begin() + 1, calculated("m", "N"));
        QCOMPARE(plotLayoutSettingsKey(withCalculated), expected);
        QCOMPARE(plotLayoutSettingsKey({}),
                 QStringLiteral("plotLayouts/") +
                     QString::fromLatin1(QCryptographicHash::hash("", QCryptographicHash::Sha256).toHex()));
    }

    void channelSetsKeepTheirLayouts() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"a", "b"}), "a");
        d.deck->setLayout({frameOf({"a"}), frameOf({"b"})}, 0, std::nullopt);
        const QString key = d.deck->settingsKey();
        QVERIFY(!savedLayout(key).isEmpty());
        d.deck->setPlotChannels(channelsNamed({"a", "c"}), "a");
        // Nothing is saved for {a, c}, so the deck falls back to the single default frame and does
        // not carry over the two frames of {a, b}. Those come back with their channel set in the
        // next step.
        QCOMPARE(d.frameCount(), std::size_t(1));
        d.deck->setPlotChannels(channelsNamed({"a", "b"}), "b");
        QCOMPARE(d.frameCount(), std::size_t(2));
        QCOMPARE(d.shown(1), Ids{"b"});

        // The replay deck neither reads nor writes the settings.
        Deck replay(true);
        replay.deck->setPlotChannels(channelsNamed({"a", "b"}), "a");
        // A layout with two frames is saved under this very key at this point, so a single frame
        // proves that the replay deck did not read it. The settings are cleared next so that a
        // write would show up too.
        QCOMPARE(replay.frameCount(), std::size_t(1));
        QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement")).clear();
        replay.deck->setLayout({frameOf({"a"}), frameOf({"b"})}, 0, std::nullopt);
        QVERIFY(savedLayout(key).isEmpty());
    }

    void editsSaveTheLayout() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"a", "b"}), "a");
        const QString key = d.deck->settingsKey();
        // A Waveform change on the default layout is not saved.
        d.primary->setAutoY(false);
        QVERIFY(savedLayout(key).isEmpty());
        // A canvas edit saves and makes the layout custom.
        d.deck->show();
        PlotCanvas* canvas = d.deck->findChild<PlotCanvas*>();
        QVERIFY(canvas != nullptr);
        // Called directly in place of an edit with the mouse. From here on the layout counts as
        // custom, and changes made in a waveform are saved as well.
        canvas->onLayoutEdited();
        QVERIFY(!savedLayout(key).isEmpty());
        // Removes what the canvas edit saved. Whatever is found below must then have been written
        // by setYRange() alone.
        QSettings(QStringLiteral("TOVRIN"), QStringLiteral("TovrinMeasurement")).clear();
        d.primary->setYRange(-5, 5);
        const QJsonObject saved = QJsonDocument::fromJson(savedLayout(key)).object();
        QCOMPARE(saved.value("frames").toArray().at(0).toObject().value("high").toDouble(), 5.0);
    }

    // --- Frame controls

    void timeChangesAloneReachTheController() {
        // The Y axis concerns drawing alone: its changes go into the frame's spec without
        // plotRangesChanged. The time span decides which points the controller has to supply, so
        // changing it must emit the signal, and once only.
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"a"}), "a");
        QSignalSpy ranges(d.deck.get(), &PlotDeck::plotRangesChanged);
        d.primary->setAutoY(false);
        d.primary->setYRange(-2, 3);
        QCOMPARE(ranges.count(), 0);
        QCOMPARE(d.deck->frameSpecs().front().high, 3.0);
        QCOMPARE(d.deck->frameSpecs().front().autoY, false);
        d.primary->setDisplaySeconds(5.0);
        QCOMPARE(ranges.count(), 1);
        QCOMPARE(d.deck->frameSpecs().front().displaySeconds, 5.0);
    }

    void bufferedScrollingIsOwnedByTheFirstFrame() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"a", "b", "c"}), "a");
        d.deck->setLayout({frameOf({"a"}), frameOf({"b"}), frameOf({"c"})}, 0, std::nullopt);
        QVERIFY(d.waveform(2)->bufferedScrolling());
        // A change on a later frame has no effect on the others. The same change on the first
        // frame, through d.primary, is passed on to the third.
        d.waveform(1)->setBufferedScrolling(false);
        QVERIFY(d.waveform(0)->bufferedScrolling());
        QVERIFY(d.waveform(2)->bufferedScrolling());
        d.primary->setBufferedScrolling(false);
        QVERIFY(!d.waveform(2)->bufferedScrolling());
    }

    void pressingAFrameActivatesItsFirstChannel() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"C", "D"}), "C");
        // Overlaid, so that the frame keeps both channels; in the free arrangement it would be
        // split in two. The signal must name C, the first of them, and is expected even though C
        // is already selected.
        d.deck->setLayout({frameOf({"C", "D"}, 10, "x")}, 2, std::nullopt);
        d.deck->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.deck.get()));
        QSignalSpy activated(d.deck.get(), &PlotDeck::channelActivated);
        auto* frame = d.deck->findChild<PlotCanvasFrame*>(QStringLiteral("plotFrame_0"));
        // Presses 3 pixels from the left edge at half height, on the frame itself and not through
        // one of its buttons.
        QTest::mousePress(frame, Qt::LeftButton, {}, QPoint(3, frame->height() / 2));
        QCOMPARE(activated.count(), 1);
        QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("C"));
    }

    // A layout applied from a frame's own edit button replaces the canvas
    // while the button is still inside its click.
    void rebuildFromTheEditButton() {
        Deck d;
        d.deck->setPlotChannels(channelsNamed({"a", "b", "c"}), "a");
        d.deck->setLayout({frameOf({"a"}), frameOf({"b"})}, 0, std::nullopt);
        d.deck->show();
        QVERIFY(QTest::qWaitForWindowExposed(d.deck.get()));
        int edits = 0;
        connect(d.deck.get(), &PlotDeck::editRequested, d.deck.get(), [&](int frame) {
            // A QCOMPARE that fails here leaves just the lambda, before the count goes up. The
            // check of "edits" after the click then fails as well.
            QCOMPARE(frame, 0);
            ++edits;
            d.deck->setLayout({frameOf({"a"}), frameOf({"b"}), frameOf({"c"})}, 0, std::nullopt);
        });
        auto* button = d.deck->findChild<QAbstractButton*>(QStringLiteral("editPlotFrame_0"));
        QVERIFY(button != nullptr);
        // A QPointer turns null when its object is destroyed. It tells the old button apart from
        // the new one, which has the same object name.
        const QPointer<QAbstractButton> oldButton = button;
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(edits, 1);
        // The old canvas waits, hidden and out of the deck, for the event loop.
        QVERIFY(!oldButton.isNull());
        QVERIFY(!oldButton->isVisibleTo(d.deck.get()));
        // Carries out the pending deletion at once, without returning to the event loop. Had the
        // canvas been deleted directly in setLayout(), the button would have been destroyed while
        // its own click was still being handled.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(oldButton.isNull());
        QCOMPARE(d.liveFrames(), 3);
        QCOMPARE(d.frameCount(), std::size_t(3));
        QCOMPARE(d.waveform(0), d.primary);
        QCOMPARE(d.deck->findChildren<QAbstractButton*>(QStringLiteral("editPlotFrame_0")).size(),
                 qsizetype(1));
    }

    // --- Lining up

    // Stacked plots start at one x however wide their values' labels are;
    // plots side by side start at one y whichever of their headers wraps.
    void framesLineUp_data() {
        QTest::addColumn<bool>("replay");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("size");
        for (const bool replay : {false, true}) {
            for (const char* language : {"zh_CN", "en"}) {
                // At 640 pixels each frame gets about 320, half of the deck. That leaves the
                // headers little room, and with two languages their texts differ in length, so
                // wrapping differs from row to row.
                for (const QSize size : {QSize(1280, 800), QSize(640, 400)}) {
                    QTest::addRow("%s, %s, %d", replay ? "replay" : "live", language, size.width())
                        << replay << QString::fromLatin1(language) << size;
                }
            }
        }
    }
    void framesLineUp() {
        QFETCH(bool, replay);
        QFETCH(QString, language);
        QFETCH(QSize, size);
        installLanguage(QCoreApplication::instance(), language);
        Deck d(replay);
        d.deck->setPlotChannels(channelsNamed({"load", "strain", "temp", "accel"}), "load");
        // Gives each frame a quarter of the canvas and the same title, so that the frames differ
        // in their curves and values alone.
        const auto placed = [](Ids ids, double x, double y) {
            PlotFrameSpec frame = frameOf(std::move(ids), 10.0, QStringLiteral("Frame"));
            frame.x = x;
            frame.y = y;
            frame.width = 0.5;
            frame.height = 0.5;
            return frame;
        };
        // Left column: values of four integer digits above values under one;
        // top row: one curve beside four, whose legend needs more room.
        d.deck->setLayout({placed({"load"}, 0, 0), placed({"strain", "temp", "accel", "load"}, 0.5, 0),
                           placed({"strain"}, 0, 0.5), placed({"temp"}, 0.5, 0.5)},
                          0, std::nullopt);
        d.deck->resize(size);
        d.deck->show();
        // -1234.5 needs a much wider axis label than 0.5, and the two stand above each other in
        // the left column. Without a shared label width their plots would start at different x.
        const std::map<std::string, double> magnitude{{"load", -1234.5}, {"strain", 0.5}, {"temp", 21.5}, {"accel", 3.0}};
        for (const WaveformBinding& binding : d.deck->frameWaveforms()) {
            std::vector<WaveformSeries> curves;
            for (const std::string& id : binding.channelIds) {
                WaveformSeries curve = fixture::curve(QString::fromStdString(id),
                                                      {fixture::point(0.0, magnitude.at(id)),
                                                       fixture::point(5.0, magnitude.at(id) * 1.01, 0, 1)});
                curve.unit = QStringLiteral("mV/V");
                curve.channelId = id;
                curves.push_back(std::move(curve));
            }
            if (replay) {
                binding.waveform->setReplayRange(0.0, 5.0);
                binding.waveform->setSeries(std::move(curves), false, false, std::nullopt, 0.0, 0.0);
            } else {
                binding.waveform->setSeries(std::move(curves), true, true, 5.0, 5.0, 0.01);
            }
        }
        // Paint, let the waveforms settle on one label width and the headers
        // on one height per row, paint again.
        for (int pass = 0; pass < 3; ++pass) {
            // processEvents() delivers the layout changes and updates posted by the last paint;
            // grab() then paints the deck at once, whether or not the window is on the screen. A
            // single pass would compare the corners before widths and heights had settled.
            QCoreApplication::processEvents();
            (void)d.deck->grab();
        }
        const PlotCanvas* canvas = d.deck->findChild<PlotCanvas*>();
        std::vector<QPoint> plotCorners;
        for (const WaveformBinding& binding : d.deck->frameWaveforms()) {
            // The plot rectangles are relative to their own waveforms. Mapping them to the canvas
            // makes the corners of different frames comparable.
            plotCorners.push_back(binding.waveform->mapTo(canvas, binding.waveform->plotRect().topLeft().toPoint()));
        }
        QCOMPARE(plotCorners.size(), std::size_t(4));
        // Frames 0 and 2 form the left column, 1 and 3 the right. Taking off each frame's own x
        // compares the room left for the labels inside the frame, not the place of the frame on
        // the canvas.
        QCOMPARE(plotCorners[0].x() - canvas->findChild<PlotCanvasFrame*>(QStringLiteral("plotFrame_0"))->x(),
                 plotCorners[2].x() - canvas->findChild<PlotCanvasFrame*>(QStringLiteral("plotFrame_2"))->x());
        QCOMPARE(plotCorners[1].x() - canvas->findChild<PlotCanvasFrame*>(QStringLiteral("plotFrame_1"))->x(),
                 plotCorners[3].x() - canvas->findChild<PlotCanvasFrame*>(QStringLiteral("plotFrame_3"))->x());
        // Frames 0 and 1 are the top row, 2 and 3 the bottom one. The y values are compared as
        // they are, because frames of a row share their upper edge.
        QCOMPARE(plotCorners[0].y(), plotCorners[1].y());
        QCOMPARE(plotCorners[2].y(), plotCorners[3].y());
    }

    // --- Themes

    void fedDeckReadsInBothThemes_data() {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }
    void fedDeckReadsInBothThemes() {
        QFETCH(Theme, theme);
        Deck d;
        fixture::FakePlotController controller;
        fixture::wire(controller, *d.deck);
        for (const char* id : {"a", "b", "c"}) {
            controller.history[id] = fixture::ramp(20.0);
        }
        controller.elapsed = 20.0;
        controller.running = true;
        d.deck->setPlotChannels(channelsNamed({"a", "b", "c"}), "a");
        d.deck->setLayout({frameOf({"a"}), frameOf({"b"}), frameOf({"c"})}, 0, std::nullopt);
        d.deck->resize(900, 1000);
        // The deck was built under the light theme set by init(), so the dark row tests a change
        // of theme on an existing deck. The theme must be set before applyTheme(), which has the
        // deck take over the current one.
        setTheme(theme, false);
        d.deck->applyTheme();
        controller.refresh();
        QCoreApplication::processEvents();
        // Collects the texts that stand out too little from their background. The list is joined
        // into the failure message, so a failed run names all of them at once.
        const QStringList problems = testsupport::lowContrastTexts(*d.deck, {});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(PlotDeckTest)
#include "test_plot_deck.moc"
