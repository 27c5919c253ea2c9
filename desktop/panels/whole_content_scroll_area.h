#pragma once

// A scroll area of a panel that stands in a page that scrolls: the area asks
// for the whole height of what it holds, so that the page scrolls and the
// area never does. A box of a few lines within a scrolling page hides its
// fields behind a second scroll bar, and a wheel notch past its edge scrolls
// the box instead of the page.

class QScrollArea;

namespace tovrin::desktop {

// Keeps area's least height that of its widget at the area's width, as the
// widget's rows are shown, hidden or wrapped.
void askForWholeContent(QScrollArea* area);

// A scroll area that scrolls only up and down: it keeps its least width that
// of its widget and its vertical scroll bar, so that a larger font widens it
// rather than have it scroll sideways.
void askForWholeWidth(QScrollArea* area);

} // namespace tovrin::desktop
