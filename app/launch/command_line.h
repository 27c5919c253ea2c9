#pragma once

// The program's command line: its options in the order the help lists them,
// what a parsed command line asks for, and the checks that end a launch
// before the window exists.

#include "app/display/display_check.h"
#include "desktop/displays/theme.h"

#include <QByteArray>
#include <QCommandLineOption>
#include <QString>
#include <QStringList>

#include <optional>

class QCommandLineParser;

namespace tovrin::desktop {

// The options with their help texts (English, untranslated).
struct CommandLineOptions {
    QCommandLineOption language{QStringLiteral("language"),
                                QStringLiteral("Interface language for this launch: zh_CN, zh_TW or en"),
                                QStringLiteral("code")};
    QCommandLineOption theme{QStringLiteral("theme"), QStringLiteral("Interface theme for this launch: light or dark"),
                             QStringLiteral("mode")};
    QCommandLineOption simulateMulti{QStringLiteral("simulate-multi"),
                                     QStringLiteral("Start with multiple simulated devices")};
    QCommandLineOption noAutoConnect{QStringLiteral("no-auto-connect"),
                                     QStringLiteral("Disable automatic VMT620 discovery and connection")};
    QCommandLineOption configure{QStringLiteral("configure"), QStringLiteral("Open the configuration workspace")};
    QCommandLineOption calibration{QStringLiteral("calibration"), QStringLiteral("Open the calibration workspace")};
    QCommandLineOption screenshot{QStringLiteral("screenshot"),
                                  QStringLiteral("Save a native Qt window screenshot and exit"), QStringLiteral("path")};
    QCommandLineOption startupScreenshot{QStringLiteral("startup-screenshot"),
                                         QStringLiteral("Check normal startup, save screenshot/report and exit"),
                                         QStringLiteral("path")};
    QCommandLineOption configScreenshot{QStringLiteral("config-screenshot"),
                                        QStringLiteral("Save the configuration page without starting acquisition"),
                                        QStringLiteral("path")};
    QCommandLineOption recordDemo{QStringLiteral("record-demo"),
                                  QStringLiteral("Record simulated data, replay it, and exit"), QStringLiteral("path")};
    QCommandLineOption connectVmt620{QStringLiteral("connect-vmt620"),
                                     QStringLiteral("Connect a real VMT620 CDC device (read-only until preview starts)")};
    QCommandLineOption vmt620Port{QStringLiteral("vmt620-port"),
                                  QStringLiteral("Select an enumerated VMT620 serial port (/dev/ttyACM*)"),
                                  QStringLiteral("port")};
    QCommandLineOption verifySensorSettings{
        QStringLiteral("verify-sensor-settings"),
        QStringLiteral("Write existing sensor settings back unchanged, verify and exit"), QStringLiteral("report")};
    QCommandLineOption recordHardware{
        QStringLiteral("record-hardware"),
        QStringLiteral("Record real VMT620 for five seconds, validate replay/CSV, save report and exit"),
        QStringLiteral("path")};
};

// Registers the standard help and version options, then the options in the
// order of the help, the recording argument after --theme, then Qt's own
// options, listed in the help only when qtOptionsListed.
void addCommandLineOptions(QCommandLineParser& parser, const CommandLineOptions& options,
                           bool qtOptionsListed = false);

// What a processed command line asks for.
struct LaunchRequest {
    QStringList recordings; // the positional arguments
    std::optional<QString> language;
    std::optional<QString> theme;
    bool simulateMulti = false;
    bool noAutoConnect = false;
    bool configure = false;
    bool calibration = false;
    bool connectVmt620 = false;
    QString vmt620Port;
    std::optional<QString> screenshot;
    std::optional<QString> startupScreenshot;
    std::optional<QString> configScreenshot;
    std::optional<QString> recordDemo;
    std::optional<QString> verifySensorSettings;
    std::optional<QString> recordHardware;
    PlatformRequest platform; // Qt's -platform and -display
    bool styleChosen = false; // Qt's -style
    QStringList qtOptions;    // Qt's own options given, each as -name

    // --connect-vmt620, --record-hardware or --verify-sensor-settings.
    bool wantsHardware() const;
    // Any option that runs the program unattended and ends it with an exit code.
    bool isSelfTest() const;
};

LaunchRequest readLaunchRequest(const QCommandLineParser& parser, const CommandLineOptions& options);

// A recording together with an option that acquires or picks a workspace.
bool recordingConflictsWithOptions(const LaunchRequest& request);

// The interface language of the launch, "zh_CN", "zh_TW" or "en": the
// option when given, else the saved one, read as option values are read
// (see optionChoice); none when it is none of them.
std::optional<QString> launchLanguage(const LaunchRequest& request, const QString& savedLanguage);

// The theme named by an option value: none unless "light" or "dark".
std::optional<Theme> themeNamed(const QString& value);

// The choice an option value names, in the spelling of choices: blanks
// around it and the case of its letters do not matter.
std::optional<QString> optionChoice(const QString& value, const QStringList& choices);

// What the command line decides before the application object, or anything
// of the interface, exists.
struct CommandLineAnswer {
    // Set when the launch ends here: 0 after --help or --version, else the
    // code of the command-line error.
    std::optional<int> exitCode;
    QByteArray standardOutput; // the help or the version
    QByteArray standardError;  // one line naming the error
    LaunchRequest request;     // what to run when the launch goes on
};

// arguments as the process received them, the program first. In order: a
// parser error, --version, --help (--help-all with Qt's options), several
// recordings, several ports or a port without an instrument option (1),
// a recording with an acquisition or workspace option (13), the language of
// the option or the saved one (14), the theme (15), an instrument option
// with the simulator (4).
CommandLineAnswer answerCommandLine(const QStringList& arguments, const QString& savedLanguage);

// Whether the instrument discovery runs: never after a recording was opened,
// a file-open request waited at start, or with an option that picks the
// devices or runs unattended.
bool wantsAutoConnect(const LaunchRequest& request, bool fileOpenWaitedAtStart);

} // namespace tovrin::desktop
