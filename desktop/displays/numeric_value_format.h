#pragma once

// How a numeric card turns a channel's figures into texts: the value a
// display type picks, the value formats, the caption's interval, the unit and
// the activity badge. Pure functions; the deck puts the results on screen.

#include "core/channel_descriptor.h"
#include "core/series_point.h"
#include "desktop/displays/numeric_card.h"
#include "desktop/displays/theme.h"
#include "engine/acquisition_snapshot.h"

#include <QString>

namespace tovrin::desktop {

// The value of status a display type shows: the last value, a window
// statistic (from the status's window fields), an all-time extreme, the
// newest sample's time or the last raw code.
double statisticValue(const ChannelLiveStatus& status, int type);

// The same pick for the window statistic types (mean to peak-to-peak) from
// statistics a provider returned.
double windowStatisticValue(const WindowStatistics& statistics, int type);

struct NumericValueText {
    QString sign;  // "−" (U+2212) or a space
    QString value; // digits, "无效" or "不适用" (translated)
    bool number = true; // false for "无效" and "不适用", which take no unit
};

// x formatted for a card of the given type and decimals; rawAllowed says
// whether the card's channel may show raw codes (an available, uncalculated
// channel).
NumericValueText formatNumericValue(double x, int type, int decimals, bool rawAllowed);

// " · %1秒" filled with the interval in seconds, up to six significant digits.
QString intervalCaption(int intervalMs);
// " · 每%1秒": how often a card that shows one value, not the statistics of
// a window, takes its value; the status table shows every newer one.
QString refreshCaption(int intervalMs);

// The unit beside a card's number: "raw", nothing for an unavailable channel
// or an acquisition time (a clock text carries its own units), the sensor's
// unit of a scaled channel, else "count". A text that is no number shows no
// unit at all.
QString numericUnitText(int type, const ChannelDescriptor* channel);

struct ActivityBadge {
    CardActivity activity = CardActivity::Stopped;
    QString text;
};

// The first matching row of the badge table: failure or notice, replay
// snapshot, simulated or real acquisition running, stopped.
ActivityBadge activityBadge(bool failed, bool replay, bool running, bool simulatedChannel);

// The style of a badge that says activity, for the theme.
QString activityBadgeStyleSheet(CardActivity activity, Theme theme);

} // namespace tovrin::desktop
