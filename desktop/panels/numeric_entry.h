#pragma once

// What a number field takes from the keyboard. Every field reads and shows
// numbers in the interface language's locale (core/interface_locale.h);
// besides, a number with a thousands separator in it stays in view as typed
// and is refused when the field would read it (Enter, a step, leaving the
// field): the field and the model keep the value they had before the entry.
// A spin box would otherwise drop the separator and read "2,5" typed by
// someone used to a decimal comma as 25, a value ten times what was meant.

class QObject;

namespace tovrin::desktop {

// The rule for every spin box of the application, those that exist and those
// made later, as long as owner exists.
void acceptNumbersWhole(QObject* owner);

} // namespace tovrin::desktop
