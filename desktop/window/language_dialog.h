#pragma once

// The language dialog of the settings menu: shows the running language,
// offers the three catalogues and saves the choice for the next start. The
// running interface is not retranslated.

#include <QString>

#include <memory>

class QDialog;
class QWidget;

namespace tovrin::desktop {

// "languageSettingsDialog", parented to window, not yet shown: the running
// language, and the combo "interfaceLanguage" on the saved one.
std::unique_ptr<QDialog> makeLanguageDialog(QWidget* window);

// The code chosen in a dialog of makeLanguageDialog.
QString chosenLanguage(const QDialog& dialog);

// Saves language for the next start and tells the user how that went in a
// message box parented to window.
void saveLanguageAndReport(QWidget* window, const QString& language);

// Modal, parented to window; reports the save's outcome in a message box.
void showLanguageDialog(QWidget* window);

} // namespace tovrin::desktop
