#pragma once

// The main window sheet's rules, as theme templates (see style_tokens.h),
// grouped by the kind of widget they style. mainWindowStyleSheet joins them
// in this order.

#include <QStringView>

namespace tovrin::desktop {

// Windows, dialogs, labels, dividers, the brand toolbar, menus, tabs, group
// boxes, docks, scroll areas and bars, the status bar, sliders and the
// replay load bar.
QStringView mainWindowChromeRules();

// Push buttons and tool buttons, with their named variants.
QStringView mainWindowButtonRules();

// Combo boxes, line edits, spin boxes, date-time edits, their drop-downs and
// buttons, the duration editor, check boxes and item indicators.
QStringView mainWindowInputRules();

// Tables, headers, the device tree and sidebar, and the inspector.
QStringView mainWindowViewRules();

} // namespace tovrin::desktop
