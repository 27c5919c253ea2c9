#pragma once

// The interface language kept in the settings, and the names the language
// choice shows.

#include <QString>

namespace tovrin::desktop {

// The language stored under "ui/language": "zh_CN" when missing or not one
// of "zh_CN", "zh_TW" and "en".
QString savedLanguage();

// Stores language for the next start. Refuses (false, nothing written) any
// language but "zh_CN", "zh_TW" and "en"; otherwise answers whether the
// settings store reports no error after flushing.
bool saveLanguage(const QString& language);

// "English" for "en", "繁體中文" for "zh_TW", "简体中文" for anything else.
QString languageDisplayName(const QString& language);

} // namespace tovrin::desktop
