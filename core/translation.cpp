#include "core/translation.h"

#include <QCoreApplication>

namespace tovrin::desktop {

QString tr(const char* sourceText) {
    return QCoreApplication::translate("Tovrin", sourceText, nullptr, -1);
}

std::string trStdString(const char* sourceText) {
    return tr(sourceText).toStdString();
}

} // namespace tovrin::desktop
