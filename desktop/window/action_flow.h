#pragma once

// A row of action buttons laid out by a flow: on one line wherever that
// fits, broken into further lines only where the room given is narrower (a
// large system font on the smallest window), so that no button is squeezed
// below its text.

#include "desktop/panels/flow_layout.h"

class QWidget;

namespace tovrin::desktop {

// Installs the flow on owner, without margins. A row that asks for its
// widest button only (Widest) lets its holder be narrower than the line.
FlowLayout* actionFlow(QWidget* owner, FlowLayout::Asks asks = FlowLayout::Asks::OneLine);

} // namespace tovrin::desktop
