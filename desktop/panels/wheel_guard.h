#pragma once

// Controls on a page that scrolls. The desktop styles turn a wheel notch over
// a combo or spin box into a new value, over a tab bar into another tab and
// over a slider into another position, so scrolling past a control would
// change what it holds without the user meaning it: the wheel goes on to
// whatever holds the control instead, and the page scrolls.

class QObject;
class QWidget;

namespace tovrin::desktop {

// The rule for every control of the application that takes the wheel as a
// change of what it holds (combo and spin boxes, dates, times and durations
// among them, tab bars, sliders), those that exist and those made later: the
// control takes the focus by a click or the tab key, never by the wheel, and
// takes the wheel only while it has the focus. Scroll bars keep the wheel:
// they are the scrolling. The rule holds as long as owner exists.
void guardEditorsFromWheel(QObject* owner);

// An editor that never takes the wheel, focused or not: one whose every
// change goes straight to the instrument.
void refuseWheel(QWidget* editor);

} // namespace tovrin::desktop
