// What the pointer does to a Waveform in each mode: the exact signals of
// each gesture and what it leaves behind (window, selection, readout).
#include "desktop/displays/waveform.h"
#include "gesture_fixture.h"
#include "waveform_fixture.h"

#include <QtTest>
#include <cmath>
#include <limits>

using namespace tovrin::desktop;
using fixture::Gesture;
using fixture::PointerStep;
using Range = Waveform::Range;

namespace {

// NaN marks a cursor that prepare() leaves as feed() set it, tested there with std::isnan because
// NaN equals nothing, itself included. Zero can't play that part, being a real cursor time, and
// negative values already mean removal.
constexpr double kKeep = std::numeric_limits<double>::quiet_NaN();
// Lies outside the [0, 10] s that every setup shows, so no real selection comes within near()'s
// tolerance of it. It also serves as the expected value for "nothing selected".
const Range kNoSelection(-1, -1);

// Frozen is not a feed of its own: feed() gives it the live data first and then freezes it at 10
// s.
enum class Mode { Replay, Frozen, Live };

// What is in place before the gesture. Every mode shows [0, 10] s of one
// flat curve "AI1"; replay has its cursor at 0 unless told otherwise.
struct Setup {
    Mode mode = Mode::Replay;
    // Made by a real drag in prepare(), not by a setter, so a setup with a selection also depends
    // on dragging working in its mode.
    Range selection = kNoSelection;
    double cursor = kKeep; // replay; a negative value removes the cursor
    bool zoomed = false;   // a window [2, 8] was shown, so the history holds [0, 10]
    bool wallClock = false;
    bool readout = false; // a click at 5 s left a readout
};

// Replay has to return early, since the second setSeries() call would turn the waveform live. Both
// branches end up showing [0, 10] s, which lets one table of gestures and expected windows serve
// all modes.
void feed(Waveform& waveform, Mode mode) {
    std::vector<WaveformSeries> curves{fixture::flatCurve(0.0, 10.0)};
    if (mode == Mode::Replay) {
        waveform.setReplayRange(0.0, 10.0);
        waveform.setSeries(std::move(curves), false, false, std::nullopt, 0.0, 0.0);
        return;
    }
    waveform.setSeries(std::move(curves), true, true, 10.0, 10.0, 0.01);
    if (mode == Mode::Frozen) {
        waveform.setFrozenTime(10.0);
    }
}

// Brings a waveform to the state a gesture starts from. The order matters: the size and data come
// first, then a paint, as the gestures aim at pixels of a laid out plot. Selection and readout are
// made while [0, 10] is still shown, and the zoom comes last so that their times are not looked up
// in [2, 8].
void prepare(Waveform& waveform, const Setup& setup) {
    // At this width the plot is 510 px wide, or 51 px per second over 10 s. The row that presses 9
    // px from an end computes its expected time from that number, so a new width means a new
    // number there.
    waveform.resize(612, 300);
    feed(waveform, setup.mode);
    if (!std::isnan(setup.cursor)) {
        // Both branches must share a type, so the number is wrapped in an optional explicitly. A
        // cursor of -1 becomes nullopt, while 0 remains a valid position.
        waveform.setReplayCursor(setup.cursor < 0 ? std::nullopt : std::optional<double>(setup.cursor),
                                 QString());
    }
    if (setup.wallClock) {
        waveform.setWallClockOrigin(QDateTime(QDate(2024, 3, 1), QTime(12, 0)), true, 0.0);
    }
    testsupport::renderWidget(waveform);
    // Exact comparison of doubles is sound here, because an unset selection is a plain copy of the
    // constant.
    if (setup.selection != kNoSelection) {
        fixture::perform(waveform, fixture::drag(setup.selection.first, setup.selection.second));
    }
    if (setup.readout) {
        fixture::perform(waveform, fixture::click(5.0));
    }
    if (setup.zoomed) {
        waveform.setTimeWindow(true, 2.0, 8.0);
        // Painted again so that the gesture meets the plot as laid out for the new window.
        testsupport::renderWidget(waveform);
    }
}

// Compares both ends on their own. One pixel is 10 / 510 ≈ 0.02 s, so 0.03 s forgives rounding to
// a neighbouring pixel but not an error of two.
bool near(Range a, Range b, double tolerance = 0.03) {
    return std::abs(a.first - b.first) <= tolerance && std::abs(a.second - b.second) <= tolerance;
}

// A braced list can't stand to the right of <<, so the rows need this call to turn one into a
// Gesture.
Gesture steps(std::initializer_list<PointerStep> list) {
    return Gesture(list);
}

// The press lands dx pixels to the right of time t, or to the left if dx is negative. Thresholds
// given in pixels can thus be tested without converting them to seconds.
PointerStep press(double t, int dx = 0, Qt::MouseButton button = Qt::LeftButton) {
    return {PointerStep::Press, button, t, dx};
}
// Carries the left button, which suits the drags in the table; there are no right button drags.
PointerStep move(double t, int dx = 0) {
    return {PointerStep::Move, Qt::LeftButton, t, dx};
}
PointerStep release(double t, int dx = 0, Qt::MouseButton button = Qt::LeftButton) {
    return {PointerStep::Release, button, t, dx};
}

// Finds the timer by its traits, as it is reached only through the waveform's children. A second
// single-shot timer of 1000 ms, or another interval for this one, would break the lookup, and the
// caller has to check for null.
QTimer* hoverExpiry(Waveform& waveform) {
    for (QTimer* timer : waveform.findChildren<QTimer*>()) {
        if (timer->isSingleShot() && timer->interval() == 1000) {
            return timer;
        }
    }
    return nullptr;
}

// A live plot of one curve "AI1" with a point every second whose value is
// its time, over [0, end] and showing [end − 10, end].
std::vector<WaveformSeries> risingCurve(double end) {
    std::vector<tovrin::SeriesPoint> points;
    // Includes the end itself: risingCurve(10.0) has the 11 points 0 … 10. A fractional end is cut
    // down, so 10.5 would give the same points.
    for (int t = 0; t <= static_cast<int>(end); ++t) {
        points.push_back(fixture::point(t, t));
    }
    std::vector<WaveformSeries> curves;
    curves.push_back(fixture::curve(QStringLiteral("AI1"), std::move(points)));
    return curves;
}

// A live waveform on a clock that moves only when a test advances it, so how long a button is held
// is exact and needs no waiting. It is painted once on construction, which makes at() usable
// straight away.
struct LivePlot {
    // Must be declared before the waveform, whose initialiser takes the clock: members are
    // initialised in order of declaration.
    std::shared_ptr<testsupport::ManualClock> clock = testsupport::makeManualClock();
    Waveform waveform{nullptr, clock};
    LivePlot() {
        waveform.resize(612, 300);
        waveform.setSeries(risingCurve(10.0), true, true, 10.0, 10.0, 0.01);
        testsupport::renderWidget(waveform);
    }
    // Time and value are equal along the curve, so this is a pixel on the curve itself, at the
    // point when t is a whole second.
    QPoint at(double t) const { return fixture::pixelAt(waveform, t, t); }
    // The clock stands still between press and release, so the click lasts 0 ms, well below the
    // limit for a quick click.
    void clickOn(double t) {
        QTest::mousePress(&waveform, Qt::LeftButton, {}, at(t));
        QTest::mouseRelease(&waveform, Qt::LeftButton, {}, at(t));
    }
    QString readout() const { return waveform.cursorReadoutText(); }
};

// One argument fills both places, since value equals time on the rising curve: readoutAt(4.0)
// gives "光标 4.000 s · 4.000 kN". It does not fit a flat curve, whose value differs from the time.
QString readoutAt(double t) {
    return QStringLiteral("光标 %1 s · %1 kN").arg(QString::number(t, 'f', 3));
}

} // namespace

