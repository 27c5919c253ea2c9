// The Waveform's time window (live, buffered, frozen, not live), its display
// settings and their signals, and the value range.
#include "desktop/displays/waveform.h"
#include "waveform_fixture.h"

#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace tovrin::desktop;
using fixture::point;

namespace {

// NaN marks an absent time in the data tables, because a test column holds a plain double. Some
// rows also feed it in as a genuine NaN input.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

// The check needs std::isnan, since NaN compares unequal even to itself.
std::optional<double> optionalTime(double t) {
    return std::isnan(t) ? std::nullopt : std::optional<double>(t);
}

// One setSeries call of a buffered-scrolling sequence.
struct Feed {
    // Names curve 0 only; later curves are called AI2, AI3 and so on, so changing this label
    // changes the first channel alone.
    QString firstLabel;
    QVector<double> lastTimes; // one curve per entry
    double elapsed = 0.0;
    bool running = true;
    double interval = 0.01;
};

// Gives each curve a point at 0 and one at its last time, both with value 1.0, so that only the
// end times differ between curves.
std::vector<WaveformSeries> feedCurves(const Feed& feed) {
    std::vector<WaveformSeries> curves;
    for (qsizetype i = 0; i < feed.lastTimes.size(); ++i) {
        const QString label = i == 0 ? feed.firstLabel : QStringLiteral("AI%1").arg(i + 1);
        curves.push_back(fixture::curve(label, {point(0.0, 1.0), point(feed.lastTimes[i], 1.0)}));
    }
    return curves;
}

// Looks the slider up by object name. findChild returns null when no child has that name, and the
// callers use the result unchecked.
QSlider* valueSlider(Waveform& waveform) {
    return waveform.findChild<QSlider*>(QStringLiteral("waveformYStretch"));
}

} // namespace

// The macro must stand at global scope, outside the unnamed namespace. It lets a QVector of Feed
// travel through QVariant as a test column.
Q_DECLARE_METATYPE(Feed)

class WaveformWindowTest : public QObject {
    Q_OBJECT

private slots:
    // The widget is not shown here, so isVisible would be false for its children in any case.
    // isHidden tells whether a control itself is hidden. One setSeries call brings the controls
    // up, even with no curves.
    void neverFedShowsTheFirstTenSeconds() {
        Waveform waveform;
        QCOMPARE(waveform.visibleTimeRange(), Waveform::Range(0.0, 10.0));
        QVERIFY(waveform.findChild<QWidget*>(QStringLiteral("waveformTimeZoomControls"))->isHidden());
        waveform.setSeries({}, true, true, std::nullopt, 0.0, 0.01);
        QVERIFY(!waveform.findChild<QWidget*>(QStringLiteral("waveformTimeZoomControls"))->isHidden());
        QVERIFY(!valueSlider(waveform)->isHidden());
        waveform.setDisplayTypeLabel(QStringLiteral("均值"));
        QCOMPARE(waveform.headerCaption(), QStringLiteral("均值 · 数值（单位见图例）"));
    }

