/*
 * Turns the numbers of a replayed recording into display strings: byte sizes, durations,
 * wall-clock times, cursor prefixes and channel values. Record times are seconds on the
 * recording's own axis; the distance from origin, added to the start in local time, gives the wall
 * clock that the range label and the cursor prefix show. The functions keep no state between
 * calls, and only the label update touches a widget.
 */
#include "desktop/window/replay_texts.h"

#include "core/translation.h"

#include <QLabel>

#include <algorithm>
#include <cmath>

namespace tovrin::desktop {

namespace {

constexpr std::uint64_t kKilobyte = 1024;
constexpr std::uint64_t kMegabyte = kKilobyte * 1024;
constexpr std::uint64_t kGigabyte = kMegabyte * 1024;
constexpr const char* kDateTimeFormat = "yyyy-MM-dd HH:mm:ss.zzz";

QString twoDigits(std::int64_t value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// The unit is chosen from the whole byte count before rounding: 1536 gives "1.5 KB", while
// 1048575, one byte short of a megabyte, still reads "1024.0 KB".
QString formatByteSize(std::uint64_t bytes) {
    const double n = static_cast<double>(bytes);
    if (bytes >= kGigabyte) {
        return QStringLiteral("%1 GB").arg(n / double(kGigabyte), 0, 'f', 2);
    }
    if (bytes >= kMegabyte) {
        return QStringLiteral("%1 MB").arg(n / double(kMegabyte), 0, 'f', 1);
    }
    if (bytes >= kKilobyte) {
        return QStringLiteral("%1 KB").arg(n / double(kKilobyte), 0, 'f', 1);
    }
    return QStringLiteral("%1 B").arg(bytes);
}

QString replayDurationText(double seconds) {
    const double d = std::max(seconds, 0.0);
    if (d < 60.0) {
        return tr("%1 秒").arg(d, 0, 'f', 2);
    }
    // From a minute on the fraction is cut, not rounded: 3725.9 s becomes 3725, then 1 h, 62 % 60
    // = 2 min and 5 s, shown as 01:02:05.
    const auto whole = static_cast<std::int64_t>(std::floor(d));
    if (d < 3600.0) {
        return QStringLiteral("%1:%2").arg(twoDigits(whole / 60), twoDigits(whole % 60));
    }
    return QStringLiteral("%1:%2:%3").arg(twoDigits(whole / 3600), twoDigits(whole / 60 % 60), twoDigits(whole % 60));
}

QDateTime replayWallClockTime(const QDateTime& start, double origin, double t) {
    // Rounds to the nearest millisecond: origin 10 and t 12.3456 add 2346 ms. A t before origin
    // gives a time before start.
    return start.toLocalTime().addMSecs(std::llround((t - origin) * 1000.0));
}

void updateReplayTimeRangeLabel(QLabel* label, const QDateTime& start, bool hasChannels, double origin, double from,
                                double to) {
    if (!hasChannels || !start.isValid()) {
        label->clear();
        label->hide();
        return;
    }
    const QDateTime begin = replayWallClockTime(start, origin, from);
    const QDateTime end = replayWallClockTime(start, origin, to);
    // The dates are compared in local time, so what counts is local midnight, not that of start's
    // own time spec.
    const QString endText = end.toString(begin.date() == end.date() ? QStringLiteral("HH:mm:ss.zzz")
                                                                     : QLatin1String(kDateTimeFormat));
    label->setText(tr("采集时间：%1 ~ %2 · 时长 %3")
                       .arg(begin.toString(QLatin1String(kDateTimeFormat)), endText, replayDurationText(to - from)));
    label->show();
}

QString replayCursorPrefix(double position, double origin, bool wallClock, const QDateTime& start,
                           std::optional<double> first, std::optional<double> last) {
    // A position before origin counts as 0, in both the seconds and the wall-clock form.
    const double elapsed = std::max(position - origin, 0.0);
    if (!wallClock || !start.isValid()) {
        return tr("光标 %1 s · ").arg(elapsed, 0, 'f', 3);
    }
    const QDateTime at = start.toLocalTime().addMSecs(std::llround(elapsed * 1000.0));
    // Decided by the timeline's ends, not the cursor, so the format stays the same while the
    // cursor moves. If either end is unset, the date is left out.
    const bool oneDate = !first || !last ||
                         replayWallClockTime(start, origin, *first).date() == replayWallClockTime(start, origin, *last).date();
    return tr("光标 %1 · ").arg(at.toString(oneDate ? QStringLiteral("HH:mm:ss.zzz") : QStringLiteral("MM-dd HH:mm:ss.zzz")));
}

QString replayValueText(const std::optional<ReplayCursorValue>& value, double tare, const QString& unit) {
    if (!value) {
        return QStringLiteral("—");
    }
    // The tare shifts only the number shown; the over-range mark below follows the sample's own
    // flag.
    QString text = QString::number(value->value - tare, 'f', 3) + QLatin1Char(' ') + unit;
    if (value->overRange) {
        text += QLatin1Char(' ') + tr("⚠ 超量程");
    }
    return text;
}

} // namespace tovrin::desktop
