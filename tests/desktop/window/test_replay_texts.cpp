// The replay page's rules that need no recording: byte counts, durations,
// the acquisition-time label and the cursor texts (in a fixed time zone),
// the point a cursor reads, the points a plot window draws and the window
// statistics of the cached points against a plain two-pass computation.
#include "desktop/window/replay_cache.h"
#include "desktop/window/replay_texts.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <ctime>
#include <limits>

using namespace tovrin;
using namespace tovrin::desktop;

using Points = std::vector<SeriesPoint>;
Q_DECLARE_METATYPE(Points)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// Positions for the nearestPoint rows that must find nothing. NaN fails every ordered comparison,
// so a lookup cannot rely on range checks written as "t < first || t > last" to reject it.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// 2024-03-05 23:59:30.000 in the test's time zone (UTC+8).
QDateTime lateEvening() {
    // Thirty seconds before midnight: adding 20 s stays on 5 March and adding 40 s reaches 6
    // March, which is what the one-date and across-midnight rows rest on.
    return QDateTime(QDate(2024, 3, 5), QTime(23, 59, 30), QTimeZone(8 * 3600));
}

// Points at 0, 1 and 2 s, then one at 3 s after a gap.
Points pointsWithGap() {
    Points points;
    for (int i = 0; i < 4; ++i) {
        // The third member marks a gap before the point, here only on the last one; the fourth is
        // the over-range flag.
        points.push_back({double(i), 10.0 * i, std::uint8_t(i == 3 ? 1 : 0), 0});
    }
    return points;
}

// What the statistics must equal: the values of the window, tared, taken
// twice (mean first, then the squared deviations).
WindowStatistics twoPass(const Points& points, double from, double to, double tare) {
    std::vector<double> values;
    std::uint8_t flags = 0;
    for (const SeriesPoint& point : points) {
        // Both ends belong to the window, so a point lying exactly on from or to is counted.
        if (point.time >= from && point.time <= to) {
            // The tare comes off before anything is computed, so it shifts minimum, maximum, mean
            // and rms but leaves the standard deviation alone.
            values.push_back(point.value - tare);
            flags |= point.overRange;
        }
    }
    WindowStatistics statistics;
    // An empty window keeps the default figures; going on would dereference the end iterator and
    // divide by zero.
    if (values.empty()) {
        return statistics;
    }
    statistics.count = values.size();
    statistics.minimum = *std::min_element(values.begin(), values.end());
    statistics.maximum = *std::max_element(values.begin(), values.end());
    double sum = 0.0;
    for (const double v : values) {
        sum += v;
    }
    statistics.mean = sum / double(values.size());
    // The deviations need the finished mean, hence a second loop. The sum is divided by n, not n -
    // 1: this is the deviation of the window itself, not an estimate from a sample.
    double squares = 0.0;
    for (const double v : values) {
        squares += (v - statistics.mean) * (v - statistics.mean);
    }
    statistics.standardDeviation = std::sqrt(squares / double(values.size()));
    // The root of mean squared plus deviation squared equals the root mean square of the values.
    // For 3 and 5 the mean is 4 and the deviation 1, giving the root of 17, the same as the root
    // of (9 + 25) / 2.
    statistics.rms = std::hypot(statistics.mean, statistics.standardDeviation);
    statistics.flags = flags;
    return statistics;
}

// Relative tolerance with a floor: around 1250 a difference of about 1.25e-6 passes, below 1 the
// limit stays at 1e-9. A NaN on either side makes the comparison false, so it is never near
// anything.
bool near(double a, double b) {
    return std::abs(a - b) <= 1e-9 * std::max(1.0, std::max(std::abs(a), std::abs(b)));
}

} // namespace