// Lets addColumn() and QFETCH carry the type in a QVariant. The macro specialises a template of
// Qt's, so it has to stand at global scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Gesture)

class WaveformGesturesTest : public QObject {
    Q_OBJECT

private slots:
    // Each row names the starting state, the gesture, every signal in the order expected, and the
    // window and selection left afterwards. Left button rows start with channelActivated because
    // it is sent on the press, before it is known whether a click or a drag follows.
    void gestureSignals_data() {
        QTest::addColumn<Setup>("setup");
        QTest::addColumn<Gesture>("gesture");
        QTest::addColumn<QStringList>("signalNames");
        QTest::addColumn<Range>("window");
        QTest::addColumn<Range>("selection");

        const QString activated = QStringLiteral("channelActivated(AI1)");
        const QString started = QStringLiteral("replayInteractionStarted");
        const Range all(0, 10);
        const Setup replay{};
        Setup selected{};
        selected.selection = Range(2, 6);
        Setup onCursor{};
        onCursor.cursor = 5.0;
        Setup zoomed{};
        zoomed.zoomed = true;
        Setup noCursor{};
        noCursor.cursor = -1.0;
        Setup wallClock{};
        wallClock.wallClock = true;

        QTest::newRow("replay click asks for the cursor")
            << replay << fixture::click(3.0) << QStringList{activated, started, "replayCursorRequested(3.0)"}
            << all << kNoSelection;
        // From 1 px left to 2 px right of 3 s is 3 px of travel, one short of the next row, so the
        // two rows pin the threshold from both sides.
        QTest::newRow("replay 3 px drag is a click")
            << replay << steps({press(3.0, -1), move(3.0, 2), release(3.0, 2)})
            << QStringList{activated, started, "replayCursorRequested(3.0)"} << all << kNoSelection;
        // Travel of 4 px centred on 3 s: 2 px are 2 · 10 / 510 ≈ 0.04 s, hence 2.96 to 3.04. The
        // tolerance of 0.03 s would still reject an empty selection at 3.0.
        QTest::newRow("replay 4 px drag selects")
            << replay << steps({press(3.0, -2), move(3.0, 2), release(3.0, 2)})
            << QStringList{activated, started, "replaySelectionChanged", "replaySelectionChanged"} << all
            << Range(2.96, 3.04);
        QTest::newRow("replay drag selects")
            << replay << fixture::drag(2.0, 4.0)
            << QStringList{activated, started, "replaySelectionChanged", "replaySelectionChanged"} << all
            << Range(2, 4);
        // The end jumps to the pointer and does not keep the 5 px it was grabbed at: keeping them
        // would give 8 − 0.098 ≈ 7.90, outside the tolerance. The start stays at 2.
        QTest::newRow("press 5 px from an end drags that end")
            << selected << steps({press(6.0, 5), move(8.0), release(8.0)})
            << QStringList{activated, started, "replaySelectionChanged", "replaySelectionChanged"} << all
            << Range(2, 8);
        QTest::newRow("press 6 px from the start drags the start")
            << selected << steps({press(2.0, -6), move(1.0), release(1.0)})
            << QStringList{activated, started, "replaySelectionChanged", "replaySelectionChanged"} << all
            << Range(1, 6);
        // Beyond the reach of the end, so the old selection is replaced by one from the press
        // point, 6 + 0.176 s, to 8. With the row before, this puts the reach at 6 px or more and
        // below 9 px.
        QTest::newRow("press 9 px from an end starts a new selection")
            << selected << steps({press(6.0, 9), move(8.0), release(8.0)})
            << QStringList{activated, started, "replaySelectionChanged", "replaySelectionChanged"} << all
            << Range(6.0 + 9 * 10.0 / 510, 8);
        // Zooming consumes the click: the window becomes the selection and no cursor is asked for.
        QTest::newRow("replay click inside the selection zooms and drops it")
            << selected << fixture::click(4.0)
            << QStringList{activated, started, "headerChanged", "replayWindowChanged",
                           "replaySelectionChanged"}
            << Range(2, 6) << kNoSelection;
        QTest::newRow("replay click outside the selection drops it and asks for the cursor")
            << selected << fixture::click(8.0)
            << QStringList{activated, started, "replaySelectionChanged", "replayCursorRequested(8.0)"} << all
            << kNoSelection;
        // One request for each move and none for the release, which happens where the last move
        // ended. No selection signal may appear, although the same moves away from the cursor
        // would select.
        QTest::newRow("cursor drag asks for the cursor on every move")
            << onCursor << steps({press(5.0), move(6.0), move(7.0), release(7.0)})
            << QStringList{activated, started, "replayCursorRequested(6.0)", "replayCursorRequested(7.0)"}
            << all << kNoSelection;
        // Right clicks undo one thing at a time. This row and the next two show the order: a zoom
        // or a selection goes first and leaves the cursor, which is cleared only when neither is
        // there. Here replaySelectionChanged comes even though nothing was selected.
        QTest::newRow("right click steps back")
            << zoomed << fixture::click(5.0, Qt::RightButton)
            << QStringList{started, "headerChanged", "replayWindowChanged", "replaySelectionChanged"} << all
            << kNoSelection;
        QTest::newRow("right click drops the selection")
            << selected << fixture::click(5.0, Qt::RightButton)
            << QStringList{started, "replaySelectionChanged"} << all << kNoSelection;
        QTest::newRow("right click clears the cursor")
            << replay << fixture::click(5.0, Qt::RightButton) << QStringList{started, "replayCursorCleared"}
            << all << kNoSelection;
        QTest::newRow("right click with nothing to undo") << noCursor << fixture::click(5.0, Qt::RightButton)
                                                          << QStringList{started} << all << kNoSelection;
        // The last field of each step puts the pointer on the axis title, so the time 0.0 plays no
        // part. Wall clock time was switched on in the setup, which is why the toggle reports
        // false.
        QTest::newRow("axis title click switches to elapsed seconds")
            << wallClock
            << steps({{PointerStep::Press, Qt::LeftButton, 0.0, 0, true},
                      {PointerStep::Release, Qt::LeftButton, 0.0, 0, true}})
            << QStringList{"headerChanged", "wallClockAxisToggled(false)"} << all << kNoSelection;

        // A frozen waveform selects and zooms as replay does, but a plain click sets a readout
        // where replay asks for a cursor. That shows up as headerChanged.
        Setup frozen{};
        frozen.mode = Mode::Frozen;
        Setup frozenSelected = frozen;
        frozenSelected.selection = Range(2, 6);
        Setup frozenReadout = frozen;
        frozenReadout.readout = true;
        QTest::newRow("frozen click sets the readout")
            << frozen << fixture::click(4.0) << QStringList{activated, started, "headerChanged"} << all
            << kNoSelection;
        QTest::newRow("frozen click inside the selection zooms")
            << frozenSelected << fixture::click(4.0)
            << QStringList{activated, started, "headerChanged", "replayWindowChanged",
                           "replaySelectionChanged"}
            << Range(2, 6) << kNoSelection;
        // The click is spent on dropping the selection: without headerChanged, no readout was set
        // at 8 s.
        QTest::newRow("frozen click outside the selection drops it")
            << frozenSelected << fixture::click(8.0)
            << QStringList{activated, started, "replaySelectionChanged"} << all << kNoSelection;
        QTest::newRow("frozen right click drops the readout")
            << frozenReadout << fixture::click(5.0, Qt::RightButton) << QStringList{started, "headerChanged"}
            << all << kNoSelection;

        // Live rows lack replayInteractionStarted, and a click reads out without touching window
        // or selection.
        Setup live{};
        live.mode = Mode::Live;
        Setup liveReadout = live;
        liveReadout.readout = true;
        QTest::newRow("live click reads out")
            << live << fixture::click(4.0) << QStringList{activated, "headerChanged"} << all << kNoSelection;
        // The readout is at 5 s and the click at 4 s, so a right click need not hit the readout to
        // drop it.
        QTest::newRow("live right click drops the readout")
            << liveReadout << fixture::click(4.0, Qt::RightButton) << QStringList{"headerChanged"} << all
            << kNoSelection;
        QTest::newRow("live right click without a readout")
            << live << fixture::click(4.0, Qt::RightButton) << QStringList{} << all << kNoSelection;
    }
    void gestureSignals() {
        QFETCH(Setup, setup);
        QFETCH(Gesture, gesture);
        QFETCH(QStringList, signalNames);
        QFETCH(Range, window);
        QFETCH(Range, selection);
        Waveform waveform;
        prepare(waveform, setup);
        // Attached only after prepare(), whose own drags, clicks and zooms would otherwise fill
        // the log.
        fixture::EverySignal log(waveform);
        fixture::perform(waveform, gesture);
        // Compares the whole list, so a signal that is extra, repeated or out of order fails the
        // row as well as one that is absent.
        QCOMPARE(log.names, signalNames);
        QVERIFY2(near(waveform.visibleTimeRange(), window),
                 qPrintable(QStringLiteral("%1 %2")
                                .arg(waveform.visibleTimeRange().first)
                                .arg(waveform.visibleTimeRange().second)));
        // An absent selection turns into (-1, -1), so one comparison covers both rows with a
        // selection and rows without.
        const Range shown = waveform.replaySelection().value_or(kNoSelection);
        QVERIFY2(near(shown, selection),
                 qPrintable(QStringLiteral("%1 %2").arg(shown.first).arg(shown.second)));
    }

