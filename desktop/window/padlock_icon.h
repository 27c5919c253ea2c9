#pragma once

// The padlock of the layout-lock button, painted in code so that it follows
// the theme: closed and red while the measurement layout is locked, open and
// muted while it is not.

#include <QIcon>
#include <QPixmap>

namespace tovrin::desktop {

// A 36 x 36 device-pixel image at device pixel ratio 2 (the button's 18 x 18
// icon size), in the colours of the current theme.
QPixmap layoutLockPixmap(bool locked);
// The same image as the button's icon.
QIcon layoutLockIcon(bool locked);

} // namespace tovrin::desktop
