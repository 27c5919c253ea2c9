#include "app/launch/program_entry.h"

#include "app/display/display_check.h"
#include "app/display/display_connection_loss.h"
#include "app/display/platform_chatter_filter.h"
#include "app/display/platform_start_failure.h"
#include "app/event_filters/numeric_select_all_filter.h"
#include "app/event_filters/recording_open_filter.h"
#include "app/launch/application_arguments.h"
#include "app/launch/argument_bytes.h"
#include "app/launch/command_line.h"
#include "app/launch/controller_message_watch.h"
#include "app/launch/exit_codes.h"
#include "app/launch/launch_opener.h"
#include "app/launch/recording_not_written.h"
#include "app/launch/refusal_without_terminal.h"
#include "app/launch/terminal_lines.h"
#include "app/self_tests/named_port_listing.h"
#include "app/self_tests/self_test_run.h"
#include "app/self_tests/self_tests.h"
#include "app/signals/connection_interrupt.h"
#include "app/signals/file_size_limit.h"
#include "app/signals/termination_signals.h"
#include "app/single_instance/handoff_client.h"
#include "app/single_instance/instance_claim.h"
#include "app/single_instance/instance_handoff.h"
#include "app/single_instance/runtime_folder.h"
#include "app/single_instance/window_activation.h"
#include "core/language.h"
#include "core/language_settings.h"
#include "core/software_version.h"
#include "core/translation.h"
#include "desktop/controller/recording_icon.h"
#include "desktop/controller/session_log.h"
#include "desktop/displays/theme.h"
#include "desktop/window/main_window.h"
#include "sources/vmt620/serial_enumeration.h"
#include "sources/vmt620/serial_transport.h"

#include <QApplication>
#include <QDir>
#include <QStyleFactory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

namespace tovrin::desktop {

namespace {

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

// False when the text did not reach the stream (a full device, a closed pipe).
bool putAnswer(std::FILE* stream, const QByteArray& text) {
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), stream);
    return std::fflush(stream) == 0 && std::ferror(stream) == 0;
}

// A launch that would show the window, as opposed to a self-test or a
// command-line answer: someone is there to see it.
bool startedByAPerson(int argc, char* argv[]) {
    const CommandLineAnswer answer = answerCommandLine(argumentsOf(argc, argv), savedLanguage());
    return !answer.exitCode && !answer.request.isSelfTest();
}

// Set before anything reads the settings, so that every access of the run
// uses the application's own store; none of them needs the application
// object.
void setApplicationIdentity() {
    QCoreApplication::setOrganizationName(QStringLiteral("TOVRIN"));
    QCoreApplication::setApplicationName(QStringLiteral("TovrinMeasurement"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(softwareVersion));
    QGuiApplication::setDesktopFileName(QStringLiteral(TOVRIN_DESKTOP_ID));
}

// Selects the workspaces asked for, shows the window, opens the recording
// named on the command line, takes over the file-open requests, decides the
// instrument discovery and arms the self-tests.
std::optional<int> startInteractiveRun(MainWindow& window, RecordingOpenFilter& fileOpenFilter,
                                       const LaunchRequest& request, SelfTestRun*& selfTestRun) {
    if (request.configure) {
        window.setWorkspace(static_cast<int>(Workspace::Configuration));
    }
    if (request.calibration) {
        window.setWorkspace(static_cast<int>(Workspace::Calibration));
    }
    window.show();
    const bool quiet = request.startupScreenshot.has_value();
    if (!request.recordings.isEmpty()) {
        const ControllerMessageWatch messages(window.controller());
        const QString& recording = request.recordings.front();
        if (const OpenOutcome outcome = openRecordingAtLaunch(window, recording, quiet);
            outcome != OpenOutcome::Opened) {
            // The controller's own words where it refused the file, as the
            // hand-over's line gives them.
            const QString reason = messages.latest().isEmpty() ? refusalReason(outcome) : messages.latest();
            sayWhyItEnds(tr("记录未能打开：%1（%2）").arg(recording, reason));
            return kExitRecordingNotOpened;
        }
    }
    const bool fileOpenWaited = fileOpenFilter.hasPendingPath();
    fileOpenFilter.setFileOpenCallback([&window, quiet](const QString& path) {
        return openRequestedRecording(window, path, {}, quiet) == OpenOutcome::Opened;
    });
    if (wantsAutoConnect(request, fileOpenWaited)) {
        window.controller().setAutoConnect(true);
    }
    selfTestRun = armSelfTests(window, request);
    return std::nullopt;
}

// Connects the instruments an instrument option asks for; the reason of a
// failure goes to the terminal. A termination signal cuts the connection
// short: a self-test then ends as interrupted, a window as closed.
std::optional<int> connectInstruments(Controller& controller, const QString& port, ConnectionInterrupt& interrupt,
                                      TerminationSignals& terminationSignals, bool selfTest) {
    const ControllerMessageWatch messages(controller);
    interrupt.arm();
    const bool connected = controller.connectVmt620(port);
    interrupt.release();
    if (connected) {
        return std::nullopt;
    }
    if (const std::optional<int> signalNumber = terminationSignals.takeArrived()) {
        if (!selfTest) {
            return kExitSuccess;
        }
        sayWhyItEnds(selfTestInterruptedText(*signalNumber));
        return kExitSelfTestInterrupted;
    }
    sayWhyItEnds(tr("仪器未连接：%1").arg(messages.latest()));
    return kExitInstrumentNotConnected;
}

} // namespace

