#include "core/translation.h"

#include "core/catalog_translator.h"

#include <QCoreApplication>

namespace tovrin::desktop {

QString tr(const char* sourceText) {
    if (QCoreApplication::instance() == nullptr) {
        // The translators serve only an application object; before it
        // exists (what a launch says before it builds one) the catalogue is
        // asked directly, in the language already chosen.
        const CatalogTranslator catalogue;
        const QString text = catalogue.translate("Tovrin", sourceText);
        return text.isEmpty() ? QString::fromUtf8(sourceText) : text;
    }
    return QCoreApplication::translate("Tovrin", sourceText, nullptr, -1);
}

std::string trStdString(const char* sourceText) {
    return tr(sourceText).toStdString();
}

} // namespace tovrin::desktop
