/*
 * Turns the program's arguments into a CommandLineAnswer: either a LaunchRequest to start with, or
 * an exit code with the text to print. answerCommandLine declares the options, parses, answers
 * version and help, copies the parser's state into the request and then checks that request; the
 * first rule broken decides the exit code. Nothing here prints or exits; that is left to the
 * caller. The predicates work on the request alone, without the parser.
 */
#include "app/command_line.h"

#include "app/exit_codes.h"
#include "core/software_version.h"

#include <QCommandLineParser>

namespace tovrin::desktop {

namespace {

// Keeps an option that was not given apart from one given an empty value: the first yields
// nullopt, the second an engaged empty string.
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

void addCommandLineOptions(QCommandLineParser& parser, const CommandLineOptions& options) {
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
}

bool LaunchRequest::wantsHardware() const {
    return connectVmt620 || recordHardware.has_value() || verifySensorSettings.has_value();
}

// An optional counts as soon as its option was given, even with an empty value. connectVmt620
// alone wants hardware but makes no self-test.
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
    // Read without isSet, so an absent option yields its default value, or an empty string if it
    // has none. Given twice, the last value would win here, which is why answerCommandLine refuses
    // that case.
    request.vmt620Port = parser.value(options.vmt620Port);
    request.screenshot = valueOf(parser, options.screenshot);
    request.startupScreenshot = valueOf(parser, options.startupScreenshot);
    request.configScreenshot = valueOf(parser, options.configScreenshot);
    request.recordDemo = valueOf(parser, options.recordDemo);
    request.verifySensorSettings = valueOf(parser, options.verifySensorSettings);
    request.recordHardware = valueOf(parser, options.recordHardware);
    return request;
}

CommandLineAnswer answerCommandLine(const QStringList& arguments, const QString& savedLanguage) {
    QCommandLineParser parser;
    const CommandLineOptions options;
    addCommandLineOptions(parser, options);
    // parse only reports a failure, where process would print and exit by itself. It skips the
    // first argument as the program's name. Since this check comes first, an unknown option next
    // to --help ends in a usage error, not in the help.
    if (!parser.parse(arguments)) {
        return endWith(kExitUsage, parser.errorText());
    }
    if (parser.isSet(QStringLiteral("version"))) { // also -v
        return endWithOutput(QStringLiteral("TovrinMeasurement %1\n").arg(QString::fromLatin1(softwareVersion)));
    }
    // These are the names as typed, so the short and long forms are looked for separately.
    const QStringList given = parser.optionNames();
    if (given.contains(QStringLiteral("help")) || given.contains(QStringLiteral("h")) ||
        given.contains(QStringLiteral("help-all"))) {
        return endWithOutput(helpTextNamingProgram(parser, arguments));
    }
    CommandLineAnswer answer;
    answer.request = readLaunchRequest(parser, options);
    const LaunchRequest& request = answer.request;
    if (request.recordings.size() > 1) {
        return endWith(kExitUsage, QStringLiteral("Only one recording can be opened at a time (%1 were named).")
                                       .arg(request.recordings.size()));
    }
    if (parser.values(options.vmt620Port).size() > 1) {
        return endWith(kExitUsage, QStringLiteral("--vmt620-port can be given only once."));
    }
    // Comes before the hardware and simulation check: a recording with both --connect-vmt620 and
    // --simulate-multi ends here, with kExitRecordingNotOpened.
    if (recordingConflictsWithOptions(request)) {
        return endWith(kExitRecordingNotOpened,
                       QStringLiteral("Opening a recording cannot be combined with acquisition/workspace options."));
    }
    // The saved language passes the same test as the option, so an unsupported saved one also ends
    // the launch, and the message then names it.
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

// startupScreenshot, noAutoConnect, language and theme are left out and may accompany a recording;
// verifySensorSettings and recordHardware come in through wantsHardware.
bool recordingConflictsWithOptions(const LaunchRequest& request) {
    return !request.recordings.isEmpty() &&
           (request.wantsHardware() || request.simulateMulti || request.recordDemo || request.screenshot ||
            request.configScreenshot || request.configure || request.calibration);
}

// The option wins over the saved setting even when its value is empty, which is then rejected
// without falling back. The match is exact: zh_CN passes, zh_cn does not.
std::optional<QString> launchLanguage(const LaunchRequest& request, const QString& savedLanguage) {
    const QString language = request.language.value_or(savedLanguage);
    if (language == u"zh_CN" || language == u"zh_TW" || language == u"en") {
        return language;
    }
    return std::nullopt;
}

// More lenient than the language: " Dark " is trimmed and lowered to "dark" and gives Theme::Dark.
std::optional<Theme> themeNamed(const QString& value) {
    const QString name = value.trimmed().toLower();
    if (name == u"dark") {
        return Theme::Dark;
    }
    if (name == u"light") {
        return Theme::Light;
    }
    return std::nullopt;
}

// configure, calibration and startupScreenshot do not hold the automatic connection back;
// fileOpenWaitedAtStart does, just as a recording in the arguments does.
bool wantsAutoConnect(const LaunchRequest& request, bool fileOpenWaitedAtStart) {
    return request.recordings.isEmpty() && !fileOpenWaitedAtStart && !request.noAutoConnect &&
           !request.simulateMulti && !request.recordDemo && !request.screenshot && !request.configScreenshot &&
           !request.wantsHardware();
}

} // namespace tovrin::desktop
