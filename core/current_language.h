#pragma once

// Which interface language this run shows, and the default locale that
// follows it. Installing the translator that serves it is language.h's job.

#include <QString>

namespace tovrin::desktop {

// The installed language: "zh_CN" until another is set.
QString currentLanguage();

// Records language ("zh_CN", "zh_TW" or "en"; anything else counts as "zh_CN")
// and makes its locale the default one (interface_locale.h).
void setCurrentLanguage(const QString& language);

} // namespace tovrin::desktop
