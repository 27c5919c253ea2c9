#pragma once

// Editors on a page that scrolls. The desktop styles turn a wheel notch over
// a combo or spin box into a new value, so scrolling past an editor would
// change what it holds without the user meaning it: the wheel goes on to
// whatever holds the editor instead, and the page scrolls.

class QObject;
class QWidget;

namespace tovrin::desktop {

// The rule for every combo box and spin box (dates, times and durations
// among them) of the application, those that exist and those made later:
// the editor takes the focus by a click or the tab key, never by the wheel,
// and takes the wheel only while it has the focus. The rule holds as long
// as owner exists.
void guardEditorsFromWheel(QObject* owner);

// An editor that never takes the wheel, focused or not: one whose every
// change goes straight to the instrument.
void refuseWheel(QWidget* editor);

} // namespace tovrin::desktop
