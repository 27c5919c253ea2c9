#include "desktop/window/about_dialog.h"

namespace tovrin::desktop {

void showAboutDialog(QWidget* /*window*/, const Controller& /*controller*/) {}

} // namespace tovrin::desktop
