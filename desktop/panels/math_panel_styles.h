#pragma once

// The math panel's own label styles of each theme; the formula card's sheet
// is the displays' mathFormulaCardStyleSheet.

#include <QString>

namespace tovrin::desktop {

// "mathEditingLabel", which names the row being edited.
inline QString mathEditingLabelStyle(bool dark) {
    return dark ? QStringLiteral("font-weight:600;color:#f3f4f6;") : QStringLiteral("font-weight:600;color:#17253d;");
}

// The caption of a group of channel chips.
inline QString mathGroupHeaderStyle(bool dark) {
    return dark ? QStringLiteral("color:#8b93a1;font-size:11px;font-weight:600;padding-top:2px;")
                : QStringLiteral("color:#64748b;font-size:11px;font-weight:600;padding-top:2px;");
}

} // namespace tovrin::desktop
