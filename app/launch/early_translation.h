#pragma once

// Texts said before the application object exists (or while it is being
// made): the translators serve only an application object, so the
// catalogue is asked directly, in the language already chosen.

#include <QString>

namespace tovrin::desktop {

QString trBeforeApplication(const char* sourceText);

} // namespace tovrin::desktop
