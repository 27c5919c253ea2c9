#include "app/display/display_check.h"

#include "app/display/display_reach.h"
#include "app/launch/early_translation.h"
#include "app/launch/terminal_lines.h"

#include <QDir>
#include <QLibraryInfo>

#include <algorithm>

namespace tovrin::desktop {

namespace {

QString environmentText(const char* name) {
    return qEnvironmentVariable(name);
}

// The plug-in names of a platform choice such as "wayland;xcb" or
// "offscreen:fontengine=freetype".
QStringList platformPlugins(const QString& choice) {
    QStringList plugins;
    for (const QString& entry : choice.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        plugins.append(entry.section(QLatin1Char(':'), 0, 0).trimmed());
    }
    return plugins;
}

bool isX11(const QString& plugin) {
    return plugin == u"xcb";
}

bool isWayland(const QString& plugin) {
    return plugin.startsWith(QLatin1String("wayland"));
}

// Whether Qt has a Wayland platform plug-in to start: a Wayland session
// without one (the plug-in is a package of its own) is to the program a
// session without that display. Looked for where Qt looks for platform
// plug-ins.
bool waylandPluginInstalled() {
    QStringList folders = qEnvironmentVariable("QT_QPA_PLATFORM_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    QStringList pluginFolders = qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    pluginFolders.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    for (const QString& folder : pluginFolders) {
        folders.append(folder + QStringLiteral("/platforms"));
    }
    return std::any_of(folders.begin(), folders.end(), [](const QString& folder) {
        return !QDir(folder).entryList({QStringLiteral("*qwayland*")}, QDir::Files).isEmpty();
    });
}

// One display that a platform plug-in would connect to.
struct NamedDisplay {
    QString name;
    QString namedBy; // the variable or option
    bool wayland = false;
};

QString faultText(const DisplayAnswer& answer) {
    switch (answer.fault) {
    case DisplayFault::None:
        break;
    case DisplayFault::NotReached:
        return trBeforeApplication("连接失败");
    case DisplayFault::Refused:
        return answer.serverReason.isEmpty() ? trBeforeApplication("服务器拒绝连接")
                                             : trBeforeApplication("服务器拒绝连接：%1").arg(answer.serverReason);
    case DisplayFault::Silent:
        return trBeforeApplication("%1 秒内无应答").arg(kDisplayAnswerLimit.count() / 1000);
    case DisplayFault::NotADisplayName:
        return trBeforeApplication("不是显示器名称");
    case DisplayFault::NoSuchScreen:
        return trBeforeApplication("显示器没有此屏幕");
    }
    return {};
}

// The display, where it was named and why it did not take the program.
QString described(const NamedDisplay& display, const QString& why) {
    return trBeforeApplication("%1（%2：%3）").arg(display.name, display.namedBy, why);
}

// The display variable that the chosen platform reads and finds empty while
// another one is set: "-platform wayland" in an X11 session. Empty when the
// platform would take either, or no display is named at all.
QString emptyVariableOfPlatform(bool x11Allowed, bool waylandAllowed, const QString& x11, const QString& wayland) {
    if (x11Allowed == waylandAllowed) {
        return {};
    }
    if (waylandAllowed && wayland.isEmpty() && !x11.isEmpty()) {
        return QStringLiteral("WAYLAND_DISPLAY");
    }
    if (x11Allowed && x11.isEmpty() && !wayland.isEmpty()) {
        return QStringLiteral("DISPLAY");
    }
    return {};
}

} // namespace

DisplayPlan planDisplay(bool unattended, const PlatformRequest& request) {
    const QString choice = request.platform.isEmpty() ? environmentText("QT_QPA_PLATFORM") : request.platform;
    const QStringList plugins = platformPlugins(choice);
    const bool x11Allowed = plugins.isEmpty() || std::any_of(plugins.begin(), plugins.end(), isX11);
    const bool waylandAllowed = plugins.isEmpty() || std::any_of(plugins.begin(), plugins.end(), isWayland);
    DisplayPlan plan;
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
        const DisplayAnswer answer = display.wayland
                                         ? askWaylandDisplay(display.name, environmentText("XDG_RUNTIME_DIR"))
                                         : askX11Display(display.name);
        if (!answer.answers()) {
            plan.unreachable.append(described(display, faultText(answer)));
        } else if (display.wayland && !waylandPluginInstalled()) {
            plan.unreachable.append(described(display, trBeforeApplication("未安装 Qt 的 Wayland 平台插件")));
        } else {
            answering.append(display);
        }
    }
    if (!answering.isEmpty()) {
        // The plug-in might try the one that does not answer first, and
        // abort there.
        if (!plan.unreachable.isEmpty() && plugins.isEmpty()) {
            plan.platform = answering.front().wayland ? QStringLiteral("wayland") : QStringLiteral("xcb");
        }
        plan.unreachable.clear();
        return plan;
    }
    if (const QString empty = emptyVariableOfPlatform(x11Allowed, waylandAllowed, x11, wayland); !empty.isEmpty()) {
        plan.platformWithoutDisplay =
            trBeforeApplication("平台 %1（%2）所需的 %3 为空")
                .arg(choice, request.platform.isEmpty() ? QStringLiteral("QT_QPA_PLATFORM") : QStringLiteral("-platform"),
                     empty);
    }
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
        if (!unreachable.isEmpty()) {
            sayNotice(trBeforeApplication("无法连接显示器 %1，在 offscreen 平台上运行").arg(unreachable));
        } else if (!plan.platformWithoutDisplay.isEmpty()) {
            sayNotice(trBeforeApplication("%1，在 offscreen 平台上运行").arg(plan.platformWithoutDisplay));
        } else {
            sayNotice(trBeforeApplication("没有显示器（DISPLAY 和 WAYLAND_DISPLAY 均为空），在 offscreen 平台上运行"));
        }
        return true;
    case DisplayChoice::Unavailable:
        if (!unreachable.isEmpty()) {
            sayWhyItEnds(trBeforeApplication("无法连接显示器 %1，无法显示窗口；自检选项可在无显示器时运行")
                             .arg(unreachable));
        } else if (!plan.platformWithoutDisplay.isEmpty()) {
            sayWhyItEnds(trBeforeApplication("%1，无法显示窗口；自检选项可在无显示器时运行")
                             .arg(plan.platformWithoutDisplay));
        } else {
            sayWhyItEnds(trBeforeApplication("没有显示器（DISPLAY 和 WAYLAND_DISPLAY 均为空），无法显示窗口；"
                                             "自检选项可在无显示器时运行"));
        }
        return false;
    }
    return false;
}

} // namespace tovrin::desktop
