// The replay range and view of a Waveform: entering replay, growing the
// range while loading, showing a window, the logarithmic span slider, the
// zoom buttons and the zoom history a right click steps back through.
#include "desktop/displays/waveform.h"
#include "gesture_fixture.h"

#include <QSlider>
#include <QToolButton>
#include <QtTest>
#include <cmath>
#include <limits>

using namespace tovrin::desktop;
using fixture::EverySignal;
using Range = Waveform::Range;

namespace {

// Serves two purposes in the tables: a bad input that has to be refused, and the mark for "no
// cursor" in a column of plain doubles.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Looks the slider up by object name, so the string has to match the one set on the widget.
// findChild returns null when nothing matches, and callers use the result directly.
QSlider* timeSlider(Waveform& waveform) {
    return waveform.findChild<QSlider*>(QStringLiteral("waveformXStretch"));
}

// Both ends may be off by up to the tolerance, inclusive. A NaN end makes the comparison false, so
// a range that has picked up NaN never passes. Tests of clamping and of the one-microsecond
// minimum pass 1e-12 instead of the default.
bool sameRange(Range a, Range b, double tolerance = 1e-9) {
    return std::abs(a.first - b.first) <= tolerance && std::abs(a.second - b.second) <= tolerance;
}

// Steps back one entry in the zoom history. Once the history is empty, the same click clears the
// replay cursor instead, which the tests use to prove that nothing was left.
void rightClick(Waveform& waveform) {
    fixture::perform(waveform, fixture::click(5.0, Qt::RightButton));
}

} // namespace

