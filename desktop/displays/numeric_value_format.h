#pragma once

// How a numeric card turns a channel's figures into texts: the value a
// display type picks, the value formats, the caption's interval, the unit and
// the activity badge. Pure functions; the deck puts the results on screen.

#include "core/channel_descriptor.h"
#include "core/series_point.h"
#include "desktop/displays/numeric_card.h"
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
};

// x formatted for a card of the given type and decimals; rawAllowed says
// whether the card's channel may show raw codes (an available, uncalculated
// channel).
NumericValueText formatNumericValue(double x, int type, int decimals, bool rawAllowed);

// " · %1秒" filled with the interval in seconds, up to six significant digits.
QString intervalCaption(int intervalMs);

// The unit a card shows: "s", "raw", nothing for an unavailable channel, the
// sensor's unit of a scaled channel, else "count".
QString numericUnitText(int type, const ChannelDescriptor* channel);

struct ActivityBadge {
    QString text;
    QString styleSheet;
};

// The first matching row of the badge table: failure or notice, replay
// snapshot, simulated or real acquisition running, stopped.
ActivityBadge activityBadge(bool failed, bool replay, bool running, bool simulatedChannel, bool dark);

// The style of a badge that is idle (not running, or on the replay deck) or
// running, for the theme.
QString idleBadgeStyleSheet(bool dark);
QString runningBadgeStyleSheet(bool dark);

} // namespace tovrin::desktop