    // Without auto X the window keeps its default width of 10 s, and the rows settle where its
    // right edge lies. With auto X it starts at 0 and the width follows the data.
    void windowFollowsTheSituation_data() {
        QTest::addColumn<bool>("live");
        QTest::addColumn<QVector<double>>("lastTimes");
        QTest::addColumn<bool>("errorOnLast"); // the last curve carries a calculation error
        QTest::addColumn<double>("latestTime");
        QTest::addColumn<double>("elapsed");
        QTest::addColumn<bool>("autoX");
        QTest::addColumn<double>("frozenAt");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");

        // The later curve end, 8, is the right edge, and 8 - 10 = -2 is the left one. A live
        // window is not cut off at 0.
        QTest::newRow("live: newest curve") << true << QVector<double>{5, 8} << false << kNone << 8.0 << false
                                            << kNone << -2.0 << 8.0;
        // The given latest time, 12, beats the newest point at 8, so the window is 12 - 10 = 2 to
        // 12.
        QTest::newRow("live: latest time wins") << true << QVector<double>{5, 8} << false << 12.0 << 12.0
                                                << false << kNone << 2.0 << 12.0;
        // The curve ending at 9 has the error, which leaves the one ending at 5: 5 - 10 = -5. The
        // elapsed time of 9 does not pull the window along either.
        QTest::newRow("live: a curve in error is not followed")
            << true << QVector<double>{5, 9} << true << kNone << 9.0 << false << kNone << -5.0 << 5.0;
        QTest::newRow("live: auto X") << true << QVector<double>{8} << false << kNone << 8.0 << true << kNone
                                      << 0.0 << 8.0;
        // With nothing to show, the window is still 0.001 s wide, so mapping times to pixels does
        // not divide by zero.
        QTest::newRow("live: auto X before any point") << true << QVector<double>{} << false << kNone << 0.0
                                                       << true << kNone << 0.0 << 0.001;
        // Points run on to 30, but the frozen time sets the right edge: 20 - 10 = 10.
        QTest::newRow("frozen") << true << QVector<double>{30} << false << kNone << 30.0 << false << 20.0
                                << 10.0 << 20.0;
        QTest::newRow("frozen: auto X") << true << QVector<double>{30} << false << kNone << 30.0 << true << 20.0
                                        << 0.0 << 20.0;
        // A frozen time of 0 is a real time, not an absent one, and it gets the same smallest
        // width of 0.001 s.
        QTest::newRow("frozen: auto X at zero") << true << QVector<double>{} << false << kNone << 0.0 << true
                                                << 0.0 << 0.0 << 0.001;
        // When not live, data shorter than the span starts at 0 instead of being pushed to the
        // right edge: a live window would show -6 to 4 here.
        QTest::newRow("not live: shorter than the span") << false << QVector<double>{4} << false << kNone << 0.0
                                                         << false << kNone << 0.0 << 10.0;
        // The longest curve comes first here, so taking just the last curve's end would fail.
        QTest::newRow("not live: newest point") << false << QVector<double>{25, 3} << false << kNone << 0.0
                                                << false << kNone << 15.0 << 25.0;
        // When not live, an elapsed time later than the points does move the edge: 30 - 10 = 20.
        QTest::newRow("not live: elapsed beyond the points")
            << false << QVector<double>{25} << false << kNone << 30.0 << false << kNone << 20.0 << 30.0;
        QTest::newRow("not live: auto X") << false << QVector<double>{25} << false << kNone << 0.0 << true
                                          << kNone << 0.0 << 25.0;
        // Not live and empty falls back to the full 10 s, unlike the live case, which shrinks to
        // 0.001 s.
        QTest::newRow("not live: auto X with nothing yet")
            << false << QVector<double>{} << false << kNone << 0.0 << true << kNone << 0.0 << 10.0;
    }
    void windowFollowsTheSituation() {
        QFETCH(bool, live);
        QFETCH(QVector<double>, lastTimes);
        QFETCH(bool, errorOnLast);
        QFETCH(double, latestTime);
        QFETCH(double, elapsed);
        QFETCH(bool, autoX);
        QFETCH(double, frozenAt);
        QFETCH(double, from);
        QFETCH(double, to);

        Waveform waveform;
        waveform.setAutoTimeAxis(autoX);
        // The rows use QVector and the fixture takes std::vector, hence the copy through
        // iterators.
        auto curves = fixture::curvesEndingAt({lastTimes.begin(), lastTimes.end()});
        if (errorOnLast) {
            // back() needs at least one curve, so a row that sets errorOnLast must also list a
            // last time.
            curves.back().error = QStringLiteral("除数为零");
        }
        waveform.setSeries(std::move(curves), live, true, optionalTime(latestTime), elapsed, 0.01);
        waveform.setFrozenTime(optionalTime(frozenAt));
        const auto [shownFrom, shownTo] = waveform.visibleTimeRange();
        // QCOMPARE allows doubles a relative tolerance, which is nil around zero, so an expected
        // 0.0 has to be met exactly.
        QCOMPARE(shownFrom, from);
        QCOMPARE(shownTo, to);
    }

