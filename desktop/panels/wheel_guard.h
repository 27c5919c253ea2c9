#pragma once

// Editors on a page that scrolls. The desktop styles turn a wheel notch over
// a combo or spin box into a new value, so scrolling past an editor would
// change what it holds without the user meaning it: the wheel goes on to
// whatever holds the editor instead.

class QWidget;

namespace tovrin::desktop {

enum class WheelUse {
    never,       // only a click or the keyboard chooses
    whenFocused, // the editor the user is working in takes the wheel too
};

// Installs the rule on the editor. The editor takes the focus by a click or
// the tab key, never by the wheel.
void guardWheel(QWidget* editor, WheelUse use);

} // namespace tovrin::desktop
