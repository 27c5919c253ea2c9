/*
 * Runs a Qt resource initialiser exactly once, even when threads call together.
 */
#include "resources/brand_resource.h"

#include <QtGlobal>

#include <mutex>

void tovrinRegisterBrandResource() {
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(tovrin_brand); });
}
