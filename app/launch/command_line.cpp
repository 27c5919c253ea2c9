/*
 * Turns the raw argument list into either an exit code with its text or a filled request for the
 * launch to act on. The options are registered on a parser, the arguments parsed, and the result
 * read into a plain struct that the later checks use. The checks run in a fixed order and the
 * first that fails decides the exit code, so moving one changes the code that a command line with
 * two mistakes ends with. Language and theme names go through one shared matcher, both when they
 * are checked here and when a caller asks for the value.
 */
#include "app/launch/command_line.h"

#include "app/launch/exit_codes.h"
#include "app/launch/qt_options.h"
#include "core/software_version.h"

#include <QCommandLineParser>

namespace tovrin::desktop {

namespace {

// Keeps an option that was not given apart from one given with an empty value: "--theme=" yields
// an empty string, which the theme check then refuses. When an option is repeated, the parser's
// last value counts.
std::optional<QString> valueOf(const QCommandLineParser& parser, const QCommandLineOption& option) {
    if (!parser.isSet(option)) {
        return std::nullopt;
    }
    return parser.value(option);
}

CommandLineAnswer endWith(int code, const QString& errorText) {
    CommandLineAnswer answer;
    answer.exitCode = code;
    answer.standardError = QByteArrayLiteral("TovrinMeasurement: ") + errorText.toLocal8Bit() + '\n';
    return answer;
}

CommandLineAnswer endWithOutput(const QString& text) {
    CommandLineAnswer answer;
    answer.exitCode = kExitSuccess;
    answer.standardOutput = text.toLocal8Bit();
    return answer;
}

// The argument that gave an option, as it was typed: "-platfrm",
// "--frobnicate=1".
QString typedOption(const QStringList& arguments, const QString& name) {
    // The program's own name is skipped, as it is no option.
    for (const QString& argument : arguments.mid(1)) {
        if (argument == u"--") {
            break;
        }
        QString typed = argument;
        while (typed.startsWith(QLatin1Char('-'))) {
            typed.remove(0, 1);
        }
        // The name is compared up to the "=": for "--frobnicate=1" the dashes go, "frobnicate"
        // matches, and "--frobnicate" is returned, with the dashes as typed but without the value.
        if (argument.startsWith(QLatin1Char('-')) && typed.section(QLatin1Char('='), 0, 0) == name) {
            return argument.section(QLatin1Char('='), 0, 0);
        }
    }
    return name;
}

QString parserError(const QCommandLineParser& parser, const QStringList& arguments) {
    const QStringList unknown = parser.unknownOptionNames();
    // Parsing also fails without an unknown name, for example when "--theme" comes last and has no
    // value; the parser's own text then tells what is missing.
    if (unknown.isEmpty()) {
        return parser.errorText();
    }
    QStringList typed;
    for (const QString& name : unknown) {
        typed.append(QStringLiteral("'%1'").arg(typedOption(arguments, name)));
    }
    return typed.size() == 1 ? QStringLiteral("Unknown option %1.").arg(typed.front())
                             : QStringLiteral("Unknown options: %1.").arg(typed.join(QStringLiteral(", ")));
}

// The help names the program as it was started; without an application
// object the parser knows no name for it.
QString helpTextNamingProgram(const QCommandLineParser& parser, const QStringList& arguments) {
    QString help = parser.helpText();
    if (!arguments.isEmpty()) {
        help.replace(QStringLiteral("<executable_name>"), arguments.front());
    }
    return help;
}

} // namespace

void addCommandLineOptions(QCommandLineParser& parser, const CommandLineOptions& options, bool qtOptionsListed) {
    // "-platform" is one option, as Qt reads it, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(options.language);
    parser.addOption(options.theme);
    parser.addPositionalArgument(QStringLiteral("recording"), QStringLiteral("Open a .tov recording in replay analysis"),
                                 QStringLiteral("[recording.tov]"));
    for (const QCommandLineOption* option :
         {&options.simulateMulti, &options.noAutoConnect, &options.configure, &options.calibration, &options.screenshot,
          &options.startupScreenshot, &options.configScreenshot, &options.recordDemo, &options.connectVmt620,
          &options.vmt620Port, &options.verifySensorSettings, &options.recordHardware}) {
        parser.addOption(*option);
    }
    // The loop works on copies, so clearing the flags, which takes away the one that hides an
    // option from the help, affects this parser alone.
    for (QCommandLineOption option : qtStandardOptions()) {
        if (qtOptionsListed) {
            option.setFlags({});
        }
        parser.addOption(option);
    }
}

bool LaunchRequest::wantsHardware() const {
    return connectVmt620 || recordHardware.has_value() || verifySensorSettings.has_value();
}

// These test whether the option was given, not whether its path has text, so "--screenshot="
// counts too. A plain --connect-vmt620 is no self-test, although it wants hardware.
bool LaunchRequest::isSelfTest() const {
    return screenshot || startupScreenshot || configScreenshot || recordDemo || verifySensorSettings || recordHardware;
}

LaunchRequest readLaunchRequest(const QCommandLineParser& parser, const CommandLineOptions& options) {
    LaunchRequest request;
    request.recordings = parser.positionalArguments();
    request.language = valueOf(parser, options.language);
    request.theme = valueOf(parser, options.theme);
    request.simulateMulti = parser.isSet(options.simulateMulti);
    request.noAutoConnect = parser.isSet(options.noAutoConnect);
    request.configure = parser.isSet(options.configure);
    request.calibration = parser.isSet(options.calibration);
    request.connectVmt620 = parser.isSet(options.connectVmt620);
    // Empty when no port was named.
    request.vmt620Port = parser.value(options.vmt620Port);
    request.screenshot = valueOf(parser, options.screenshot);
    request.startupScreenshot = valueOf(parser, options.startupScreenshot);
    request.configScreenshot = valueOf(parser, options.configScreenshot);
    request.recordDemo = valueOf(parser, options.recordDemo);
    request.verifySensorSettings = valueOf(parser, options.verifySensorSettings);
    request.recordHardware = valueOf(parser, options.recordHardware);
    // These names must be among Qt's registered options, or the parser has no value to give for
    // them.
    request.platform.platform = parser.value(QStringLiteral("platform"));
    request.platform.display = parser.value(QStringLiteral("display"));
    request.styleChosen = parser.isSet(QStringLiteral("style"));
    QStringList qtNames;
    for (const QCommandLineOption& option : qtStandardOptions()) {
        qtNames.append(option.names().front());
    }
    // In the order given, each once.
    for (const QString& name : parser.optionNames()) {
        if (qtNames.contains(name) && !request.qtOptions.contains(u'-' + name)) {
            request.qtOptions.append(u'-' + name);
        }
    }
    return request;
}

CommandLineAnswer answerCommandLine(const QStringList& arguments, const QString& savedLanguage) {
    QCommandLineParser parser;
    const CommandLineOptions options;
    addCommandLineOptions(parser, options);
    // parse() reports failure to the caller, where process() would print the error and end the
    // program itself, and would need an application object.
    if (!parser.parse(arguments)) {
        return endWith(kExitUsage, parserError(parser, arguments));
    }
    if (parser.isSet(QStringLiteral("version"))) { // also -v
        return endWithOutput(QStringLiteral("TovrinMeasurement %1\n").arg(QString::fromLatin1(softwareVersion)));
    }
    const QStringList given = parser.optionNames();
    if (given.contains(QStringLiteral("help-all"))) {
        // A second parser is needed because the first already holds Qt's options as hidden. It
        // parses nothing; its help text comes from the registered options alone.
        QCommandLineParser listingQtOptions;
        addCommandLineOptions(listingQtOptions, options, true);
        return endWithOutput(helpTextNamingProgram(listingQtOptions, arguments));
    }
    if (given.contains(QStringLiteral("help")) || given.contains(QStringLiteral("h"))) {
        return endWithOutput(helpTextNamingProgram(parser, arguments));
    }
    CommandLineAnswer answer;
    answer.request = readLaunchRequest(parser, options);
    // The checks read the request through this reference, while each refusal returns a new answer
    // whose request keeps its defaults. A caller must therefore look at exitCode before using the
    // request.
    const LaunchRequest& request = answer.request;
    if (request.recordings.size() > 1) {
        return endWith(kExitUsage, QStringLiteral("Only one recording can be opened at a time (%1 were named).")
                                       .arg(request.recordings.size()));
    }
    // The values are counted here because value() would quietly take the last port of several.
    if (parser.values(options.vmt620Port).size() > 1) {
        return endWith(kExitUsage, QStringLiteral("--vmt620-port can be given only once."));
    }
    if (parser.isSet(options.vmt620Port) && !request.wantsHardware()) {
        return endWith(kExitUsage, QStringLiteral("--vmt620-port needs --connect-vmt620, --record-hardware or "
                                                  "--verify-sensor-settings."));
    }
    // This comes before the simulator check, so a recording with both --connect-vmt620 and
    // --simulate-multi ends with 13, not 4.
    if (recordingConflictsWithOptions(request)) {
        return endWith(kExitRecordingNotOpened,
                       QStringLiteral("Opening a recording cannot be combined with acquisition/workspace options."));
    }
    // A saved language that matches no choice ends the launch as well, unless --language names a
    // supported one.
    if (!launchLanguage(request, savedLanguage)) {
        return endWith(kExitUnsupportedLanguage,
                       QStringLiteral("Unsupported interface language '%1' (expected zh_CN, zh_TW or en)")
                           .arg(request.language.value_or(savedLanguage)));
    }
    if (request.theme && !themeNamed(*request.theme)) {
        return endWith(kExitUnsupportedTheme,
                       QStringLiteral("Unsupported interface theme '%1' (expected light or dark)").arg(*request.theme));
    }
    if (request.wantsHardware() && (request.simulateMulti || request.recordDemo)) {
        return endWith(kExitHardwareWithSimulation,
                       QStringLiteral("--connect-vmt620, --record-hardware and --verify-sensor-settings cannot be "
                                      "combined with --simulate-multi or --record-demo."));
    }
    return answer;
}

// --no-auto-connect and --startup-screenshot are not in the list, so a recording can be opened
// together with either.
bool recordingConflictsWithOptions(const LaunchRequest& request) {
    return !request.recordings.isEmpty() &&
           (request.wantsHardware() || request.simulateMulti || request.recordDemo || request.screenshot ||
            request.configScreenshot || request.configure || request.calibration);
}

// The whole trimmed value must match: " ZH_cn " gives "zh_CN", while "zh" or an empty value gives
// none.
std::optional<QString> optionChoice(const QString& value, const QStringList& choices) {
    const QString given = value.trimmed();
    for (const QString& choice : choices) {
        if (given.compare(choice, Qt::CaseInsensitive) == 0) {
            return choice;
        }
    }
    return std::nullopt;
}

std::optional<QString> launchLanguage(const LaunchRequest& request, const QString& savedLanguage) {
    // An option given with an empty value still replaces the saved language, and is then refused.
    return optionChoice(request.language.value_or(savedLanguage),
                        {QStringLiteral("zh_CN"), QStringLiteral("zh_TW"), QStringLiteral("en")});
}

std::optional<Theme> themeNamed(const QString& value) {
    const std::optional<QString> theme = optionChoice(value, {QStringLiteral("light"), QStringLiteral("dark")});
    if (!theme) {
        return std::nullopt;
    }
    // The matcher returns one of the two choices, so what is not dark here is light.
    return *theme == u"dark" ? Theme::Dark : Theme::Light;
}

// Each condition alone is enough to stop the discovery. --configure and --calibration are not
// among them and leave it running.
bool wantsAutoConnect(const LaunchRequest& request, bool fileOpenWaitedAtStart) {
    return request.recordings.isEmpty() && !fileOpenWaitedAtStart && !request.noAutoConnect &&
           !request.simulateMulti && !request.recordDemo && !request.screenshot && !request.configScreenshot &&
           !request.wantsHardware();
}

} // namespace tovrin::desktop
