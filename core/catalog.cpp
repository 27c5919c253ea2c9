/*
 * Reads the translation catalogue from the Qt resources and parses it once, ending the program
 * through qFatal when it cannot be opened or is not a JSON object.
 */
#include "core/catalog.h"

#include "resources/catalog_resource.h"

#include <QFile>
#include <QJsonDocument>
#include <QtGlobal>

namespace tovrin::desktop {

namespace {

QJsonObject readCatalog() {
    tovrinRegisterCatalogResource();
    QFile file(QStringLiteral(":/i18n/catalog.json"));
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("Cannot load application translations");
    }
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject()) {
        qFatal("Invalid application translations");
    }
    return document.object();
}

} // namespace

const QJsonObject& loadCatalog() {
    // Initialisation of a local static is thread-safe, so concurrent first callers wait for one
    // load.
    static const QJsonObject catalog = readCatalog();
    return catalog;
}

} // namespace tovrin::desktop
