#pragma once

// A row of action buttons laid out by a flow: on one line wherever that
// fits, broken into further lines only where the room given is narrower (a
// large system font on the smallest window), so that no button is squeezed
// below its text.

class QLayout;
class QWidget;

namespace tovrin::desktop {

// Installs the flow on owner, without margins.
QLayout* actionFlow(QWidget* owner);

} // namespace tovrin::desktop
