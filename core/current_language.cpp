#include "core/current_language.h"

#include "core/interface_locale.h"
#include "core/language_codes.h"

#include <QCoreApplication>
#include <QLocale>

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
    // Every editor created from now on reads and shows numbers the way the
    // rest of the window writes them.
    QLocale::setDefault(interfaceLocale(chosen));
}

} // namespace tovrin::desktop

namespace {

// The language is chosen once per run, before the window is built; until it
// is, the default language's locale holds rather than the system's.
void applyDefaultLanguageLocale() {
    QLocale::setDefault(tovrin::desktop::interfaceLocale(tovrin::desktop::currentLanguage()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(applyDefaultLanguageLocale)
