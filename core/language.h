#pragma once

// The interface language of this run and the translator that serves it.

#include "core/current_language.h"

#include <QString>

class QCoreApplication;

namespace tovrin::desktop {

// Installs the catalogue translator for language ("zh_CN", "zh_TW" or "en";
// anything else is installed as "zh_CN"), replacing one installed before. The
// translator is installed for "zh_CN" too: the catalogue holds simplified-
// Chinese texts for the framework's own English dialogs and buttons.
void installLanguage(QCoreApplication* app, const QString& language);

} // namespace tovrin::desktop
