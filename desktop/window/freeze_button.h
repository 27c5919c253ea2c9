#pragma once

// The look of the freeze button "freezeDisplay" in its two states. The
// button's width is fixed to the wider of the two, so that it never changes
// size when its text changes.

class QPushButton;

namespace tovrin::desktop {

// Checked state, text, snowflake icon and tool tip for frozen (true) or
// live, in the current theme's colours. Nothing for a null button.
void setFreezeButtonState(QPushButton* button, bool frozen);

// Gives button the minimum width of its wider state and leaves it live.
void fitFreezeButtonWidth(QPushButton* button);

} // namespace tovrin::desktop
