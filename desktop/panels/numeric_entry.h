#pragma once

// What a number field takes from the keyboard. Every field reads and shows
// numbers in the interface language's locale (core/interface_locale.h);
// besides, whatever the user types stays in view as typed, no keystroke
// dropped, and is read whole when the field would read it (Enter, a step,
// leaving the field): a number the field holds exactly, written with an
// exponent too ("1.5e-3"), becomes its value; anything else (a decimal comma,
// thousands grouped, more decimals than the field keeps, a value out of its
// range, nothing) is refused: the field and the model keep the value they had
// before the entry, and the refusal is said (number_refusal.h). A spin box
// would otherwise drop what it cannot read and join the digits around it:
// "2,5" would read 25 and "1.5e-3" 1.53.

#include <QString>

#include <functional>

class QObject;

namespace tovrin::desktop {

// Where a refusal's notice goes (the window's status bar).
using NumberNotice = std::function<void(const QString&)>;

// The rule for every spin box of the application, those that exist and those
// made later, as long as owner exists.
void acceptNumbersWhole(QObject* owner, NumberNotice notice);

} // namespace tovrin::desktop
