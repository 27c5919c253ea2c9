#pragma once

// The style sheets of the main window, the decks and the panels. Each builder
// is a pure function of the theme it is built for (and of an object name or
// index where it takes one); the owner applies the sheet to itself and builds
// it again when the theme changes. The images the sheets name live under
// ":/ui/"; the builders that name them make sure that bundle is registered.

#include "desktop/displays/theme.h"

#include <QString>

namespace tovrin::desktop {

// Applied by the main window to itself, so it reaches every widget and dialog.
QString mainWindowStyleSheet(Theme theme);

// The frames "liveSpectrumPanel" and "replaySpectrumPanel".
QString spectrumPanelStyleSheet(Theme theme);

// Everything inside the date-time editor's popup "dateTimePickerPopup".
QString dateTimePickerStyleSheet(Theme theme);

// The math panel's formula card, operator buttons and channel chips.
QString mathFormulaCardStyleSheet(Theme theme);

// One calibration card, selected by its object name.
QString calibrationCardStyleSheet(const QString& objectName, Theme theme);

// A dock's title bar "panelTitleBar"; deviceSidebar picks the navy variant of
// the device sidebar's dock.
QString panelTitleBarStyleSheet(bool deviceSidebar, Theme theme);

// The title bar sheet of the dock with the given object name: the device
// sidebar variant exactly for "devicesDock".
QString panelTitleBarStyleSheetForDock(const QString& dockObjectName, Theme theme);

// The frame "numericCard_<index>" of one numeric card.
QString numericCardStyleSheet(int cardIndex, Theme theme);

// The device sidebar's scroll area "deviceSidebarScroll".
QString deviceSidebarStyleSheet(Theme theme);

// The inspector shell and its properties scroll area.
QString inspectorStyleSheet(Theme theme);

// The checked state of a toggle button (the FFT toggle).
QString checkedButtonStyleSheet(Theme theme);

} // namespace tovrin::desktop
