#pragma once

// The language dialog of the settings menu: shows the running language,
// offers the three catalogues and saves the choice for the next start. The
// running interface is not retranslated.

class QWidget;

namespace tovrin::desktop {

// Modal, parented to window; reports the save's outcome in a message box.
void showLanguageDialog(QWidget* window);

} // namespace tovrin::desktop
