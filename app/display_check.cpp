/*
 * Decides from the launch's options and the environment which displays could be used, tries to
 * connect to each, and records the result in a plan that is then carried out. planDisplay only
 * gathers and decides; followDisplayPlan does the talking and tells the caller whether to go on.
 * The plan's list of unreachable displays links the two: if empty, the message says that no
 * display was named, otherwise it lists those that failed.
 */
#include "app/display_check.h"

#include "app/display_reach.h"
#include "app/terminal_lines.h"
#include "core/catalog_translator.h"

#include <algorithm>

namespace tovrin::desktop {

namespace {

// The translators serve only an application object, and none exists yet:
// the catalogue is asked directly, in the language already chosen.
QString trBeforeApplication(const char* sourceText) {
    const CatalogTranslator catalogue;
    const QString text = catalogue.translate("Tovrin", sourceText);
    // A null text means the catalogue has no entry, and the source text stands in for it.
    return text.isNull() ? QString::fromUtf8(sourceText) : text;
}

QString environmentText(const char* name) {
    return qEnvironmentVariable(name);
}

// The plug-in names of a platform choice such as "wayland;xcb" or
// "offscreen:fontengine=freetype".
QStringList platformPlugins(const QString& choice) {
    QStringList plugins;
    for (const QString& entry : choice.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // For "wayland; xcb:option" this gives "wayland" and "xcb". An empty choice gives an empty
        // list, which planDisplay reads as no restriction.
        plugins.append(entry.section(QLatin1Char(':'), 0, 0).trimmed());
    }
    return plugins;
}

bool isX11(const QString& plugin) {
    return plugin == u"xcb";
}

// By prefix, so that variants such as "wayland-egl" count too.
bool isWayland(const QString& plugin) {
    return plugin.startsWith(QLatin1String("wayland"));
}

// One display that a platform plug-in would connect to.
struct NamedDisplay {
    QString name;
    QString namedBy; // the variable or option
    bool wayland = false;
};

QString described(const NamedDisplay& display) {
    // Gives for example ":0（DISPLAY）". Both values go in with one arg call, so a "%2" inside a
    // display name is not taken for a placeholder.
    return trBeforeApplication("%1（%2）").arg(display.name, display.namedBy);
}

} // namespace

DisplayPlan planDisplay(bool unattended, const PlatformRequest& request) {
    // A platform given with the launch outranks the variable, as the -display option does further
    // down.
    const QString choice = request.platform.isEmpty() ? environmentText("QT_QPA_PLATFORM") : request.platform;
    const QStringList plugins = platformPlugins(choice);
    const bool x11Allowed = plugins.isEmpty() || std::any_of(plugins.begin(), plugins.end(), isX11);
    const bool waylandAllowed = plugins.isEmpty() || std::any_of(plugins.begin(), plugins.end(), isWayland);
    DisplayPlan plan;
    // One plug-in of another kind is enough to end here without a connection attempt, as in
    // "xcb;offscreen". An empty list passes, since all_of holds for no elements.
    if (!std::all_of(plugins.begin(), plugins.end(), [](const QString& plugin) { return isX11(plugin) || isWayland(plugin); })) {
        return plan; // the chosen platform needs no display server
    }
    QList<NamedDisplay> named;
    const QString x11 = request.display.isEmpty() ? environmentText("DISPLAY") : request.display;
    if (x11Allowed && !x11.isEmpty()) {
        named.append({x11, request.display.isEmpty() ? QStringLiteral("DISPLAY") : QStringLiteral("-display"), false});
    }
    const QString wayland = environmentText("WAYLAND_DISPLAY");
    if (waylandAllowed && !wayland.isEmpty()) {
        named.append({wayland, QStringLiteral("WAYLAND_DISPLAY"), true});
    }
    QList<NamedDisplay> answering;
    for (const NamedDisplay& display : named) {
        const bool answers = display.wayland
                                 ? waylandDisplayReachable(display.name, environmentText("XDG_RUNTIME_DIR"))
                                 : x11DisplayReachable(display.name);
        if (answers) {
            answering.append(display);
        } else {
            plan.unreachable.append(described(display));
        }
    }
    if (!answering.isEmpty()) {
        // The plug-in might try the one that does not answer first, and
        // abort there.
        if (!plan.unreachable.isEmpty() && plugins.isEmpty()) {
            plan.platform = answering.front().wayland ? QStringLiteral("wayland") : QStringLiteral("xcb");
        }
        // A display that failed no longer matters once another answers.
        plan.unreachable.clear();
        return plan;
    }
    // Reached both when no display was named and when none of the named ones answered.
    plan.choice = unattended ? DisplayChoice::Offscreen : DisplayChoice::Unavailable;
    if (unattended) {
        plan.platform = QStringLiteral("offscreen");
    }
    return plan;
}

bool followDisplayPlan(const DisplayPlan& plan) {
    const QString unreachable = plan.unreachable.join(trBeforeApplication("，"));
    switch (plan.choice) {
    case DisplayChoice::AsConfigured:
        return true;
    case DisplayChoice::Offscreen:
        sayNotice(unreachable.isEmpty()
                      ? trBeforeApplication("没有显示器（DISPLAY 和 WAYLAND_DISPLAY 均为空），在 offscreen 平台上运行")
                      : trBeforeApplication("无法连接显示器 %1，在 offscreen 平台上运行").arg(unreachable));
        return true;
    case DisplayChoice::Unavailable:
        sayWhyItEnds(unreachable.isEmpty()
                         ? trBeforeApplication("没有显示器（DISPLAY 和 WAYLAND_DISPLAY 均为空），无法显示窗口；"
                                               "自检选项可在无显示器时运行")
                         : trBeforeApplication("无法连接显示器 %1，无法显示窗口；自检选项可在无显示器时运行")
                               .arg(unreachable));
        return false;
    }
    // Reached only with a value outside the enumerators; the launch then ends.
    return false;
}

} // namespace tovrin::desktop
