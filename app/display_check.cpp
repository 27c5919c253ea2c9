#include "app/display_check.h"

#include "app/terminal_lines.h"
#include "core/catalog_translator.h"

#include <QByteArray>

namespace tovrin::desktop {

namespace {

// The translators serve only an application object, and none exists yet:
// the catalogue is asked directly, in the language already chosen.
QString trBeforeApplication(const char* sourceText) {
    const CatalogTranslator catalogue;
    const QString text = catalogue.translate("Tovrin", sourceText);
    return text.isNull() ? QString::fromUtf8(sourceText) : text;
}

} // namespace

DisplayPlan planDisplay(bool unattended) {
    const bool displayNamed = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (displayNamed || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        return DisplayPlan::AsConfigured;
    }
    return unattended ? DisplayPlan::Offscreen : DisplayPlan::Unavailable;
}

bool followDisplayPlan(DisplayPlan plan) {
    switch (plan) {
    case DisplayPlan::AsConfigured:
        return true;
    case DisplayPlan::Offscreen:
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        sayNotice(trBeforeApplication("没有显示器（DISPLAY 和 WAYLAND_DISPLAY 均为空），在 offscreen 平台上运行"));
        return true;
    case DisplayPlan::Unavailable:
        sayWhyItEnds(trBeforeApplication(
            "没有显示器（DISPLAY 和 WAYLAND_DISPLAY 均为空），无法显示窗口；自检选项可在无显示器时运行"));
        return false;
    }
    return false;
}

} // namespace tovrin::desktop
