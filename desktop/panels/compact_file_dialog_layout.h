#pragma once

// Tidies the layout of a widget-based file dialog before it is shown: enough
// row spacing, 36 px high file-name field, type list and buttons, and a button
// box without margins or stretch. Every file dialog of the application shares
// it.

class QWidget;

namespace tovrin::desktop {

void compactFileDialogLayout(QWidget* dialog);

} // namespace tovrin::desktop
