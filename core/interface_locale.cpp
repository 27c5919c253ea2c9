/*
 * Maps a language code to a fixed Qt locale; unknown codes become simplified Chinese first, so the
 * last branch covers them too.
 */
#include "core/interface_locale.h"

#include "core/language_codes.h"

namespace tovrin::desktop {

QLocale interfaceLocale(const QString& language) {
    const QString chosen = supportedLanguageOrDefault(language);
    return chosen == kEnglish              ? QLocale(QLocale::English, QLocale::UnitedStates)
           : chosen == kTraditionalChinese ? QLocale(QLocale::Chinese, QLocale::Taiwan)
                                           : QLocale(QLocale::Chinese, QLocale::China);
}

} // namespace tovrin::desktop
