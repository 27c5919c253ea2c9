/*
 * Takes a launch from its raw arguments to the exit code of the event loop. A lone version request
 * is answered before the QApplication exists; other launches build it, read their options, settle
 * language and theme, and may end in an instance already running. Only then are the port
 * enumerator and the window built, and a stage that refuses returns its own exit code before the
 * event loop starts. File-open requests go through one filter, installed before the options are
 * parsed and given its callback once the window is shown.
 */
#include "app/program_entry.h"

#include "app/command_line.h"
#include "app/exit_codes.h"
#include "app/instance_handoff.h"
#include "app/launch_opener.h"
#include "app/named_port_listing.h"
#include "app/numeric_select_all_filter.h"
#include "app/recording_open_filter.h"
#include "app/self_tests.h"
#include "core/language.h"
#include "core/language_settings.h"
#include "core/software_version.h"
#include "desktop/controller/recording_icon.h"
#include "desktop/displays/theme.h"
#include "desktop/window/main_window.h"
#include "sources/vmt620/serial_enumeration.h"
#include "sources/vmt620/serial_transport.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStyleFactory>

#include <cstdio>
#include <cstring>
#include <optional>

namespace tovrin::desktop {

namespace {

// argc counts the program name, so exactly one argument qualifies: a launch with just -v has argc
// 2 and matches, while -v followed by a file has 3 and goes on to the parser.
bool isLoneVersionRequest(int argc, char* argv[]) {
    return argc == 2 && (std::strcmp(argv[1], "--version") == 0 || std::strcmp(argv[1], "-v") == 0);
}

// Set before anything reads the settings, so that every access of the run
// uses the application's own store.
void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("TOVRIN"));
    QCoreApplication::setApplicationName(QStringLiteral("TovrinMeasurement"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(softwareVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral(TOVRIN_DESKTOP_ID));
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

// Writes one of the launch's own refusals to standard error.
int refuse(int code, const char* message) {
    std::fputs(message, stderr);
    return code;
}

// Selects the workspaces asked for, shows the window, opens the recording
// named on the command line, takes over the file-open requests, decides the
// instrument discovery and arms the self-tests.
std::optional<int> startInteractiveRun(MainWindow& window, RecordingOpenFilter& fileOpenFilter,
                                       const LaunchRequest& request) {
    // When both options are set, the calibration call comes second and decides the workspace.
    if (request.configure) {
        window.setWorkspace(static_cast<int>(Workspace::Configuration));
    }
    if (request.calibration) {
        window.setWorkspace(static_cast<int>(Workspace::Calibration));
    }
    window.show();
    // A start-up screenshot marks the run as unattended, so neither the recording opened here nor
    // one requested later may raise an error box.
    const bool quiet = request.startupScreenshot.has_value();
    if (!request.recordings.isEmpty() && !openRecordingAtLaunch(window, request.recordings.front(), quiet)) {
        return kExitRecordingNotOpened;
    }
    // Read this before the callback is set: setting it delivers the waiting path and empties it,
    // after which hasPendingPath could no longer tell that a file had been waiting.
    const bool fileOpenWaited = fileOpenFilter.hasPendingPath();
    // The callback keeps a reference to the window, so it may only be called while the window
    // exists.
    fileOpenFilter.setFileOpenCallback(
        [&window, quiet](const QString& path) { return openRequestedRecording(window, path, quiet); });
    if (wantsAutoConnect(request, fileOpenWaited)) {
        window.controller().setAutoConnect(true);
    }
    armSelfTests(window, request);
    // No value means the launch goes on to the event loop; a value is the exit code to end with.
    return std::nullopt;
}

} // namespace

int runProgram(int argc, char* argv[], const std::function<void(MainWindow&)>& beforeEventLoop) {
    // Answered without a QApplication, so printing the version needs no display.
    if (isLoneVersionRequest(argc, argv)) {
        std::printf("TovrinMeasurement %s\n", softwareVersion);
        return kExitSuccess;
    }
    QApplication application(argc, argv);
    registerDocumentIcon();
    // The application is the parent of this stack object. Being declared later, the filter is
    // destroyed first and leaves the parent's child list, so it is not deleted a second time.
    RecordingOpenFilter fileOpenFilter(&application);
    application.installEventFilter(&fileOpenFilter);
    ensureNumericSelectAllFilter(application);
    // Has to come before parser.process, whose --version output uses the application name and
    // version, and before the saved language and theme are read.
    setApplicationIdentity();

    QCommandLineParser parser;
    const CommandLineOptions options;
    addCommandLineOptions(parser, options);
    parser.process(application); // ends the process on --help, --version and parser errors
    const LaunchRequest request = readLaunchRequest(parser, options);
    // At most one recording can be named; showHelp prints the usage and ends the process with the
    // given code.
    if (request.recordings.size() > 1) {
        parser.showHelp(kExitUsage);
    }
    if (recordingConflictsWithOptions(request)) {
        return refuse(kExitRecordingNotOpened,
                      "Opening a recording cannot be combined with acquisition/workspace options.\n");
    }
    const std::optional<QString> language = launchLanguage(request, savedLanguage());
    if (!language) {
        return refuse(kExitUnsupportedLanguage, "Unsupported interface language\n");
    }
    installLanguage(&application, *language);
    // The saved theme is loaded only when no theme option was given; an empty result from either
    // source ends the launch.
    const std::optional<Theme> theme = request.theme ? themeNamed(*request.theme) : loadSavedTheme();
    if (!theme) {
        return refuse(kExitUnsupportedTheme, "Unsupported interface theme (expected light or dark)\n");
    }
    setTheme(*theme, false);

    // One window per user: a launch goes to the user's running window.
    const bool interactive = !request.isSelfTest();
    if (interactive) {
        // value(0) gives an empty string when no recording was named, where front() would need a
        // non-empty list. A returned code means this launch is over and no window is built.
        if (const std::optional<int> ended = endLaunchInRunningInstance(request.recordings.value(0))) {
            return *ended;
        }
    }
    InstanceHandoffServer handoffServer(handOverThrough(fileOpenFilter), nullptr);
    // Listening begins only after the check above let the launch go on; a self-test run never
    // listens, so later launches are not handed to it.
    if (interactive) {
        handoffServer.listen();
    }

    // The port named for a hardware option is reached even when the system
    // does not list it as the instrument's.
    const QString port = request.wantsHardware() ? resolvedInstrumentPort(request.vmt620Port) : QString();
    Controller::PortEnumerator enumerator = &vmt620::enumerateSerialEndpoints;
    if (!port.isEmpty()) {
        // The wrapper takes over the system enumerator and then replaces it, so the system's
        // listing still runs inside it.
        enumerator = enumeratorWithNamedPort(std::move(enumerator), port.toStdString());
    }
    MainWindow window(nullptr, std::move(enumerator), &vmt620::openSerialTransport);
    if (request.wantsHardware()) {
        // Checked before connecting, so a launch that mixes hardware with simulation ends without
        // opening the instrument.
        if (request.simulateMulti || request.recordDemo) {
            return kExitHardwareWithSimulation;
        }
        if (!window.controller().connectVmt620(port)) {
            return kExitInstrumentNotConnected;
        }
    }
    if (request.simulateMulti) {
        window.controller().useSimulatedDevices(true);
    }
    // Ends here with the check's own code: the window is never shown and the event loop never
    // starts.
    if (request.verifySensorSettings) {
        return verifySensorSettings(window, request);
    }
    if (const std::optional<int> ended = startInteractiveRun(window, fileOpenFilter, request)) {
        return *ended;
    }
    // An empty std::function throws when called, so the hook is tested first.
    if (beforeEventLoop) {
        beforeEventLoop(window);
    }
    return QApplication::exec();
}

} // namespace tovrin::desktop