    // Each row is a sequence of setSeries calls on one widget, and the edge is the right end of
    // the window after the last call.
    void bufferedEdge_data() {
        QTest::addColumn<QVector<Feed>>("feeds");
        QTest::addColumn<double>("edge");

        // step(0.01 s) = 0.09 s behind the acquisition time.
        QTest::newRow("trails the acquisition time")
            << QVector<Feed>{{"AI1", {5.0, 5.0}, 5.0}} << 4.91;
        // An interval of 0.2 s gives 5.0 - 0.28 = 4.72. Both this row and the one above fit a
        // trail of 0.08 s plus the interval.
        QTest::newRow("longer intervals trail further")
            << QVector<Feed>{{"AI1", {5.0}, 5.0, true, 0.2}} << 4.72;
        // The trailing edge would be 4.91, but the second curve ends at 3.0, and the earlier of
        // the two is taken.
        QTest::newRow("a lagging curve holds the edge back")
            << QVector<Feed>{{"AI1", {5.0, 3.0}, 5.0}} << 3.0;
        // The second call alone would give 2.0, the end of its lagging curve. The edge stays at
        // the 3.0 reached before.
        QTest::newRow("the edge never moves back during a run")
            << QVector<Feed>{{"AI1", {5.0, 3.0}, 5.0}, {"AI1", {5.2, 2.0}, 5.2}} << 3.0;
        // Once running is false, neither the lagging curve at 3.0 nor the elapsed 5.1 counts, only
        // the newest point at 5.05.
        QTest::newRow("stopping jumps to the newest point")
            << QVector<Feed>{{"AI1", {5.0, 3.0}, 5.0}, {"AI1", {5.05, 3.0}, 5.1, false}} << 5.05;
        // The first call reaches 4.91. Without a restart, the rule against moving back would hold
        // the edge there instead of letting it fall to 1.0.
        QTest::newRow("another first channel restarts the edge")
            << QVector<Feed>{{"AI1", {5.0}, 5.0}, {"AI9", {1.0}, 6.0}} << 1.0;
        // The label stays the same, but elapsed time falls from 5.0 to 1.0, so the edge starts
        // over at 1.0 - 0.09 = 0.91.
        QTest::newRow("a new acquisition restarts the edge")
            << QVector<Feed>{{"AI1", {5.0}, 5.0}, {"AI1", {1.0}, 1.0}} << 0.91;
    }
    void bufferedEdge() {
        QFETCH(QVector<Feed>, feeds);
        QFETCH(double, edge);
        Waveform waveform;
        waveform.setBufferedScrolling(true);
        // All calls must go to the same widget in order, because the edge depends on what earlier
        // calls reached.
        for (const Feed& feed : feeds) {
            waveform.setSeries(feedCurves(feed), true, feed.running, std::nullopt, feed.elapsed, feed.interval);
        }
        const auto [from, to] = waveform.visibleTimeRange();
        // The edge comes from subtractions such as 5.0 - 0.09, hence an absolute tolerance.
        // Seventeen digits in the message show even the smallest deviation.
        QVERIFY2(std::abs(to - edge) < 1e-9, qPrintable(QString::number(to, 'g', 17)));
        QVERIFY(std::abs(to - from - 10.0) < 1e-9);
    }

