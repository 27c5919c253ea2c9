/*
 * Keeps one table of Qt's own options and derives two things from it: the entries for a
 * command-line parser, and the answer whether an option is followed by a value. Since both
 * functions read the same rows, a new option needs only a new row to be known to both.
 */
#include "app/launch/qt_options.h"

#include <algorithm>
#include <iterator>

namespace tovrin::desktop {

namespace {

// One row of the table. The name is stored without dashes, which is also the form the lookup
// compares.
struct QtOption {
    const char* name;
    const char* valueName; // empty: a switch
    const char* help;
};

// The options of QGuiApplication, of its X11 platform and of QApplication.
constexpr QtOption kQtOptions[] = {
    {"platform", "name[:options]", "Qt platform plugin to use (xcb, wayland, offscreen, ...)"},
    {"platformpluginpath", "path", "Folder of the Qt platform plugins"},
    {"platformtheme", "theme", "Qt platform theme"},
    {"plugin", "plugin", "Additional Qt plugin to load; may be given several times"},
    {"qwindowgeometry", "geometry", "Geometry of the first window, as in X11: WIDTHxHEIGHT+X+Y"},
    {"qwindowicon", "icon", "Default window icon"},
    {"qwindowtitle", "title", "Title of the first window"},
    {"reverse", "", "Right-to-left layout direction"},
    {"session", "session", "Session to restore, given by the session manager"},
    {"display", "display", "X11 display to use instead of $DISPLAY"},
    {"geometry", "geometry", "On X11: the same as -qwindowgeometry"},
    {"title", "title", "On X11: the same as -qwindowtitle"},
    {"icon", "icon", "On X11: the same as -qwindowicon"},
    {"name", "name", "On X11: the instance name of the windows"},
    {"visual", "id", "On X11: the visual to use"},
    {"nograb", "", "On X11: never grab the mouse or keyboard"},
    {"dograb", "", "On X11: grab the mouse and keyboard even under a debugger"},
    {"style", "style", "Widget style (Fusion, Windows, ...)"},
    {"stylesheet", "file", "Style sheet applied to the whole program"},
    {"widgetcount", "", "Report the widgets left undestroyed at the end"},
};

} // namespace

QList<QCommandLineOption> qtStandardOptions() {
    QList<QCommandLineOption> options;
    for (const QtOption& option : kQtOptions) {
        // QCommandLineOption treats an empty value name as a switch, so the row's convention
        // carries over directly: "reverse" takes nothing, "style" expects a value.
        QCommandLineOption entry(QString::fromLatin1(option.name), QString::fromLatin1(option.help),
                                 QString::fromLatin1(option.valueName));
        // The flag has to be set before the append, because the list stores a copy of the entry.
        entry.setFlags(QCommandLineOption::HiddenFromHelp);
        options.append(entry);
    }
    return options;
}

bool isQtOptionWithValue(const QString& name) {
    // Both conditions must hold in the same row, and the name must match exactly. "style" gives
    // true; "reverse" gives false because its value name is empty; an unknown name or "-style"
    // with its dash matches no row and gives false too.
    return std::any_of(std::begin(kQtOptions), std::end(kQtOptions), [&name](const QtOption& option) {
        return *option.valueName != '\0' && name == QLatin1String(option.name);
    });
}

} // namespace tovrin::desktop
