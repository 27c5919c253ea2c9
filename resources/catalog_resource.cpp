/*
 * Guards a Qt resource initialiser with a once flag, so later calls do nothing.
 */
#include "resources/catalog_resource.h"

#include <QtGlobal>

#include <mutex>

void tovrinRegisterCatalogResource() {
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(tovrin_i18n); });
}
