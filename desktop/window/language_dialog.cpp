#include "desktop/window/language_dialog.h"

namespace tovrin::desktop {

void showLanguageDialog(QWidget* /*window*/) {}

} // namespace tovrin::desktop
