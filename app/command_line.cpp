#include "app/command_line.h"

#include <QCommandLineParser>

namespace tovrin::desktop {

namespace {

std::optional<QString> valueOf(const QCommandLineParser& parser, const QCommandLineOption& option) {
    if (!parser.isSet(option)) {
        return std::nullopt;
    }
    return parser.value(option);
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
    request.vmt620Port = parser.value(options.vmt620Port);
    request.screenshot = valueOf(parser, options.screenshot);
    request.startupScreenshot = valueOf(parser, options.startupScreenshot);
    request.configScreenshot = valueOf(parser, options.configScreenshot);
    request.recordDemo = valueOf(parser, options.recordDemo);
    request.verifySensorSettings = valueOf(parser, options.verifySensorSettings);
    request.recordHardware = valueOf(parser, options.recordHardware);
    return request;
}

bool recordingConflictsWithOptions(const LaunchRequest& request) {
    return !request.recordings.isEmpty() &&
           (request.wantsHardware() || request.simulateMulti || request.recordDemo || request.screenshot ||
            request.configScreenshot || request.configure || request.calibration);
}

std::optional<QString> launchLanguage(const LaunchRequest& request, const QString& savedLanguage) {
    const QString language = request.language.value_or(savedLanguage);
    if (language == u"zh_CN" || language == u"zh_TW" || language == u"en") {
        return language;
    }
    return std::nullopt;
}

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

bool wantsAutoConnect(const LaunchRequest& request, bool fileOpenWaitedAtStart) {
    return request.recordings.isEmpty() && !fileOpenWaitedAtStart && !request.noAutoConnect &&
           !request.simulateMulti && !request.recordDemo && !request.screenshot && !request.configScreenshot &&
           !request.wantsHardware();
}

} // namespace tovrin::desktop
