#pragma once

// The interface languages the catalogue supplies.

#include <QString>

namespace tovrin::desktop {

inline const QString kSimplifiedChinese = QStringLiteral("zh_CN");
inline const QString kTraditionalChinese = QStringLiteral("zh_TW");
inline const QString kEnglish = QStringLiteral("en");

// language itself when it is one of the three, else simplified Chinese (the
// language the interface texts are written in).
inline QString supportedLanguageOrDefault(const QString& language) {
    if (language == kTraditionalChinese || language == kEnglish) {
        return language;
    }
    return kSimplifiedChinese;
}

} // namespace tovrin::desktop
