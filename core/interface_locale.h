#pragma once

// The locale the window reads and writes numbers, dates and times in: the
// interface language's, never the system's. A German system writes 2,5 where
// the window writes 2.5; an editor that read its own text the system's way
// would take the point for a thousands separator.

#include <QLocale>
#include <QString>

namespace tovrin::desktop {

// The locale of an interface language ("zh_CN", "zh_TW" or "en"; anything
// else counts as "zh_CN"). All three write a decimal point.
QLocale interfaceLocale(const QString& language);

} // namespace tovrin::desktop