    void frozenClickReadsOutTheNearestPoint() {
        Waveform waveform;
        Setup frozen{};
        frozen.mode = Mode::Frozen;
        prepare(waveform, frozen);
        fixture::perform(waveform, fixture::click(4.0));
        // The flat curve lies at 0, so the value reads 0.000 whatever the time.
        QCOMPARE(waveform.cursorReadoutText(), QStringLiteral("光标 4.000 s · 0.000 kN"));
    }

    // The press is at value -4. With both curves at 5 s, AI2 at -5 is 1 away and AI1 at 5 is 9
    // away, so AI2 wins. In the other rows both points lie at 50 s, outside the window, and the
    // first curve is taken unless its id is empty.
    void channelActivation_data() {
        QTest::addColumn<QString>("firstId");
        QTest::addColumn<bool>("firstHasPoints");
        QTest::addColumn<QStringList>("activated");
        QTest::newRow("the nearest curve") << "AI1" << true << QStringList{"channelActivated(AI2)"};
        QTest::newRow("no point in view: the first curve")
            << "AI1" << false << QStringList{"channelActivated(AI1)"};
        QTest::newRow("no point and an empty id: nothing") << "" << false << QStringList{};
    }
    void channelActivation() {
        QFETCH(QString, firstId);
        QFETCH(bool, firstHasPoints);
        QFETCH(QStringList, activated);
        Waveform waveform;
        waveform.resize(612, 300);
        std::vector<WaveformSeries> curves;
        curves.push_back(
            fixture::curve(QStringLiteral("AI1"), {fixture::point(5.0, firstHasPoints ? 5.0 : 50.0)}));
        curves.back().channelId = firstId.toStdString();
        // The second curve lies far outside the shown window unless the first has points.
        curves.push_back(
            fixture::curve(QStringLiteral("AI2"), {fixture::point(firstHasPoints ? 5.0 : 50.0, -5.0)}));
        waveform.setYRange(-10.0, 10.0);
        waveform.setSeries(std::move(curves), true, true, 10.0, 10.0, 0.01);
        testsupport::renderWidget(waveform);
        fixture::EverySignal log(waveform);
        QTest::mousePress(&waveform, Qt::LeftButton, {}, fixture::pixelAt(waveform, 5.0, -4.0));
        // Checked before the release, so the press alone must send the signal. Other signals are
        // filtered out, as they are not the subject here.
        QStringList names = log.names.filter(QStringLiteral("channelActivated"));
        QCOMPARE(names, activated);
        QTest::mouseRelease(&waveform, Qt::LeftButton, {}, fixture::pixelAt(waveform, 5.0, -4.0));
    }

