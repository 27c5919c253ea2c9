/*
 * Supplies the translated hint, looked up afresh on each call.
 */
#include "desktop/controller/instrument_wait_hint.h"

#include "core/translation.h"

namespace tovrin::desktop {

QString instrumentWaitHint() {
    return tr("等待 VMT620 接入，插入 USB 后将自动连接。");
}

} // namespace tovrin::desktop