    // The first curve is sound, so the search has to pass over it and then stop at the second
    // curve's error. The later calls on the same widget show that an error does not linger: live
    // curves without one give the waiting text, and a series that is not live gives none.
    void firstErrorReplacesTheWaitingStatus() {
        Waveform waveform;
        auto curves = fixture::curvesEndingAt({1.0, 1.0, 1.0});
        curves[1].error = QStringLiteral("未知函数 foo");
        curves[2].error = QStringLiteral("later");
        waveform.setSeries(std::move(curves), true, true, std::nullopt, 1.0, 0.01);
        QCOMPARE(waveform.statusMessage(), QStringLiteral("运算无效：未知函数 foo"));
        waveform.setSeries(fixture::curvesEndingAt({1.0}), true, true, std::nullopt, 1.0, 0.01);
        QCOMPARE(waveform.statusMessage(), QStringLiteral("等待采样数据"));
        waveform.setSeries(fixture::curvesEndingAt({1.0}), false, false, std::nullopt, 0.0, 0.0);
        QCOMPARE(waveform.statusMessage(), QString());
    }

    // The slider position is 1000 * ln(seconds / 0.1) / ln(600), rounded. For 2 s that is 1000 *
    // 2.996 / 6.397 = 468, and for the default 10 s it is 720, which the refused rows must keep.
    void displaySecondsAcceptsOnlyItsRange_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("sliderValue");
        QTest::newRow("shortest") << 0.1 << true << 0;
        QTest::newRow("longest") << 60.0 << true << 1000;
        QTest::newRow("two seconds") << 2.0 << true << 468;
        QTest::newRow("below the range") << 0.09 << false << 720;
        QTest::newRow("above the range") << 60.0001 << false << 720;
        QTest::newRow("not a number") << kNone << false << 720;
        // Setting the current value is not an error, but it counts as refused here because it must
        // not emit anything.
        QTest::newRow("unchanged") << 10.0 << false << 720;
    }
    void displaySecondsAcceptsOnlyItsRange() {
        QFETCH(double, seconds);
        QFETCH(bool, accepted);
        QFETCH(int, sliderValue);
        Waveform waveform;
        fixture::SignalLog log(waveform);
        waveform.setDisplaySeconds(seconds);
        const auto* slider = waveform.findChild<QSlider*>(QStringLiteral("waveformXStretch"));
        QCOMPARE(slider->value(), sliderValue);
        if (!accepted) {
            QVERIFY(log.names.isEmpty());
            QCOMPARE(waveform.displaySeconds(), 10.0);
            return;
        }
        QCOMPARE(waveform.displaySeconds(), seconds);
        // The comparison covers the order as well as the set of signals, so reordering the emits
        // in the widget breaks this test.
        QCOMPARE(log.names, QStringList({"displaySecondsChanged", "headerChanged", "displayControlsChanged"}));
        QCOMPARE(log.displaySeconds, std::vector<double>{seconds});
        // At either end of the range, the button that would lead beyond it is disabled.
        QCOMPARE(waveform.findChild<QToolButton*>(QStringLiteral("waveformZoomIn"))->isEnabled(), seconds > 0.1);
        QCOMPARE(waveform.findChild<QToolButton*>(QStringLiteral("waveformZoomOut"))->isEnabled(), seconds < 60.0);
    }

    // The seconds equal the stored 10.0, so a plain check for a changed value would ignore the
    // call and leave auto X on. The log is attached after auto X is set, which keeps those signals
    // out of it.
    void sameSecondsWhileAutoXTurnsAutoXOff() {
        Waveform waveform;
        waveform.setAutoTimeAxis(true);
        fixture::SignalLog log(waveform);
        waveform.setDisplaySeconds(10.0);
        QVERIFY(!waveform.autoTimeAxis());
        QCOMPARE(log.names, QStringList({"displaySecondsChanged", "headerChanged", "displayControlsChanged"}));
        QCOMPARE(log.displaySeconds, std::vector<double>{10.0});
    }

    // Turning auto X on reports 0.0 seconds, and turning it off reports the fixed span again, here
    // 10.0.
    void autoTimeAxisReportsItsSpan() {
        Waveform waveform;
        fixture::SignalLog log(waveform);
        waveform.setAutoTimeAxis(true);
        waveform.setAutoTimeAxis(true); // unchanged: ignored
        waveform.setAutoTimeAxis(false);
        QCOMPARE(log.names, QStringList({"displaySecondsChanged", "headerChanged", "displayControlsChanged",
                                         "displaySecondsChanged", "headerChanged", "displayControlsChanged"}));
        // The outer parentheses keep the preprocessor from splitting the macro argument at the
        // comma inside the braces.
        QCOMPARE(log.displaySeconds, (std::vector<double>{0.0, 10.0}));
    }

    // Zooming in means fewer seconds. A start of 15 lies between presets and goes to the neighbour
    // on the chosen side, 10 or 20, while a start on a preset moves to the next one.
    void zoomButtonsStepThroughThePresets_data() {
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<double>("expected");
        QTest::newRow("in from between presets") << 15.0 << "waveformZoomIn" << 10.0;
        QTest::newRow("out from between presets") << 15.0 << "waveformZoomOut" << 20.0;
        QTest::newRow("in from a preset") << 1.0 << "waveformZoomIn" << 0.5;
        QTest::newRow("out to the longest") << 30.0 << "waveformZoomOut" << 60.0;
        QTest::newRow("in at the shortest") << 0.1 << "waveformZoomIn" << 0.1;
        QTest::newRow("out at the longest") << 60.0 << "waveformZoomOut" << 60.0;
    }
    void zoomButtonsStepThroughThePresets() {
        QFETCH(double, start);
        QFETCH(QString, button);
        QFETCH(double, expected);
        Waveform waveform;
        waveform.setDisplaySeconds(start);
        // A disabled button ignores clicks; the step itself must also refuse.
        auto* zoom = waveform.findChild<QToolButton*>(button);
        zoom->setEnabled(true);
        zoom->click();
        QCOMPARE(waveform.displaySeconds(), expected);
    }

    // Position p stands for 0.1 * 600^(p / 1000) seconds, so the middle is 0.1 * sqrt(600), about
    // 2.45 s, and not the mean of the two ends.
    void timeSliderIsLogarithmic_data() {
        QTest::addColumn<int>("value");
        QTest::addColumn<double>("seconds");
        QTest::newRow("left end") << 0 << 0.1;
        QTest::newRow("right end") << 1000 << 60.0;
        QTest::newRow("middle") << 500 << 0.1 * std::sqrt(600.0);
    }
    void timeSliderIsLogarithmic() {
        QFETCH(int, value);
        QFETCH(double, seconds);
        Waveform waveform;
        waveform.findChild<QSlider*>(QStringLiteral("waveformXStretch"))->setValue(value);
        QVERIFY(std::abs(waveform.displaySeconds() - seconds) < 1e-9 * seconds);
    }

    // A NaN time is ignored while frozen: it neither moves the frozen time nor releases it, so the
    // count stays at 1. Only nullopt releases it.
    void frozenTimeChangesOnlyOnADifferentState() {
        Waveform waveform;
        QSignalSpy header(&waveform, &Waveform::headerChanged);
        waveform.setFrozenTime(std::nullopt);
        QCOMPARE(header.count(), 0);
        waveform.setFrozenTime(5.0);
        QCOMPARE(header.count(), 1);
        QVERIFY(!waveform.toolTip().isEmpty());
        waveform.setFrozenTime(5.0);
        waveform.setFrozenTime(kNone);
        QCOMPARE(header.count(), 1);
        waveform.setFrozenTime(std::nullopt);
        QCOMPARE(header.count(), 2);
        QVERIFY(waveform.toolTip().isEmpty());
    }

    void bufferedScrollingSignalsOnlyChanges() {
        Waveform waveform;
        fixture::SignalLog log(waveform);
        // Scrolling is unbuffered from the start, so this call changes nothing and must stay
        // silent.
        waveform.setBufferedScrolling(false);
        QVERIFY(log.names.isEmpty());
        waveform.setBufferedScrolling(true);
        QCOMPARE(log.names, QStringList({"headerChanged", "displayControlsChanged"}));
    }

    // Low must be strictly below high and both must be finite. A refused range emits nothing and
    // leaves automatic scaling on with its starting range of -0.01 to 0.01.
    void yRangeAcceptsOnlyAnOrderedFiniteRange_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("ordered") << -2.0 << 3.0 << true;
        QTest::newRow("empty") << 1.0 << 1.0 << false;
        QTest::newRow("reversed") << 3.0 << -2.0 << false;
        QTest::newRow("not a number") << kNone << 3.0 << false;
        QTest::newRow("infinite") << -2.0 << std::numeric_limits<double>::infinity() << false;
    }
    void yRangeAcceptsOnlyAnOrderedFiniteRange() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(bool, accepted);
        Waveform waveform;
        QSignalSpy controls(&waveform, &Waveform::displayControlsChanged);
        waveform.setYRange(low, high);
        QCOMPARE(controls.count(), accepted ? 1 : 0);
        QCOMPARE(waveform.autoY(), !accepted);
        QCOMPARE(waveform.yRange(), accepted ? Waveform::Range(low, high) : Waveform::Range(-0.01, 0.01));
    }

    // The half span is multiplied by 10^((500 - value) / 250) while the centre stays. For 0 to 10
    // at 750 the half span of 5 becomes 0.5, giving 4.5 to 5.5.
    void valueSliderScalesAroundTheCentre_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<int>("sliderValue");
        QTest::addColumn<double>("expectedLow");
        QTest::addColumn<double>("expectedHigh");
        QTest::newRow("250 steps up: ten times smaller") << 0.0 << 10.0 << 750 << 4.5 << 5.5;
        QTest::newRow("250 steps down: ten times larger") << 0.0 << 10.0 << 250 << -45.0 << 55.0;
        // Position 1000 divides by 100, which would give a half span of 1e-13, so the lower limit
        // of 1e-12 applies. The next row meets the upper limit in the same way: 1e16 is held at
        // 1e15.
        QTest::newRow("smallest half span") << -1e-11 << 1e-11 << 1000 << -1e-12 << 1e-12;
        QTest::newRow("largest half span") << -1e14 << 1e14 << 0 << -1e15 << 1e15;
    }
    void valueSliderScalesAroundTheCentre() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(int, sliderValue);
        QFETCH(double, expectedLow);
        QFETCH(double, expectedHigh);
        Waveform waveform;
        waveform.setYRange(low, high);
        // The spy starts after setYRange, so it counts only what the slider move emits.
        QSignalSpy controls(&waveform, &Waveform::displayControlsChanged);
        valueSlider(waveform)->setValue(sliderValue);
        QCOMPARE(controls.count(), 1);
        const auto [shownLow, shownHigh] = waveform.yRange();
        // The tolerance is relative because the expected values run from 1e-12 to 1e15, where no
        // single absolute one would fit.
        QVERIFY2(std::abs(shownLow - expectedLow) <= 1e-9 * std::abs(expectedLow), qPrintable(QString::number(shownLow)));
        QVERIFY2(std::abs(shownHigh - expectedHigh) <= 1e-9 * std::abs(expectedHigh),
                 qPrintable(QString::number(shownHigh)));
    }

    void valueSliderLeavesAutomaticScaling() {
        Waveform waveform;
        valueSlider(waveform)->setValue(600);
        QVERIFY(!waveform.autoY());
        QSignalSpy controls(&waveform, &Waveform::displayControlsChanged);
        waveform.findChild<QToolButton*>(QStringLiteral("waveformAutoY"))->click();
        QVERIFY(waveform.autoY());
        QCOMPARE(valueSlider(waveform)->value(), 500);
        // The click also moves the slider back to 500, and that move must not add a second signal.
        QCOMPARE(controls.count(), 1);
        // Back at 500, a step up scales from there, not from 600.
        waveform.setYRange(0.0, 10.0);
        // Scaling from 600 would give a factor of 10^-0.6, about 0.25, and so a range of about
        // 3.74 to 6.26.
        valueSlider(waveform)->setValue(750);
        QCOMPARE(waveform.yRange(), Waveform::Range(4.5, 5.5));
    }

    void automaticRangeFollowsTheWindow_data() {
        QTest::addColumn<QVector<QPointF>>("points"); // (time, value), one curve
        QTest::addColumn<QVector<double>>("minimumSpans"); // one more curve without points per entry
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");

        // The margin is 12 % of the value span on each side: 0.12 * 10 = 1.2.
        QTest::newRow("values with margin") << QVector<QPointF>{{1, 0}, {5, 10}} << QVector<double>{} << -1.2
                                            << 11.2;
        // The window is [0, 10]: one point before it and one after it count.
        QTest::newRow("one point beyond each edge")
            << QVector<QPointF>{{-2, 1000}, {-1, 100}, {5, 0}, {11, -50}, {12, -1000}} << QVector<double>{}
            << -68.0 << 118.0;
        // Equal values have no span to take a margin from, so the range becomes 0.01 to either
        // side of the value.
        QTest::newRow("equal values") << QVector<QPointF>{{1, 3}, {9, 3}} << QVector<double>{} << 2.99 << 3.01;
        // The largest of the minimum spans wins, even from a curve without points: 3 - 0.5 / 2 =
        // 2.75 and 3 + 0.25 = 3.25. The negative entry has no effect.
        QTest::newRow("largest minimum span")
            << QVector<QPointF>{{1, 3}, {9, 3}} << QVector<double>{0.1, 0.5, -4.0} << 2.75 << 3.25;
        QTest::newRow("minimum spans that are not numbers are none")
            << QVector<QPointF>{{1, 3}, {9, 3}} << QVector<double>{kNone, std::numeric_limits<double>::infinity()}
            << 2.99 << 3.01;
        // NaN values are left out, and with none remaining the starting range stays.
        QTest::newRow("no finite value keeps the range")
            << QVector<QPointF>{{1, kNone}, {9, kNone}} << QVector<double>{} << -0.01 << 0.01;
    }
    void automaticRangeFollowsTheWindow() {
        QFETCH(QVector<QPointF>, points);
        QFETCH(QVector<double>, minimumSpans);
        QFETCH(double, low);
        QFETCH(double, high);
        std::vector<tovrin::SeriesPoint> samples;
        for (const QPointF& p : points) {
            samples.push_back(point(p.x(), p.y()));
        }
        std::vector<WaveformSeries> curves{fixture::curve(QStringLiteral("AI1"), samples)};
        for (const double span : minimumSpans) {
            curves.push_back(fixture::curve(QStringLiteral("AI2"), {}));
            curves.back().minimumSpan = span;
        }
        Waveform waveform;
        waveform.resize(400, 300);
        // The latest time of 10.0 pins the window to 0 to 10 whatever the points are, which the
        // rows with points outside it rely on.
        waveform.setSeries(std::move(curves), true, true, 10.0, 10.0, 0.01);
        testsupport::renderWidget(waveform); // the automatic range is taken when painting
        const auto [shownLow, shownHigh] = waveform.yRange();
        QVERIFY2(std::abs(shownLow - low) < 1e-9 && std::abs(shownHigh - high) < 1e-9,
                 qPrintable(QStringLiteral("%1 .. %2").arg(shownLow).arg(shownHigh)));
        QVERIFY(waveform.autoY());
    }
};

// Q_OBJECT is used in a .cpp file, so the generated .moc file has to be included at the end or the
// class would not link.
QTEST_MAIN(WaveformWindowTest)
#include "test_waveform_window.moc"