    // --- Live readouts

    void quickClickReadsOutTheNearestPoint_data() {
        // Offsets are in pixels from the point at 4 s. The rows come in pairs on either side of a
        // limit: 6 px still counts as a click and 7 does not, 249 ms does and 250 does not.
        QTest::addColumn<QPoint>("pressOffset");
        QTest::addColumn<QPoint>("releaseOffset");
        QTest::addColumn<int>("heldMs");
        QTest::addColumn<QString>("readout");
        QTest::newRow("click beside a point") << QPoint(3, 2) << QPoint(3, 2) << 0 << readoutAt(4.0);
        QTest::newRow("release 6 px away") << QPoint(0, 0) << QPoint(0, 6) << 0 << readoutAt(4.0);
        QTest::newRow("release 7 px away") << QPoint(0, 0) << QPoint(0, 7) << 0 << QString();
        QTest::newRow("held 249 ms") << QPoint(0, 0) << QPoint(0, 0) << 249 << readoutAt(4.0);
        QTest::newRow("held 250 ms is no click") << QPoint(0, 0) << QPoint(0, 0) << 250 << QString();
    }
    void quickClickReadsOutTheNearestPoint() {
        QFETCH(QPoint, pressOffset);
        QFETCH(QPoint, releaseOffset);
        QFETCH(int, heldMs);
        QFETCH(QString, readout);
        LivePlot plot;
        QTest::mousePress(&plot.waveform, Qt::LeftButton, {}, plot.at(4.0) + pressOffset);
        plot.clock->advance(std::chrono::milliseconds(heldMs));
        QTest::mouseRelease(&plot.waveform, Qt::LeftButton, {}, plot.at(4.0) + releaseOffset);
        QCOMPARE(plot.readout(), readout);
    }