// QtTest runs each slot once per row of its _data table. The slots build their own points and
// widgets; what they share is the process's time zone, set before the first of them.
class ReplayTextsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // POSIX counts the offset westwards, so "CST-8" is eight hours east of UTC, the same as
        // lateEvening(). The texts then come out alike on a machine in another zone.
        qputenv("TZ", "CST-8");
        // Makes the C library read the changed variable; it has to happen before the first
        // conversion to local time.
        tzset();
    }

    // Below one kilobyte the whole count: an empty read is "0 B", not "0.1 KB".
    void byteSizes_data() {
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("nothing") << quint64(0) << "0 B";
        QTest::newRow("one byte short of a kilobyte") << quint64(1023) << "1023 B";
        // The units are powers of 1024. Kilobytes and megabytes carry one decimal, gigabytes two:
        // 1610612736 is 1.5 times 1024 cubed.
        QTest::newRow("a kilobyte") << quint64(1024) << "1.0 KB";
        QTest::newRow("a megabyte") << quint64(1048576) << "1.0 MB";
        QTest::newRow("one and a half gigabytes") << quint64(1610612736) << "1.50 GB";
    }
    void byteSizes() {
        QFETCH(quint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(formatByteSize(bytes), text);
    }

    void durations_data() {
        QTest::addColumn<double>("seconds");
        QTest::addColumn<QString>("text");
        // The unit is chosen by the value, not by its rounded text: 59.999 is below 60 and so
        // stays in seconds, although it prints as 60.00.
        QTest::newRow("just under a minute") << 59.999 << "60.00 秒";
        QTest::newRow("a minute") << 60.0 << "01:00";
        // From a minute on, fractions are cut off, not rounded: 3599.9 must not become an hour.
        QTest::newRow("under an hour") << 3599.9 << "59:59";
        QTest::newRow("an hour, two minutes, five seconds") << 3725.0 << "01:02:05";
        // Hours run on past a day: 90061 = 25 * 3600 + 61.
        QTest::newRow("a day and more") << 90061.0 << "25:01:01";
        QTest::newRow("negative") << -3.0 << "0.00 秒";
    }
    void durations() {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        QCOMPARE(replayDurationText(seconds), text);
    }

    // The begin always with its date, the end with its date only on
    // another day; milliseconds rounded half away from zero.
    void timeRangeLabel_data() {
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<bool>("hasChannels");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<QString>("text"); // empty: hidden
        QTest::newRow("one date") << lateEvening() << true << 0.0 << 20.0
                                  << "采集时间：2024-03-05 23:59:30.000 ~ 23:59:50.000 · 时长 20.00 秒";
        QTest::newRow("across midnight") << lateEvening() << true << 0.0 << 40.0
                                         << "采集时间：2024-03-05 23:59:30.000 ~ 2024-03-06 00:00:10.000 · 时长 40.00 秒";
        // 2000.6 ms and 2001.4 ms both round to 2001, so the two ends read alike; the duration
        // comes from the unrounded 0.0008 s.
        QTest::newRow("to the nearest millisecond") << lateEvening() << true << 2.0006 << 2.0014
                                                    << "采集时间：2024-03-05 23:59:32.001 ~ 23:59:32.001 · 时长 0.00 秒";
        QTest::newRow("from the origin on") << lateEvening() << true << 5.0 << 125.0
                                            << "采集时间：2024-03-05 23:59:35.000 ~ 2024-03-06 00:01:35.000 · 时长 02:00";
        // A default-constructed QDateTime is invalid, which stands for a recording whose start is
        // not known.
        QTest::newRow("start unknown") << QDateTime() << true << 0.0 << 20.0 << QString();
        QTest::newRow("no channels") << lateEvening() << false << 0.0 << 20.0 << QString();
    }
    void timeRangeLabel() {
        QFETCH(QDateTime, start);
        QFETCH(bool, hasChannels);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QString, text);
        QWidget window;
        // The old text shows that a hidden label is also emptied. The window must be shown first,
        // since isVisible() is false for a child of a hidden parent; it also owns the label.
        auto* label = new QLabel(QStringLiteral("old"), &window);
        window.show();
        updateReplayTimeRangeLabel(label, start, hasChannels, 0.0, from, to);
        QCOMPARE(label->text(), text);
        QCOMPARE(label->isVisible(), !text.isEmpty());
    }

    void cursorPrefixes_data() {
        QTest::addColumn<double>("position");
        QTest::addColumn<bool>("wallClock");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<std::optional<double>>("last");
        QTest::addColumn<QString>("text");
        const std::optional<double> sameDay = 20.0;
        // The test passes 1.0 as the origin, so position 13.5 reads 12.500 s, and on the wall
        // clock 23:59:30 plus 12.5 s.
        QTest::newRow("seconds") << 13.5 << false << lateEvening() << sameDay << "光标 12.500 s · ";
        // 0.25 lies 0.75 s before the origin; the text stops at zero instead of going negative.
        QTest::newRow("before the origin") << 0.25 << false << lateEvening() << sameDay << "光标 0.000 s · ";
        QTest::newRow("wall clock on one date") << 13.5 << true << lateEvening() << sameDay << "光标 23:59:42.500 · ";
        // The date depends on the whole timeline, not on the cursor: the cursor is still on 5
        // March, but the last point falls after midnight.
        QTest::newRow("wall clock across midnight")
            << 13.5 << true << lateEvening() << std::optional<double>(40.0) << "光标 03-05 23:59:42.500 · ";
        QTest::newRow("wall clock, empty timeline")
            << 13.5 << true << lateEvening() << std::optional<double>() << "光标 23:59:42.500 · ";
        // Wall clock was asked for, but without a valid start the text falls back to seconds.
        QTest::newRow("wall clock without a start") << 13.5 << true << QDateTime() << sameDay << "光标 12.500 s · ";
    }
    void cursorPrefixes() {
        QFETCH(double, position);
        QFETCH(bool, wallClock);
        QFETCH(QDateTime, start);
        QFETCH(std::optional<double>, last);
        QFETCH(QString, text);
        // An empty timeline has neither a first nor a last time, so the two are given or left out
        // together.
        const std::optional<double> first = last ? std::optional<double>(1.0) : std::nullopt;
        QCOMPARE(replayCursorPrefix(position, 1.0, wallClock, start, first, last), text);
    }

    void valueTexts_data() {
        QTest::addColumn<bool>("hasValue");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("overRange");
        QTest::addColumn<double>("tare");
        QTest::addColumn<QString>("text");
        QTest::newRow("value") << true << 12.5 << false << 0.0 << "12.500 kN";
        QTest::newRow("tared to zero") << true << 12.5 << false << 12.5 << "0.000 kN";
        QTest::newRow("tared below zero") << true << 2.25 << false << 3.0 << "-0.750 kN";
        QTest::newRow("over range") << true << 3.0 << true << 0.0 << "3.000 kN ⚠ 超量程";
        QTest::newRow("no value") << false << 0.0 << false << 0.0 << "—";
    }
    void valueTexts() {
        QFETCH(bool, hasValue);
        QFETCH(double, value);
        QFETCH(bool, overRange);
        QFETCH(double, tare);
        QFETCH(QString, text);
        std::optional<ReplayCursorValue> cursor;
        if (hasValue) {
            // The 1.0 and the raw reading 7.0 appear in no expected text: only the value, the tare
            // and the over-range flag may shape it.
            cursor = ReplayCursorValue{1.0, value, false, overRange, 7.0};
        }
        QCOMPARE(replayValueText(cursor, tare, QStringLiteral("kN")), text);
    }

    // The nearer point, the later on a tie; none outside the points or
    // between two points of which the later follows a gap.
    void nearestPoint_data() {
        QTest::addColumn<double>("t");
        QTest::addColumn<int>("index"); // -1: none
        QTest::newRow("before the first") << -0.5 << -1;
        QTest::newRow("on the first") << 0.0 << 0;
        QTest::newRow("nearer the earlier") << 0.4 << 0;
        QTest::newRow("halfway") << 0.5 << 1;
        QTest::newRow("nearer the later") << 1.6 << 2;
        QTest::newRow("exactly on a point") << 2.0 << 2;
        // Only 0.1 s after point 2, yet none: the gap mark on point 3 rules out the whole open
        // interval between them, while 3.0 itself can be read.
        QTest::newRow("inside the gap") << 2.1 << -1;
        QTest::newRow("on the point after the gap") << 3.0 << 3;
        QTest::newRow("after the last") << 3.5 << -1;
        QTest::newRow("NaN") << kNaN << -1;
        QTest::newRow("infinity") << kInf << -1;
    }
    void nearestPoint() {
        QFETCH(double, t);
        QFETCH(int, index);
        const Points points = pointsWithGap();
        const std::optional<std::size_t> found = nearestSeriesPoint(points, t);
        QCOMPARE(found ? int(*found) : -1, index);
        // The raw readings run one ahead of the index, so the check on raw below proves that value
        // and raw reading come from the same point.
        const ReplayChannelCache cache = cacheOfAllPoints(points, {1.0, 2.0, 3.0, 4.0});
        const std::optional<ReplayCursorValue> value = cachedCursorValue(cache, t);
        QCOMPARE(value.has_value(), index >= 0);
        if (value) {
            QCOMPARE(value->value, points[std::size_t(index)].value);
            QCOMPARE(value->raw, double(index + 1));
        }
        QVERIFY(!nearestSeriesPoint({}, 0.0));
    }

    // Windows that start and end inside the cached runs or on their ends,
    // over one run or many, tared or not, equal the two-pass figures.
    void windowStatistics_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("tare");
        QTest::newRow("start") << -1.0 << 3.0 << 0.0;
        QTest::newRow("middle, across runs") << 7.3 << 31.9 << 0.0;
        QTest::newRow("inside one run") << 11.11 << 11.5 << 0.0;
        QTest::newRow("run ends") << 10.24 << 20.47 << 0.0;
        QTest::newRow("end") << 45.0 << 60.0 << 0.0;
        QTest::newRow("whole") << -1.0 << 100.0 << 0.0;
        // The points end at 49.99 s, so this window holds none.
        QTest::newRow("empty") << 70.0 << 80.0 << 0.0;
        // The tare sits in the middle of the values, which leaves a mean that is small beside the
        // untared figures.
        QTest::newRow("tared") << 7.3 << 31.9 << 1250.5;
    }
    void windowStatistics() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, tare);
        // A fixed seed gives the same points on each run, so a failure can be repeated.
        QRandomGenerator random(4411);
        Points points;
        for (int i = 0; i < 5000; ++i) {
            // A large offset with a small spread: the squares are near 1.56 million while the
            // variance is around 450, so digits lost in combining runs would show in the
            // deviation.
            const double value = 1250.0 + 30.0 * std::sin(i * 0.01) + random.bounded(1.0);
            // The single over-range point is at 31 s, inside the windows ending at 31.9 and the
            // whole one; the others must report no flag.
            points.push_back({i * 0.01, value, 0, std::uint8_t(i == 3100 ? 1 : 0)});
        }
        const ReplayChannelCache cache = cacheOfAllPoints(points, {});
        const WindowStatistics expected = twoPass(points, from, to, tare);
        // The cached figures are tared after they are combined, whereas twoPass tares each value
        // first; both orders must agree.
        const WindowStatistics actual = taredStatistics(cachedWindowStatistics(cache, from, to), tare);
        QCOMPARE(actual.count, expected.count);
        QCOMPARE(actual.flags, expected.flags);
        QVERIFY2(near(actual.minimum, expected.minimum) && near(actual.maximum, expected.maximum),
                 qPrintable(QStringLiteral("%1..%2").arg(actual.minimum).arg(actual.maximum)));
        QVERIFY2(near(actual.mean, expected.mean), qPrintable(QString::number(actual.mean, 'g', 17)));
        QVERIFY2(near(actual.standardDeviation, expected.standardDeviation),
                 qPrintable(QString::number(actual.standardDeviation, 'g', 17)));
        QVERIFY(near(actual.rms, expected.rms));
        // The cache's own minimum and flags cover the whole channel and are untared, whatever the
        // row's window and tare.
        QCOMPARE(cache.minimum, twoPass(points, -1.0, 100.0, 0.0).minimum);
        QCOMPARE(cache.flags, std::uint8_t(1));
    }

    // A window of the cached points draws from the last point before it to
    // the first after it, at most 1600 points.
    void plotWindow_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("firstTime");
        QTest::addColumn<double>("lastTime");
        QTest::newRow("inside") << 2.5 << 4.5 << 2.0 << 5.0;
        // A point on the edge counts as inside, so the neighbours drawn are the next ones out, 1
        // and 5.
        QTest::newRow("on points") << 2.0 << 4.0 << 1.0 << 5.0;
        QTest::newRow("before the first") << -3.0 << 1.5 << 0.0 << 2.0;
        QTest::newRow("after the last") << 8.5 << 12.0 << 8.0 << 9.0;
    }
    void plotWindow() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, firstTime);
        QFETCH(double, lastTime);
        Points points;
        for (int i = 0; i < 10; ++i) {
            points.push_back({double(i), double(i), 0, 0});
        }
        const Points drawn = cachedPlotPoints(points, from, to);
        QCOMPARE(drawn.front().time, firstTime);
        QCOMPARE(drawn.back().time, lastTime);
        // The points are one second apart, so 2 to 5 means four points: a window this small is
        // drawn without leaving any out.
        QCOMPARE(drawn.size(), std::size_t(lastTime - firstTime + 1));

        Points many(100000);
        for (std::size_t i = 0; i < many.size(); ++i) {
            many[i] = {double(i), double(i % 7), 0, 0};
        }
        // The window spans all 100000 points, far more than may be drawn, so they have to be
        // thinned.
        QVERIFY(cachedPlotPoints(many, 0.0, 1e6).size() <= kReplayPlotPoints);
    }
};

QTEST_MAIN(ReplayTextsTest)
#include "test_replay_texts.moc"