int runProgram(int argc, char* argv[], const std::function<void(MainWindow&)>& beforeEventLoop) {
    meetFileSizeLimitAsAWriteError();
    filterPlatformChatter();
    setApplicationIdentity();
    // What the launch says before its own language is known is said in the
    // saved one.
    installLanguage(nullptr, launchLanguage({}, savedLanguage()).value_or(QStringLiteral("zh_CN")));
    if (const std::optional<QString> argument = argumentNotKept(argc, argv)) {
        const QString refusal =
            tr("参数 %1 不是 UTF-8 编码的文本，无法按原样使用；请将文件改为 UTF-8 名称。").arg(*argument);
        sayWhyItEnds(refusal);
        if (!standardErrorIsATerminal() && startedByAPerson(argc, argv)) {
            showRefusalWithoutTerminal(argv[0], refusal);
        }
        return kExitUsage;
    }
    // Help, version and every command-line error are answered before any
    // part of the interface exists, so they work without a display.
    const CommandLineAnswer answer = answerCommandLine(argumentsOf(argc, argv), savedLanguage());
    if (answer.exitCode) {
        if (!putAnswer(stdout, answer.standardOutput)) {
            const int error = errno;
            sayWhyItEnds(tr("无法写入标准输出：%1").arg(QString::fromLocal8Bit(std::strerror(error))));
            return kExitOutputNotWritten;
        }
        putAnswer(stderr, answer.standardError);
        return *answer.exitCode;
    }
    const LaunchRequest& request = answer.request;
    const QString language = *launchLanguage(request, savedLanguage());
    installLanguage(nullptr, language);
    const QString runtimeFolderLine = settleRuntimeFolder();
    const ActivationTokens activationTokens = launchActivationTokens();

    // One window per user: a launch goes to the user's running window, with
    // or without a display of its own. A launch that is to run the window
    // keeps the others waiting until its window takes their requests.
    InstanceClaim instanceClaim;
    if (!request.isSelfTest()) {
        if (!runtimeFolderLine.isEmpty()) {
            sayNotice(runtimeFolderLine);
        }
        if (const std::optional<int> ended = endLaunchInRunningInstance(
                instanceClaim, handoffRequestOf(request, activationTokens), optionsLeftToANewWindow(request),
                *systemSteadyClock())) {
            return *ended;
        }
    }
    const DisplayPlan display = planDisplay(request.isSelfTest(), request.platform);
    if (!followDisplayPlan(display)) {
        return kExitNoDisplay;
    }

    ApplicationArguments applicationArguments(argc, argv, display.platform);
    std::optional<PlatformStartWatch> platformStart(std::in_place,
                                                    display.platform.isEmpty() ? request.platform.platform
                                                                               : display.platform);
    QApplication application(applicationArguments.count(), applicationArguments.values());
    platformStart.reset();
    registerDocumentIcon();
    RecordingOpenFilter fileOpenFilter(&application);
    application.installEventFilter(&fileOpenFilter);
    ensureNumericSelectAllFilter(application);
    if (!request.styleChosen) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    installLanguage(&application, language);
    setTheme(request.theme ? *themeNamed(*request.theme) : loadSavedTheme(), false);

    // The port named for a hardware option is reached even when the system
    // does not list it as the instrument's.
    const QString port = request.wantsHardware() ? resolvedInstrumentPort(request.vmt620Port) : QString();
    Controller::PortEnumerator enumerator = &vmt620::enumerateSerialEndpoints;
    if (!port.isEmpty()) {
        enumerator = enumeratorWithNamedPort(std::move(enumerator), port.toStdString());
    }
    // A termination signal closes the window as the user would, which ends
    // the acquisition and stores the layout; leaving this function then
    // finishes the writers and the session log. A self-test that it cuts
    // short has not passed, and ends so before the window closes. The
    // handlers outlive the window, so that a second signal cannot cut that
    // short.
    MainWindow* closedBySignal = nullptr;
    SelfTestRun* selfTestRun = nullptr;
    // A signal or a lost display ends the run with nobody at the window: a
    // failed recording the window showed is said again on the terminal.
    EndingWatched watched = EndingWatched::ByItsUser;
    TerminationSignals terminationSignals(
        [&closedBySignal, &selfTestRun, &watched](int signalNumber) {
            watched = EndingWatched::ByNobody;
            if (selfTestRun != nullptr) {
                selfTestRun->interrupt(signalNumber);
            }
            if (closedBySignal != nullptr) {
                closedBySignal->close();
            }
            if (selfTestRun == nullptr) {
                QCoreApplication::exit(kExitSuccess);
            }
        },
        nullptr);
    ConnectionInterrupt connectionInterrupt;
    std::optional<MainWindow> windowSlot;
    MainWindow& window = windowSlot.emplace(nullptr, std::move(enumerator),
                                            connectionInterrupt.interruptible(&vmt620::openSerialTransport));
    closedBySignal = &window;
    if (request.isSelfTest() && window.controller().sessionLogPath().isEmpty()) {
        // A self-test's verdict does not rest on its log, but whoever reads
        // the run afterwards must know that there is none.
        sayNotice(tr("会话日志未能写入 %1：自检照常进行，结果不受影响，但本次运行没有会话日志。")
                      .arg(QDir::toNativeSeparators(sessionLogFolder())));
    }
    // A lost display ends the run here as a signal would, without the event
    // loop: the window's closing, the recordings and the session log. The
    // process is already in exit(), whose handlers have torn down what the
    // framework keeps per thread, so no widget is destroyed: the process
    // ends with every object in place.
    std::optional<InstanceHandoffServer> handoffServer;
    const DisplayConnectionLoss displayConnectionLoss([&windowSlot, &handoffServer] {
        handoffServer.reset();
        windowSlot->close();
        // The loss gives the code; a recording it cut short is still named.
        concludeRecordingsAtExit(windowSlot->controller(), kExitDisplayLost, EndingWatched::ByNobody);
        windowSlot->controller().endSession();
    });
    if (request.wantsHardware()) {
        if (const std::optional<int> ended = connectInstruments(window.controller(), port, connectionInterrupt,
                                                                terminationSignals, request.isSelfTest())) {
            return *ended;
        }
    }
    if (request.simulateMulti) {
        window.controller().useSimulatedDevices(true);
    }
    if (request.verifySensorSettings) {
        return verifySensorSettings(window, request, terminationSignals);
    }
    if (const std::optional<int> ended = startInteractiveRun(window, fileOpenFilter, request, selfTestRun)) {
        return *ended;
    }
    // From here on the launches that waited come to this window.
    handoffServer.emplace(handOverTo(window), nullptr);
    if (!handoffServer->listen(instanceClaim) && !request.isSelfTest()) {
        sayNotice(tr("此窗口不接收其他启动的请求（%1）：再次启动将打开另一个窗口。")
                      .arg(handoffServer->whyNotListening()));
    }
    if (beforeEventLoop) {
        beforeEventLoop(window);
    }
    const int exitCode = QApplication::exec();
    // The window is closed (or the self-test over): every recording is
    // finished, and one the system refused meanwhile changes how the run ends.
    return concludeRecordingsAtExit(window.controller(), exitCode, watched);
}

} // namespace tovrin::desktop
