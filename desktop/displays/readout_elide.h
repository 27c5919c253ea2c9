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

} // namespace tovrin::desktop
