/*
 * Initialises a Qt resource bundle on the first call; concurrent callers wait for it.
 */
#include "resources/ui_resource.h"

#include <QtGlobal>

#include <mutex>

void tovrinRegisterUiResource() {
    static std::once_flag once;
    std::call_once(once, [] { Q_INIT_RESOURCE(tovrin_ui); });
}
