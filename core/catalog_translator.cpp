/*
 * Looks up a source text in the catalogue, either the one given at construction or the shared one,
 * and picks the entry's text for the current language. The language is read on each call, so a
 * switch needs no reload here.
 */
#include "core/catalog_translator.h"

#include "core/catalog.h"
#include "core/current_language.h"
#include "core/language_codes.h"

#include <QJsonValue>

#include <utility>

namespace tovrin::desktop {

CatalogTranslator::CatalogTranslator(QObject* parent) : QTranslator(parent) {}

CatalogTranslator::CatalogTranslator(QJsonObject catalog, QObject* parent)
    : QTranslator(parent), ownCatalog_(std::move(catalog)) {}

CatalogTranslator::~CatalogTranslator() = default;

const QJsonObject& CatalogTranslator::catalog() const {
    return ownCatalog_ ? *ownCatalog_ : loadCatalog();
}

QString CatalogTranslator::translate(const char* /*context*/, const char* sourceText,
                                     const char* /*disambiguation*/, int /*n*/) const {
    if (sourceText == nullptr) {
        return {};
    }
    const QString source = QString::fromUtf8(sourceText);
    const QJsonValue entry = catalog().value(source);
    if (!entry.isObject() || entry.toObject().isEmpty()) {
        return {};
    }
    const QJsonObject translations = entry.toObject();
    const QString language = currentLanguage();
    if (language != kSimplifiedChinese) {
        const QJsonValue text = translations.value(language);
        return text.isString() ? text.toString() : QString();
    }
    // Unlike the other languages, Simplified Chinese falls back to the source text itself once an
    // entry exists.
    const QJsonValue simplified = translations.value(kSimplifiedChinese);
    return simplified.isString() ? simplified.toString() : source;
}

// The base class would report empty, as no translation file is loaded into it, and Qt announces no
// language change when an empty translator is installed.
bool CatalogTranslator::isEmpty() const {
    return false;
}

} // namespace tovrin::desktop
