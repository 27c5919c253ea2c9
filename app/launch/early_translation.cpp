/*
 * Looks a text up in the catalogue's "Tovrin" context; a null result gives the source text
 * instead.
 */
#include "app/launch/early_translation.h"

#include "core/catalog_translator.h"

namespace tovrin::desktop {

QString trBeforeApplication(const char* sourceText) {
    const CatalogTranslator catalogue;
    const QString text = catalogue.translate("Tovrin", sourceText);
    return text.isNull() ? QString::fromUtf8(sourceText) : text;
}

} // namespace tovrin::desktop