// Qt Test runs each private slot as a test and pairs a slot with the table of the same name ending
// in _data, once per row. Tests usually set up a waveform first and create the signal log
// afterwards, so that the log holds just the signals of the calls being checked.
class WaveformReplayTest : public QObject {
    Q_OBJECT

private slots:
    void setReplayRange_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<Range>("range");
        QTest::newRow("a recording") << 2.0 << 12.0 << true << Range(2.0, 12.0);
        // Equal ends are accepted but widened to the smallest span, 1e-6 s, so 5.0 to 5.0 becomes
        // 5.0 to 5.000001 and the view never has zero width.
        QTest::newRow("an empty recording is one microsecond long")
            << 5.0 << 5.0 << true << Range(5.0, 5.000001);
        // Refused input leaves the range of a fresh waveform, 0 to 1, which is why this and the
        // following rows expect Range(0.0, 1.0).
        QTest::newRow("backwards") << 5.0 << 4.0 << false << Range(0.0, 1.0);
        QTest::newRow("start not a number") << kNaN << 4.0 << false << Range(0.0, 1.0);
        QTest::newRow("end infinite")
            << 0.0 << std::numeric_limits<double>::infinity() << false << Range(0.0, 1.0);
    }
    void setReplayRange() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(bool, accepted);
        QFETCH(Range, range);
        Waveform waveform;
        EverySignal log(waveform);
        waveform.setReplayRange(from, to);
        QCOMPARE(waveform.replayMode(), accepted);
        QVERIFY(sameRange(waveform.replayRange(), range, 1e-12));
        QVERIFY(sameRange(waveform.replayView(), range, 1e-12));
        // A refused range must leave no trace: no signal, no cursor and, as checked above, no
        // replay mode.
        if (!accepted) {
            QVERIFY(log.names.isEmpty());
            QVERIFY(!waveform.replayCursor());
            return;
        }
        // Entering replay puts the cursor at the start of the recording. It announces a selection
        // change only; neither the header signal nor the window signal is expected here.
        QCOMPARE(waveform.replayCursor(), std::optional<double>(from));
        QCOMPARE(log.names, QStringList{"replaySelectionChanged"});
        QVERIFY(sameRange(waveform.visibleTimeRange(), range, 1e-12));
        // Uses isHidden() because the waveform itself is never shown in this test: isVisible()
        // would be false for a child whatever its own state.
        QVERIFY(!waveform.findChild<QWidget*>(QStringLiteral("waveformTimeZoomControls"))->isHidden());
        // 1000 is the slider's right end and stands for the whole range, which is what replay
        // shows at first.
        QCOMPARE(timeSlider(waveform)->value(), 1000);
    }

    void extendReplayRange_data() {
        QTest::addColumn<Range>("shown");
        QTest::addColumn<Range>("extended");
        QTest::addColumn<Range>("view");
        // The view follows the growing range only if it covered all of it. Here 0 to 10 equals the
        // old range, so it becomes 0 to 20; in the next row 0 to 4 shares just the start and stays
        // put.
        QTest::newRow("the whole range keeps showing everything")
            << Range(0, 10) << Range(0, 20) << Range(0, 20);
        QTest::newRow("a zoomed start stays") << Range(0, 4) << Range(0, 20) << Range(0, 4);
        QTest::newRow("a zoomed middle stays") << Range(3, 5) << Range(0, 20) << Range(3, 5);
        QTest::newRow("backwards is ignored") << Range(0, 10) << Range(20, 0) << Range(0, 10);
    }
    void extendReplayRange() {
        QFETCH(Range, shown);
        QFETCH(Range, extended);
        QFETCH(Range, view);
        Waveform waveform;
        waveform.setReplayRange(0.0, 10.0);
        waveform.setTimeWindow(false, shown.first, shown.second);
        // Created after the range and window are set, so signals from the setup are not counted.
        EverySignal log(waveform);
        waveform.extendReplayRange(extended.first, extended.second);
        QVERIFY(sameRange(waveform.replayView(), view));
        // Growing the range is silent, even in the first row where the view itself changes from 0
        // to 10 into 0 to 20.
        QVERIFY(log.names.isEmpty());
    }

    // Extending cannot enter replay by itself; setReplayRange has to come first. Without it the
    // mode stays off and the default range 0 to 1 is kept.
    void extendOutsideReplayDoesNothing() {
        Waveform waveform;
        waveform.extendReplayRange(0.0, 20.0);
        QVERIFY(!waveform.replayMode());
        QVERIFY(sameRange(waveform.replayRange(), Range(0.0, 1.0)));
    }

    void setTimeWindow_data() {
        QTest::addColumn<Range>("requested");
        QTest::addColumn<Range>("shown");
        QTest::addColumn<bool>("changes");
        QTest::newRow("inside the range") << Range(2, 4) << Range(2, 4) << true;
        // The request is cut to the recording, 0 to 10. That is already on screen, so it counts as
        // no change and must neither signal nor add history.
        QTest::newRow("wider than the range, already shown") << Range(-5, 50) << Range(0, 10) << false;
        // A window that overhangs one end is shifted, not cut, so its span survives: -1 to 2 is 3
        // s long and becomes 0 to 3. In the next row 9 to 12 becomes 7 to 10 in the same way.
        QTest::newRow("starting before the range") << Range(-1, 2) << Range(0, 3) << true;
        QTest::newRow("ending after the range") << Range(9, 12) << Range(7, 10) << true;
        // The start is kept and the end moves out to the minimum span of 1e-6 s.
        QTest::newRow("narrower than a microsecond") << Range(5, 5 + 1e-8) << Range(5, 5 + 1e-6) << true;
        // Each end differs from the current view by 1e-13, below the 1e-12 threshold, so rounding
        // noise does not fill the history with identical windows.
        QTest::newRow("equal within 1e-12") << Range(1e-13, 10 - 1e-13) << Range(0, 10) << false;
        QTest::newRow("backwards") << Range(4, 2) << Range(0, 10) << false;
        QTest::newRow("not a number") << Range(kNaN, 2) << Range(0, 10) << false;
    }
    void setTimeWindow() {
        QFETCH(Range, requested);
        QFETCH(Range, shown);
        QFETCH(bool, changes);
        fixture::ReplayWaveform replay;
        Waveform& waveform = replay.waveform;
        waveform.setReplayCursor(std::nullopt, QString());
        EverySignal log(waveform);
        waveform.setTimeWindow(true, requested.first, requested.second);
        QVERIFY(sameRange(waveform.replayView(), shown, 1e-12));
        // The order matters to the comparison: the header signal comes before the window signal,
        // and an unchanged view emits neither.
        QCOMPARE(log.names, changes ? QStringList({"headerChanged", "replayWindowChanged"}) : QStringList());

        // The history holds the old window exactly when the window changed.
        log.clear();
        rightClick(waveform);
        // The view is 0 to 10 in every row, either restored or never left, so this line alone
        // cannot tell whether a history entry existed. The signal checked next does.
        QVERIFY(sameRange(waveform.replayView(), Range(0, 10)));
        QCOMPARE(log.names.contains("replayWindowChanged"), changes);
    }

    // A frozen waveform can be zoomed further in but not moved or widened. It starts at 10 to 20,
    // the 10 s before the frozen time. Asking for 0 to 40 changes nothing and 12 to 14 is taken,
    // but 11 to 13 begins before the current 12 and is ignored although it is just as short.
    void frozenWindowsOnlyNarrow() {
        Waveform waveform;
        waveform.setSeries({fixture::flatCurve(0.0, 20.0)}, true, true, 20.0, 20.0, 0.01);
        waveform.setFrozenTime(20.0);
        waveform.setTimeWindow(true, 0.0, 40.0);
        QVERIFY(sameRange(waveform.visibleTimeRange(), Range(10, 20)));
        waveform.setTimeWindow(true, 12.0, 14.0);
        QVERIFY(sameRange(waveform.visibleTimeRange(), Range(12, 14)));
        waveform.setTimeWindow(true, 11.0, 13.0);
        QVERIFY(sameRange(waveform.visibleTimeRange(), Range(12, 14)));
    }

    // Neither replaying nor frozen, the waveform keeps its live window, the 10 s up to 20, and
    // drops the request without a signal.
    void liveWaveformIgnoresTimeWindows() {
        Waveform waveform;
        waveform.setSeries({fixture::flatCurve(0.0, 20.0)}, true, true, 20.0, 20.0, 0.01);
        EverySignal log(waveform);
        waveform.setTimeWindow(true, 12.0, 14.0);
        QVERIFY(sameRange(waveform.visibleTimeRange(), Range(10, 20)));
        QVERIFY(log.names.isEmpty());
    }

    void windowSpanCentresOnTheCursorInView_data() {
        QTest::addColumn<double>("cursor");
        QTest::addColumn<Range>("shown");
        // The view is 1 to 9 and the new span 2 s. A cursor at 3 is in view, so the window becomes
        // 3 ± 1. A cursor at 9.5 is inside the recording but outside the view, so the view's
        // middle, 5, is used and gives 4 to 6.
        QTest::newRow("cursor in view") << 3.0 << Range(2, 4);
        QTest::newRow("cursor outside the view") << 9.5 << Range(4, 6);
        QTest::newRow("no cursor") << kNaN << Range(4, 6);
    }
    void windowSpanCentresOnTheCursorInView() {
        QFETCH(double, cursor);
        QFETCH(Range, shown);
        Waveform waveform;
        waveform.setReplayRange(0.0, 10.0);
        waveform.setTimeWindow(false, 1.0, 9.0);
        // Turns the table's NaN back into an empty optional. The cursor has to be cleared
        // explicitly because setReplayRange placed one at 0.
        waveform.setReplayCursor(std::isnan(cursor) ? std::nullopt : std::optional<double>(cursor),
                                 QString());
        waveform.setWindowSpan(false, 2.0);
        QVERIFY(sameRange(waveform.replayView(), shown));
    }

    void spanSliderIsLogarithmic_data() {
        QTest::addColumn<double>("length");
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("span");
        QTest::newRow("left end is one microsecond") << 10.0 << 0 << 1e-6;
        QTest::newRow("right end is the whole range") << 10.0 << 1000 << 10.0;
        // Half way along the slider is the geometric mean of the two ends: sqrt(1e-6 * 10), about
        // 0.00316 s. A linear slider would give about 5 s here.
        QTest::newRow("middle") << 10.0 << 500 << std::sqrt(1e-6 * 10.0);
    }
    void spanSliderIsLogarithmic() {
        QFETCH(double, length);
        QFETCH(int, value);
        QFETCH(double, span);
        Waveform waveform;
        waveform.setReplayRange(0.0, length);
        waveform.setReplayCursor(std::nullopt, QString());
        // QSlider emits valueChanged only when the value differs. The slider already stands at
        // 1000 after setReplayRange, so setting 1000 directly would test nothing; the row for 500
        // goes by way of 400 for the same reason.
        timeSlider(waveform)->setValue(500 == value ? 400 : 500); // move away first
        timeSlider(waveform)->setValue(value);
        const auto [from, to] = waveform.replayView();
        // The tolerance is relative because the spans run from 1e-6 s to 10 s.
        QVERIFY2(std::abs((to - from) - span) <= span * 1e-9,
                 qPrintable(QString::number(to - from, 'g', 12)));
        // Applying the span must not write a slightly different position back to the slider, or it
        // would creep under the user's hand.
        QCOMPARE(timeSlider(waveform)->value(), value);
    }

    void sliderDragAddsOneHistoryEntry() {
        fixture::ReplayWaveform replay;
        Waveform& waveform = replay.waveform;
        QSlider* slider = timeSlider(waveform);
        // Holding the slider down marks the start of a drag. All four values set before the
        // release belong to that one drag, and the history gets a single entry for the window
        // before it.
        slider->setSliderDown(true);
        for (const int value : {900, 800, 700, 600}) {
            slider->setValue(value);
        }
        slider->setSliderDown(false);
        // At 600 the span is 1e-6 * 1e7^0.6, about 0.016 s, so the drag has really zoomed before
        // the step back is tested.
        QVERIFY(waveform.replayView().second - waveform.replayView().first < 1.0);

        EverySignal log(waveform);
        rightClick(waveform);
        QVERIFY(sameRange(waveform.replayView(), Range(0, 10)));
        QCOMPARE(timeSlider(waveform)->value(), 1000);
        rightClick(waveform); // no more history: the cursor is cleared instead
        // The first four signals belong to the click that restores the window, the last two to the
        // click that finds the history empty. Each right click begins with
        // replayInteractionStarted.
        QCOMPARE(log.names,
                 QStringList({"replayInteractionStarted", "headerChanged", "replayWindowChanged",
                              "replaySelectionChanged", "replayInteractionStarted", "replayCursorCleared"}));
    }

    void zoomButtonsHalveAndDoubleTheSpan() {
        Waveform waveform;
        waveform.setReplayRange(0.0, 10.0);
        // Entering replay leaves a cursor at 0. With it removed, the zoom is expected around the
        // middle of the view: 10 s halves to 5 s around 5, giving 2.5 to 7.5.
        waveform.setReplayCursor(std::nullopt, QString());
        auto* zoomIn = waveform.findChild<QToolButton*>(QStringLiteral("waveformZoomIn"));
        auto* zoomOut = waveform.findChild<QToolButton*>(QStringLiteral("waveformZoomOut"));
        QVERIFY(zoomIn->isEnabled());
        QVERIFY(!zoomOut->isEnabled());
        zoomIn->click();
        QVERIFY(sameRange(waveform.replayView(), Range(2.5, 7.5)));
        QVERIFY(zoomOut->isEnabled());
        QCOMPARE(timeSlider(waveform)->toolTip(), QStringLiteral("回放时间范围 5 s；拖动调整显示跨度"));
        zoomOut->click();
        QVERIFY(sameRange(waveform.replayView(), Range(0, 10)));
        // Zooming out is disabled exactly when the whole recording is in view, as before the first
        // zoom.
        QVERIFY(!zoomOut->isEnabled());
    }

    void historyKeepsTheNewest64_data() {
        QTest::addColumn<int>("zooms");
        QTest::addColumn<int>("firstKept");
        QTest::newRow("64 zooms return to the first window") << 64 << 0;
        // 65 zooms try to store 65 earlier windows, but 64 fit. The full range is dropped, and 64
        // steps back end at windows[1], which is 0 to 9.9.
        QTest::newRow("a 65th zoom drops the oldest") << 65 << 1;
    }
    void historyKeepsTheNewest64() {
        QFETCH(int, zooms);
        QFETCH(int, firstKept);
        fixture::ReplayWaveform replay;
        Waveform& waveform = replay.waveform;
        // Index 0 is the view before any zoom and index i the view after zoom i, so firstKept can
        // be used as an index directly.
        std::vector<Range> windows{waveform.replayView()};
        for (int i = 1; i <= zooms; ++i) {
            // Each window ends 0.1 s earlier than the last, so every call is a real change and
            // adds an entry. After 65 zooms the end is at 3.5, still well inside the recording.
            waveform.setTimeWindow(true, 0.0, 10.0 - i * 0.1);
            windows.push_back(waveform.replayView());
        }
        for (int i = 0; i < 64; ++i) {
            rightClick(waveform);
        }
        QVERIFY(sameRange(waveform.replayView(), windows[static_cast<std::size_t>(firstKept)]));
    }

    // A history entry holds more than the time window: it also keeps the value range, the auto Y
    // state and the selection as they were when the window changed.
    void historyRestoresValueRangeAndSelection() {
        fixture::ReplayWaveform replay;
        Waveform& waveform = replay.waveform;
        replay.select(2.0, 4.0);
        waveform.setYRange(-3.0, 3.0);
        const auto selection = waveform.replaySelection();
        // This call records the entry, so the selection and the value range must be set before it
        // and altered after it. Otherwise the right click would have nothing different to restore.
        waveform.setTimeWindow(true, 1.0, 5.0);
        waveform.setAutoY(true);
        waveform.clearReplaySelection();
        rightClick(waveform);
        QCOMPARE(waveform.yRange(), Waveform::Range(-3.0, 3.0));
        QVERIFY(!waveform.autoY());
        QCOMPARE(waveform.replaySelection(), selection);
    }

    void showFullRangeDropsHistoryAndSelection() {
        fixture::ReplayWaveform replay;
        Waveform& waveform = replay.waveform;
        waveform.setTimeWindow(true, 2.0, 6.0);
        replay.paint();
        replay.select(3.0, 4.0);
        EverySignal log(waveform);
        waveform.showFullReplayRange();
        QVERIFY(sameRange(waveform.replayView(), Range(0, 10)));
        QVERIFY(!waveform.hasReplaySelection());
        // The selection goes first, then the window. Going to the full range is not itself a step
        // in the history, as the right click below shows.
        QCOMPARE(log.names, QStringList({"replaySelectionChanged", "headerChanged", "replayWindowChanged"}));
        log.clear();
        rightClick(waveform); // nothing to step back to
        QCOMPARE(log.names, QStringList({"replayInteractionStarted", "replayCursorCleared"}));
    }

    void cursorReadoutChangeUpdatesTheHeader() {
        Waveform waveform;
        waveform.setReplayRange(0.0, 10.0);
        EverySignal log(waveform);
        waveform.setReplayCursor(2.0, QStringLiteral("AI1 1.000 kN"));
        waveform.setReplayCursor(3.0, QStringLiteral("AI1 1.000 kN"));
        // The cursor moves twice but the readout text changes only once, from empty to the AI1
        // value. The header is announced for a new text, not for each cursor move.
        QCOMPARE(log.names, QStringList{"headerChanged"});
        QCOMPARE(waveform.replayCursor(), std::optional<double>(3.0));
        QCOMPARE(waveform.cursorReadoutText(), QStringLiteral("AI1 1.000 kN"));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this .cpp file.
QTEST_MAIN(WaveformReplayTest)
#include "test_waveform_replay.moc"