    void readoutFollowsADragAndStaysPutWhileScrolling() {
        LivePlot plot;
        plot.clickOn(4.0);
        fixture::EverySignal log(plot.waveform);
        QTest::mousePress(&plot.waveform, Qt::LeftButton, {}, plot.at(4.0));
        // Aims 4 px, or about 0.08 s, past 6 s and stays at the height of 4 s, so the readout must
        // snap to the nearest point in time and not follow the pointer's height.
        QTest::mouseMove(&plot.waveform, QPoint(plot.at(6.0).x() + 4, plot.at(4.0).y()));
        QCOMPARE(plot.readout(), readoutAt(6.0));
        QCOMPARE(log.names, QStringList({"channelActivated(AI1)", "headerChanged"}));

        // One second later the data has scrolled by one second; the readout
        // keeps its place on screen and so reads one second later.
        plot.waveform.setSeries(risingCurve(11.0), true, true, 11.0, 11.0, 0.01);
        QCOMPARE(plot.readout(), readoutAt(7.0));
        QTest::mouseRelease(&plot.waveform, Qt::LeftButton, {},
                            QPoint(plot.at(6.0).x() + 4, plot.at(4.0).y()));
        QCOMPARE(plot.readout(), readoutAt(7.0));
    }

    void longPressOffTheReadoutChangesNothing() {
        LivePlot plot;
        plot.clickOn(4.0);
        QTest::mousePress(&plot.waveform, Qt::LeftButton, {}, plot.at(8.0));
        // Well past the 250 ms limit, so the release can't count as a click at 9 s. The press was
        // 4 s away from the readout, so it can't drag it either.
        plot.clock->advance(std::chrono::milliseconds(400));
        QTest::mouseMove(&plot.waveform, plot.at(9.0));
        QTest::mouseRelease(&plot.waveform, Qt::LeftButton, {}, plot.at(9.0));
        QCOMPARE(plot.readout(), readoutAt(4.0));
    }

