#pragma once

// The texts of the replay page: byte counts of the load bar, the recording's
// acquisition time and duration, and the cursor read-outs of the frames.

#include "recording/replay_query_records.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>

class QLabel;

namespace tovrin::desktop {

// "%1 B" below 1024 bytes with the whole count; "%1 KB" (one decimal) below
// 2^20, "%1 MB" (one decimal) below 2^30, else "%1 GB" (two decimals).
QString formatByteSize(std::uint64_t bytes);

// "60.00 秒" below a minute (two decimals), "01:00" below an hour, else
// "01:02:05"; negative durations count as 0.
QString replayDurationText(double seconds);

// The local date-time at record time t of a recording that started at
// start (any time spec) at record time origin, to the millisecond.
QDateTime replayWallClockTime(const QDateTime& start, double origin, double t);

// The acquisition-time label "采集时间：begin ~ end · 时长 d" of record times
// [from, to]; the end carries its date only when it falls on another day.
// Cleared and hidden without channels or without a valid start.
void updateReplayTimeRangeLabel(QLabel* label, const QDateTime& start, bool hasChannels, double origin, double from,
                                double to);

// What a cursor read-out begins with: the wall-clock time ("HH:mm:ss.zzz",
// or "MM-dd HH:mm:ss.zzz" when the timeline spans two dates) when wallClock
// is on and start is valid, else the seconds since origin. first and last:
// the timeline's ends; none when it is empty.
QString replayCursorPrefix(double position, double origin, bool wallClock, const QDateTime& start,
                           std::optional<double> first, std::optional<double> last);

// One channel's read-out: the tared value with three decimals and the unit,
// "—" without a value, and the over-range mark after it.
QString replayValueText(const std::optional<ReplayCursorValue>& value, double tare, const QString& unit);

} // namespace tovrin::desktop
