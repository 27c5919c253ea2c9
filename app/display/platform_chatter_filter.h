#pragma once

// Qt's platform plug-ins say on standard error what they cannot do ("This
// plugin does not support raise()", the qt.qpa warnings): true, but nothing
// a user of this program can act on, and in the way of the lines the
// program itself leaves there (a broken X connection it names in its own
// words). On an ordinary run they are dropped; anyone who asked for Qt's
// messages (QT_LOGGING_RULES, QT_DEBUG_PLUGINS) gets them, all but the
// broken X connection, which the program always says itself. The
// program's own messages, and every critical or fatal one, pass.

namespace tovrin::desktop {

// Installs the filter in front of the message handler that was in place.
void filterPlatformChatter();

} // namespace tovrin::desktop