    void arrowKeysStepTheReadout_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<double>("end");
        QTest::newRow("right to the next point") << 4.0 << int(Qt::Key_Right) << true << 5.0;
        QTest::newRow("left to the previous point") << 4.0 << int(Qt::Key_Left) << true << 3.0;
        // At either end of the window the key is still accepted, so it does not pass on to a
        // parent widget, but nothing moves and no signal is sent.
        QTest::newRow("right on the last visible point") << 10.0 << int(Qt::Key_Right) << true << 10.0;
        QTest::newRow("left on the first visible point") << 0.0 << int(Qt::Key_Left) << true << 0.0;
        QTest::newRow("other keys pass") << 4.0 << int(Qt::Key_Up) << false << 4.0;
    }
    void arrowKeysStepTheReadout() {
        QFETCH(double, start);
        QFETCH(int, key);
        QFETCH(bool, accepted);
        QFETCH(double, end);
        LivePlot plot;
        plot.clickOn(start);
        QCOMPARE(plot.readout(), readoutAt(start));
        fixture::EverySignal log(plot.waveform);
        // Sent by hand so that the event can be asked afterwards whether it was accepted.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(&plot.waveform, &event);
        QCOMPARE(event.isAccepted(), accepted);
        QCOMPARE(plot.readout(), readoutAt(end));
        // Equal start and end covers both the ends of the window and the key that is not handled.
        QCOMPARE(log.names, (start == end ? QStringList{} : QStringList{"headerChanged"}));
    }

    void arrowsWithoutAReadoutPass() {
        LivePlot plot;
        QKeyEvent event(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
        QCoreApplication::sendEvent(&plot.waveform, &event);
        QVERIFY(!event.isAccepted());
    }

    // The window is the last 10 s: newest 20 shows [10, 20] and loses the point at 4 s, while
    // newest 12 shows [2, 12] and keeps it. Pinned means the button is held on the readout.
    void readoutExpiresOnceOutOfView_data() {
        QTest::addColumn<double>("newest");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("expires");
        QTest::newRow("scrolled out of view") << 20.0 << false << true;
        QTest::newRow("still in view") << 12.0 << false << false;
        QTest::newRow("out of view but pinned") << 20.0 << true << false;
    }
    void readoutExpiresOnceOutOfView() {
        QFETCH(double, newest);
        QFETCH(bool, pinned);
        QFETCH(bool, expires);
        LivePlot plot;
        plot.clickOn(4.0);
        if (pinned) {
            QTest::mousePress(&plot.waveform, Qt::LeftButton, {}, plot.at(4.0));
        }
        plot.waveform.setSeries(risingCurve(newest), true, true, newest, newest, 0.01);
        QTimer* timer = hoverExpiry(plot.waveform);
        QVERIFY(timer != nullptr);
        QCOMPARE(timer->isActive(), expires);
        QCOMPARE(timer->interval(), 1000);
        fixture::EverySignal log(plot.waveform);
        // Fires the timeout at once instead of waiting a second. It works on a stopped timer too,
        // so the rows that don't expire also show that the handler itself spares a readout that is
        // in view or pinned.
        QMetaObject::invokeMethod(timer, "timeout");
        QCOMPARE(plot.readout(), expires ? QString() : readoutAt(4.0));
        QCOMPARE(log.names, (expires ? QStringList{"headerChanged"} : QStringList{}));
        if (pinned) {
            QTest::mouseRelease(&plot.waveform, Qt::LeftButton, {}, plot.at(4.0));
        }
    }

    void newAcquisitionDropsBothReadouts() {
        LivePlot plot;
        plot.clickOn(4.0);
        QTest::mousePress(&plot.waveform, Qt::LeftButton, {}, plot.at(4.0));
        // The newest time falls from 10 to 5 s, which marks a new acquisition. Both the clicked
        // readout and the one held by the pressed button must go.
        plot.waveform.setSeries(risingCurve(5.0), true, true, 5.0, 5.0, 0.01);
        QCOMPARE(plot.readout(), QString());
        // The button is still down from before the restart, and neither moving nor releasing it
        // may bring the old readout back.
        QTest::mouseMove(&plot.waveform, plot.at(7.0));
        QTest::mouseRelease(&plot.waveform, Qt::LeftButton, {}, plot.at(7.0));
        QCOMPARE(plot.readout(), QString());
    }
};

// Supplies main() with the application object that widgets need. The .moc file has to be included
// below, because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(WaveformGesturesTest)
#include "test_waveform_gestures.moc"
