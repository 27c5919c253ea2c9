#include "core/language.h"

#include "core/catalog_translator.h"
#include "core/language_codes.h"

#include <QCoreApplication>

#include <atomic>

namespace tovrin::desktop {

namespace {

// Kept as an index so that background jobs may read it without a lock.
enum LanguageIndex : int { simplifiedChinese = 0, traditionalChinese = 1, english = 2 };

std::atomic<int> installedLanguage{simplifiedChinese};

// The installed translator; a child of the application, forgotten when the
// application is destroyed.
CatalogTranslator* installedTranslator = nullptr;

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

void installLanguage(QCoreApplication* app, const QString& language) {
    const QString chosen = supportedLanguageOrDefault(language);
    const int index = chosen == kEnglish              ? english
                      : chosen == kTraditionalChinese ? traditionalChinese
                                                      : simplifiedChinese;
    installedLanguage.store(index, std::memory_order_release);
    if (app == nullptr) {
        return;
    }
    if (installedTranslator != nullptr) {
        QCoreApplication::removeTranslator(installedTranslator);
        delete installedTranslator;
        installedTranslator = nullptr;
    }
    auto* translator = new CatalogTranslator(app);
    QCoreApplication::installTranslator(translator);
    installedTranslator = translator;
    QObject::connect(app, &QObject::destroyed, translator, [translator] {
        if (installedTranslator == translator) {
            installedTranslator = nullptr;
        }
    });
}

} // namespace tovrin::desktop
