#pragma once

// Shortening a reading to a width without cutting a number: whole fields
// (parts joined by " · " or " / ") are dropped from the end and "…" marks
// the cut.

#include <QString>

class QFontMetrics;

namespace tovrin::desktop {

// text when it fits width; else its longest run of leading fields, ending in
// its separator and "…", that fits; else "…" alone.
QString elideAtFields(const QString& text, const QFontMetrics& metrics, int width);

// A replay cursor's reading, "<label> <time> · <value> …": the value is what
// the user looks for, so the label goes first, then the time, and only then
// are fields dropped from the end as by elideAtFields.
QString elideKeepingValue(const QString& text, const QFontMetrics& metrics, int width);

} // namespace tovrin::desktop
