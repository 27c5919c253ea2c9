/*
 * Records the chosen language, then swaps the application's translator, tracked by one file-level
 * pointer so that the old one is removed before its replacement goes in.
 */
#include "core/language.h"

#include "core/catalog_translator.h"
#include "core/current_language.h"

#include <QCoreApplication>

namespace tovrin::desktop {

namespace {

// The installed translator; a child of the application, forgotten when the
// application is destroyed.
CatalogTranslator* installedTranslator = nullptr;

} // namespace

void installLanguage(QCoreApplication* app, const QString& language) {
    setCurrentLanguage(language);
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
    // destroyed is emitted before the application's children are deleted, so translator still
    // exists as context and the pointer is cleared in time.
    QObject::connect(app, &QObject::destroyed, translator, [translator] {
        if (installedTranslator == translator) {
            installedTranslator = nullptr;
        }
    });
}

} // namespace tovrin::desktop
