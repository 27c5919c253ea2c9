// The Waveform's texts: time and value labels, ticks, and the frame header's
// caption, status and legend.
#include "desktop/displays/over_range.h"
#include "desktop/displays/theme.h"
#include "desktop/displays/waveform.h"
#include "desktop/displays/waveform_formats.h"
#include "gesture_fixture.h"
#include "waveform_fixture.h"

#include <QRegularExpression>
#include <QtTest>

using namespace tovrin::desktop;
using fixture::point;

namespace {

// A live 10 s window [0, 10] painted once, so the tick code has its window.
void paintLiveWindow(Waveform& waveform, std::vector<WaveformSeries> curves, double elapsed = 10.0) {
    // The size is set before rendering so that the layout and ticks computed while painting belong
    // to a 600 by 300 widget. Rendering has to come last, since it is what gives the tick code its
    // window.
    waveform.resize(600, 300);
    waveform.setSeries(std::move(curves), true, true, 10.0, elapsed, 0.01);
    testsupport::renderWidget(waveform);
}

} // namespace

// Formatting functions are checked directly, while ticks, header and legend are read back from a
// Waveform filled with small curves. Tests that read ticks render first and render again after
// changing the window. The theme is global state that outlives a waveform, so it is reset before
// each test.
class WaveformTextsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() before every test function and every data row, so a test that switches
    // to the dark theme cannot change the legend colours expected by the next one.
    void init() { setTheme(Theme::Light, false); }

    void durations_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QString>("elapsedSuffix");
        // The two formatters differ here: the duration drops the trailing zero, while the elapsed
        // suffix keeps two decimals.
        QTest::newRow("half a second") << 0.5 << "0.5 秒" << " · 已采集 0.50 秒";
        QTest::newRow("just under a minute") << 59.994 << "59.99 秒" << " · 已采集 59.99 秒";
        // The choice of form is made on the value rounded to hundredths. 59.996 rounds to 60.00
        // and takes the minute form, where 59.994 stays at 59.99 seconds; without this the text
        // could read 60.00 seconds.
        QTest::newRow("rounds up to a minute") << 59.996 << "01:00" << " · 已采集 01:00";
        QTest::newRow("minutes") << 75.0 << "01:15" << " · 已采集 01:15";
        // 3725 s is 1 * 3600 + 2 * 60 + 5. The hour field appears only once it is needed, as the
        // row for 75 s shows.
        QTest::newRow("hours") << 3725.0 << "01:02:05" << " · 已采集 01:02:05";
        QTest::newRow("zero") << 0.0 << "0.00 秒" << " · 已采集 0.00 秒";
        // Negative durations are shown as zero, unlike in formatMinutesSeconds, which keeps the
        // sign.
        QTest::newRow("negative") << -3.0 << "0.00 秒" << " · 已采集 0.00 秒";
    }
    void durations() {
        QFETCH(double, seconds);
        QFETCH(QString, duration);
        QFETCH(QString, elapsedSuffix);
        QCOMPARE(formatDuration(seconds), duration);
        QCOMPARE(formatElapsedSuffix(seconds), elapsedSuffix);
    }

    void minutesAndSeconds_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "00:00.00";
        QTest::newRow("over a minute") << 75.5 << "01:15.50";
        QTest::newRow("over ten minutes") << 605.25 << "10:05.25";
        // The sign goes in front of the formatted magnitude, 3.5 s, so the minutes and seconds are
        // never negative themselves.
        QTest::newRow("negative") << -3.5 << "-00:03.50";
        // Rounding happens before the split into minutes and seconds. The other order would give
        // 00:60.00.
        QTest::newRow("rounds to hundredths") << 59.996 << "01:00.00";
    }
    void minutesAndSeconds() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(formatMinutesSeconds(seconds), text);
    }

    void valueLabelsNeverShowNegativeZero_data() {
        QTest::addColumn<double>("low");
        QTest::addColumn<double>("high");
        QTest::addColumn<QStringList>("labels");
        // Five labels run from the top of the axis to the bottom at quarter steps: 2 / 4 = 0.5
        // between -1 and 1.
        QTest::newRow("-1 to 1") << -1.0 << 1.0 << QStringList{"1.000", "0.500", "0.000", "-0.500", "-1.000"};
        // The steps are 0.0001, so the lower labels stand for values down to -0.0003. With three
        // decimals, plain number formatting would print them as -0.000.
        QTest::newRow("tiny negative middle")
            << -0.0003 << 0.0001 << QStringList{"0.000", "0.000", "0.000", "0.000", "0.000"};
        QTest::newRow("offset") << 100.0 << 104.0 << QStringList{"104.000", "103.000", "102.000", "101.000", "100.000"};
    }
    void valueLabelsNeverShowNegativeZero() {
        QFETCH(double, low);
        QFETCH(double, high);
        QFETCH(QStringList, labels);
        Waveform waveform;
        waveform.setYRange(low, high);
        const std::vector<QString> shown = waveform.valueLabels();
        QCOMPARE(QStringList(shown.begin(), shown.end()), labels);
    }

    void liveTicksEveryTwoSecondsInMinutes() {
        Waveform waveform;
        paintLiveWindow(waveform, {fixture::curve(QStringLiteral("AI1"), {point(1, 0), point(10, 1)})});
        // The 10 s window is divided into 2 s steps, and the ticks on both edges are included.
        QCOMPARE(waveform.timeTicks(), (std::vector<double>{0, 2, 4, 6, 8, 10}));
        // The formatter takes any time, not just one inside the window, so the minute carry can be
        // checked with 75.5 and 605.25.
        QCOMPARE(waveform.formatTimeTick(75.5), QStringLiteral("01:15.50"));
        QCOMPARE(waveform.formatTimeTick(605.25), QStringLiteral("10:05.25"));
        // Live labels stay in minutes and seconds even for short windows.
        waveform.setDisplaySeconds(0.5);
        // Renders again so that the 0.5 s window is in force before the label is read; 9.6 lies
        // inside the new window, 9.5 to 10.
        testsupport::renderWidget(waveform);
        QCOMPARE(waveform.formatTimeTick(9.6), QStringLiteral("00:09.60"));
    }

    void frozenShortWindowTicksInSeconds() {
        Waveform waveform;
        waveform.setDisplaySeconds(0.5);
        paintLiveWindow(waveform, {fixture::curve(QStringLiteral("AI1"), {point(1, 0), point(10, 1)})});
        // Freezing at 3.0 with a 0.5 s span puts the window at 2.5 to 3.0. The second rendering is
        // needed because the first one painted the live window.
        waveform.setFrozenTime(3.0);
        testsupport::renderWidget(waveform);
        const std::vector<double> ticks = waveform.timeTicks();
        QCOMPARE(ticks.size(), std::size_t(6)); // 2.5, 2.6, ... 3.0: both edges land on ticks
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            // Multiples of 0.1 are not exact in binary, so the ticks are compared with a
            // tolerance. The count above matters just as much: rounding at an edge could lose the
            // tick at 2.5 or 3.0.
            QVERIFY(std::abs(ticks[i] - (2.5 + 0.1 * i)) < 1e-9);
        }
        // A short frozen window is labelled in plain seconds with three decimals, where a live
        // window of the same length keeps minutes and seconds.
        QCOMPARE(waveform.formatTimeTick(ticks[1]), QStringLiteral("2.600"));
        QCOMPARE(waveform.formatTimeTick(3.0), QStringLiteral("3.000"));
    }

    // Replay ticks fall on whole steps since the recording start (the time
    // offset) and are labelled from it.
    void replayShortWindowTicksFromTheOffset() {
        fixture::ReplayWaveform replay;
        Waveform& waveform = replay.waveform;
        // Replaces the fixture's range, so that the recording begins far from zero and an offset
        // that is not a round number can be tested.
        waveform.setReplayRange(100.0, 110.0);
        waveform.setSeries({fixture::flatCurve(100.0, 110.0)}, false, false, std::nullopt, 0.0, 0.0);
        // The clock is off, so an empty QDateTime will do; only the offset, 100.003, counts here.
        waveform.setWallClockOrigin(QDateTime(), false, 100.003);
        waveform.setTimeWindow(false, 105.0, 105.05);
        replay.paint();
        const std::vector<double> ticks = waveform.timeTicks();
        // Ticks lie at 100.003 + k * 0.01. Inside 105 to 105.05 that gives 105.003 up to 105.043;
        // the next one, 105.053, is past the end. Steps counted from zero would fall on 105.00,
        // 105.01 and so on instead.
        QCOMPARE(ticks.size(), std::size_t(5));
        QStringList labels;
        for (std::size_t i = 0; i < ticks.size(); ++i) {
            QVERIFY(std::abs(ticks[i] - (105.003 + 0.01 * i)) < 1e-9);
            labels.append(waveform.formatTimeTick(ticks[i]));
        }
        // Labels are the tick minus the offset, for example 105.013 - 100.003 = 5.01, with four
        // decimals at this 0.01 s step.
        QCOMPARE(labels, QStringList({"5.0000", "5.0100", "5.0200", "5.0300", "5.0400"}));
    }

    // The origin is 23:59:58.5 local time at replay time 0.
    void wallClockTicks_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("t");
        QTest::addColumn<QString>("label");
        // 3 s after the origin is 00:00:01.5. The window starts at 2 s, already past midnight, so
        // all of it lies on one day and no date is shown.
        QTest::newRow("3 s window with milliseconds") << 2.0 << 5.0 << 3.0 << "00:00:01.500";
        // This window runs from 23:59:58.5 to 00:00:01.5 and touches two days. Every label then
        // carries its date, on either side of midnight.
        QTest::newRow("across midnight with the date") << 0.0 << 3.0 << 1.0 << "03-01 23:59:59.500";
        QTest::newRow("across midnight, next day") << 0.0 << 3.0 << 2.0 << "03-02 00:00:00.500";
        // At 4 s the clock stands at 00:00:02.5. The longer window drops the milliseconds, and the
        // time is cut to 00:00:02 rather than rounded up.
        QTest::newRow("8 s window in whole seconds") << 2.0 << 10.0 << 4.0 << "00:00:02";
    }
    void wallClockTicks() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, t);
        QFETCH(QString, label);
        fixture::ReplayWaveform replay;
        replay.waveform.setWallClockOrigin(QDateTime(QDate(2024, 3, 1), QTime(23, 59, 58, 500)), true, 0.0);
        replay.waveform.setTimeWindow(false, from, to);
        replay.paint();
        QCOMPARE(replay.waveform.formatTimeTick(t), label);
    }

    // The selection is dragged where one pixel is exactly 10 ms, from 2 s to
    // 5 s of a 100 s recording.
    void replayCursorTextWithSelection_data() {
        QTest::addColumn<QString>("readout");
        QTest::addColumn<bool>("wallClock");
        QTest::addColumn<QTime>("origin");
        QTest::addColumn<double>("offset");
        QTest::addColumn<QString>("text");
        const QTime morning(8, 0);
        QTest::newRow("seconds") << "AI1 2.000 kN" << false << morning << 0.0
                                 << "AI1 2.000 kN · I：2.000 s / II：5.000 s / Δt：3.000 s";
        // The first mark lies 1 s before the offset (2 - 3) and is shown as 0.000, while the
        // second is 5 - 3 = 2. The difference still comes from the real times, so it stays 3.000
        // and does not match the two shown values.
        QTest::newRow("seconds from the offset")
            << "" << false << morning << 3.0 << "I：0.000 s / II：2.000 s / Δt：3.000 s";
        // The origin is the clock time at the offset, not at replay time 0: the mark at 2 s is 1 s
        // after 08:00:00.
        QTest::newRow("wall clock") << "" << true << morning << 1.0
                                    << "I：08:00:01.000 / II：08:00:04.000 / Δt：3.000 s";
        // Both marks fall on 2 March, yet the date is expected because the recording starts on 1
        // March.
        QTest::newRow("wall clock, recording across midnight")
            << "" << true << QTime(23, 59, 59) << 0.0
            << "I：03-02 00:00:01.000 / II：03-02 00:00:04.000 / Δt：3.000 s";
    }
    void replayCursorTextWithSelection() {
        QFETCH(QString, readout);
        QFETCH(bool, wallClock);
        QFETCH(QTime, origin);
        QFETCH(double, offset);
        QFETCH(QString, text);
        fixture::ReplayWaveform replay;
        Waveform& waveform = replay.waveform;
        waveform.setReplayRange(0.0, 100.0);
        waveform.setReplayCursor(std::nullopt, QString());
        const QRectF plot = waveform.plotRect();
        // Makes the window as many hundredths of a second long as the plot has pixels. Presses 200
        // and 500 pixels from the left edge therefore land on 2 s and 5 s whatever the plot's
        // width.
        waveform.setTimeWindow(false, 0.0, plot.width() / 100.0);
        replay.paint();
        const int y = static_cast<int>(plot.center().y());
        QTest::mousePress(&waveform, Qt::LeftButton, {}, QPoint(static_cast<int>(plot.x()) + 200, y));
        QTest::mouseMove(&waveform, QPoint(static_cast<int>(plot.x()) + 500, y));
        QTest::mouseRelease(&waveform, Qt::LeftButton, {}, QPoint(static_cast<int>(plot.x()) + 500, y));
        // Set after the drag. The selection is kept in replay time, so the origin and offset
        // affect only how the text is written.
        waveform.setWallClockOrigin(QDateTime(QDate(2024, 3, 1), origin), wallClock, offset);
        // A readout goes in front of the selection text with a dot between them; an empty one adds
        // no separator, as the rows with "" show.
        waveform.setReplayCursor(1.0, readout);
        QCOMPARE(waveform.cursorReadoutText(), text);
    }

    void headerCaption_data() {
        QTest::addColumn<QString>("displayType");
        QTest::addColumn<int>("curves");
        QTest::addColumn<QString>("caption");
        // This display type needs no caption even with a curve present. The other types name the
        // single curve, or refer to the legend for units when there are none or several.
        QTest::newRow("live values need no caption") << "实时值" << 1 << "";
        QTest::newRow("one curve") << "均值" << 1 << "均值 · AI1";
        QTest::newRow("no curve") << "均值" << 0 << "均值 · 数值（单位见图例）";
        QTest::newRow("several curves") << "RMS" << 2 << "RMS · 单位见图例";
    }
    void headerCaption() {
        QFETCH(QString, displayType);
        QFETCH(int, curves);
        QFETCH(QString, caption);
        Waveform waveform;
        // One end time per curve, so a count of 0 gives an empty list and with it a waveform
        // without curves.
        std::vector<double> lastTimes(static_cast<std::size_t>(curves), 1.0);
        waveform.setSeries(fixture::curvesEndingAt(lastTimes), true, true, std::nullopt, 1.0, 0.01);
        waveform.setDisplayTypeLabel(displayType);
        QCOMPARE(waveform.headerCaption(), caption);
    }

    void statusText_data() {
        QTest::addColumn<bool>("live");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<bool>("autoX");
        QTest::addColumn<bool>("frozen");
        QTest::addColumn<QString>("status");
        QTest::newRow("live") << true << 10.0 << false << false << "显示 10 秒 · 已采集 01:15";
        QTest::newRow("short span") << true << 0.5 << false << false << "显示 0.5 秒 · 已采集 01:15";
        // With the automatic time axis the set span of 10 s is not mentioned, because the whole
        // acquisition is shown instead.
        QTest::newRow("auto X") << true << 10.0 << true << false << "X 自动 · 本次采集全部时间 · 已采集 01:15";
        QTest::newRow("frozen") << true << 20.0 << false << true << "显示 20 秒 · 已采集 01:15 · 已冻结";
        // Without live data the elapsed part is left out, although 75 s is still passed to
        // setSeries.
        QTest::newRow("not live") << false << 10.0 << false << false << "显示 10 秒";
    }
    void statusText() {
        QFETCH(bool, live);
        QFETCH(double, seconds);
        QFETCH(bool, autoX);
        QFETCH(bool, frozen);
        QFETCH(QString, status);
        Waveform waveform;
        waveform.setDisplaySeconds(seconds);
        waveform.setAutoTimeAxis(autoX);
        waveform.setSeries(fixture::curvesEndingAt({75.0}), live, true, std::nullopt, 75.0, 0.01);
        // Freezing comes after the series is set, and only in the row that expects the frozen mark
        // at the end.
        if (frozen) {
            waveform.setFrozenTime(75.0);
        }
        QCOMPARE(waveform.statusText(), status);
    }

    void legendEntry() {
        Waveform waveform;
        auto curves = fixture::curvesEndingAt({1.0, 1.0});
        // The label contains characters that mean something in HTML. They must come out escaped,
        // or the name would be read as a tag and disappear from the legend.
        curves[0].label = QStringLiteral("<力&>");
        curves[0].unit = QStringLiteral("N·m");
        curves[0].color = QColor(0x12, 0x34, 0x56);
        // Only the ordinal of the second curve is changed, which shows that the CH number comes
        // from the ordinal and not from the position: it reads CH7, while the first curve stays
        // CH1.
        curves[1].ordinal = 7;
        waveform.setSeries(std::move(curves), true, true, std::nullopt, 1.0, 0.01);
        // The legend contains invisible word joiners that control line breaking. They are removed
        // so that the expected markup can be written as plain text.
        QCOMPARE(waveform.legendHtml().remove(Waveform::kLegendWordJoiner),
                 QStringLiteral("<span style='color:#123456'>●</span>&nbsp;<span style='color:#17253d'>&lt;力&amp;&gt;</span>&nbsp;"
                                "<span style='color:#646c78'>[N·m]&nbsp;·&nbsp;CH1</span> &nbsp; "
                                "<span style='color:#0000ff'>●</span>&nbsp;<span style='color:#17253d'>AI2</span>&nbsp;"
                                "<span style='color:#646c78'>[kN]&nbsp;·&nbsp;CH7</span>"));
        // The series is not set again: the legend takes its text colours from the theme in force
        // when it is asked for, so a theme switch shows at once.
        setTheme(Theme::Dark, false);
        const QString dark = waveform.legendHtml().remove(Waveform::kLegendWordJoiner);
        QVERIFY(dark.contains(QStringLiteral("<span style='color:#f3f4f6'>AI2</span>")));
        QVERIFY(dark.contains(QStringLiteral("<span style='color:#a1a9b8'>[kN]&nbsp;·&nbsp;CH7</span>")));
    }

    // The live window is [0, 10].
    void legendBadgeOnlyForAFlaggedPointInTheWindow_data() {
        QTest::addColumn<double>("flaggedAt"); // NaN: no flagged point
        QTest::addColumn<bool>("badge");
        QTest::newRow("flagged in the window") << 5.0 << true;
        // The end of the window counts as inside, so a flag on the newest point shows at once.
        QTest::newRow("flagged at the window's end") << 10.0 << true;
        // This is the last point left of the window. Once a flagged point has scrolled out, its
        // warning goes too.
        QTest::newRow("flagged before the window") << -0.5 << false;
        QTest::newRow("no flag") << std::nan("") << false;
    }
    void legendBadgeOnlyForAFlaggedPointInTheWindow() {
        QFETCH(double, flaggedAt);
        QFETCH(bool, badge);
        // At most one point is flagged, the one whose time equals flaggedAt. Exact comparison
        // works because -0.5, 5 and 10 are exact doubles, and NaN equals nothing, so that row
        // flags no point.
        std::vector<tovrin::SeriesPoint> points{point(-1, 0), point(-0.5, 0, 0, flaggedAt == -0.5 ? 1 : 0),
                                                point(5, 0, 0, flaggedAt == 5.0 ? 1 : 0),
                                                point(10, 0, 0, flaggedAt == 10.0 ? 1 : 0)};
        Waveform waveform;
        waveform.setSeries({fixture::curve(QStringLiteral("AI1"), points)}, true, true, 10.0, 10.0, 0.01);
        const QString expectedBadge = QStringLiteral("&nbsp;<b style='color:%1'>%2</b>")
                                          .arg(QLatin1String(overRangeColor), QStringLiteral("⚠&nbsp;超量程"));
        QCOMPARE(Waveform::overRangeBadge().remove(Waveform::kLegendWordJoiner), expectedBadge);
        // With a single curve the badge, if present, is the last thing in the legend, so
        // endsWith() finds both its presence and its absence.
        QCOMPARE(waveform.legendHtml().remove(Waveform::kLegendWordJoiner).endsWith(expectedBadge), badge);
    }

    // Every text of the legend reads on the frame (white, or #191c22 in the
    // dark theme); the dots are the curves' own colours.
    void legendTextsRead_data() {
        QTest::addColumn<Theme>("theme");
        QTest::newRow("light") << Theme::Light;
        QTest::newRow("dark") << Theme::Dark;
    }
    void legendTextsRead() {
        QFETCH(Theme, theme);
        setTheme(theme, false);
        Waveform waveform;
        // Only the first curve is flagged, so the legend holds one warning besides the names and
        // units, and the warning's colour is checked as well.
        waveform.setSeries({fixture::curve(QStringLiteral("AI1"), {point(5, 0, 0, 1)}),
                            fixture::curve(QStringLiteral("AI2"), {point(5, 0)})},
                           true, true, 10.0, 10.0, 0.01);
        const QColor surface(theme == Theme::Dark ? QStringLiteral("#191c22") : QStringLiteral("#ffffff"));
        // Captures the colour and the text of each span or bold element, up to the next tag. It
        // relies on the exact form of the markup: single quotes and six lowercase hex digits.
        static const QRegularExpression coloured(QStringLiteral("<(?:span|b) style='color:(#[0-9a-f]{6})'>([^<]*)<"));
        int texts = 0;
        for (const QRegularExpressionMatch& match :
             coloured.globalMatch(waveform.legendHtml().remove(Waveform::kLegendWordJoiner))) {
            // The dots are skipped because a curve may have any colour; only readable text has to
            // reach the contrast limit.
            if (match.captured(2) == QStringLiteral("●")) {
                continue;
            }
            ++texts;
            const double contrast = testsupport::contrastRatio(QColor(match.captured(1)), surface);
            QVERIFY2(contrast >= testsupport::kTextContrast,
                     qPrintable(QStringLiteral("%1 in %2: %3").arg(match.captured(2), match.captured(1)).arg(contrast)));
        }
        // Guards the loop itself: if the markup changed and the pattern matched nothing, no
        // contrast would be checked and the test would pass for no reason.
        QCOMPARE(texts, 5); // two names, two units, one warning
    }

    // No mouse has moved over the waveform and no cursor is set, so both texts must be empty even
    // though there is a curve to read from.
    void noReadoutGivesNoCursorText() {
        Waveform waveform;
        waveform.setSeries(fixture::curvesEndingAt({1.0}), true, true, std::nullopt, 1.0, 0.01);
        QCOMPARE(waveform.hoverReadoutText(), QString());
        QCOMPARE(waveform.cursorReadoutText(), QString());
    }
};

QTEST_MAIN(WaveformTextsTest)
#include "test_waveform_texts.moc"
