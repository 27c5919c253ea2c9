#include "core/current_language.h"

#include "core/language_codes.h"

#include <atomic>

namespace tovrin::desktop {

namespace {

// Kept as an index so that background jobs may read it without a lock.
enum LanguageIndex : int { simplifiedChinese = 0, traditionalChinese = 1, english = 2 };

std::atomic<int> installedLanguage{simplifiedChinese};

} // namespace

QString currentLanguage() {
    switch (installedLanguage.load(std::memory_order_acquire)) {
    case traditionalChinese:
        return kTraditionalChinese;
    case english:
        return kEnglish;
    default:
        return kSimplifiedChinese;
    }
}

void setCurrentLanguage(const QString& language) {
    const QString chosen = supportedLanguageOrDefault(language);
    const int index = chosen == kEnglish              ? english
                      : chosen == kTraditionalChinese ? traditionalChinese
                                                      : simplifiedChinese;
    installedLanguage.store(index, std::memory_order_release);
}

} // namespace tovrin::desktop
