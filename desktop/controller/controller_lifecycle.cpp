/*
 * Builds and ends the controller and answers whether it is free for a new operation. Construction
 * fills in missing services, opens the session log, starts on simulated devices, wires the timers
 * and then begins to watch for system sleep. The timers and signals set up here drive the later
 * work from the event loop. Other operations ask isIdle before they change an input, and pass
 * their exceptions to reportOperationError, which logs the text, shows it and returns false.
 */
#include "desktop/controller/controller.h"
#include "desktop/controller/recording_file_error_text.h"

#include "core/software_version.h"
#include "desktop/controller/logind_power_backend.h"

#include <QDateTime>

#include <utility>

namespace tovrin::desktop {

namespace {

constexpr int kPortMonitorIntervalMs = 1000;
constexpr int kWakeRecoveryIntervalMs = 1000;
constexpr int kTedsPollIntervalMs = 2000;

// Fills only the services left empty, so those the caller supplied are kept. It must run before
// anything uses services_, because the constructor reads the power backend and the clock without
// testing them.
ControllerServices withDefaults(ControllerServices services) {
    if (!services.simulatedDevices) {
        services.simulatedDevices = [](bool multi) { return makeSimulatedDevices(multi); };
    }
    if (!services.clock) {
        services.clock = systemSteadyClock();
    }
    if (!services.powerBackend) {
        services.powerBackend = makeSystemPowerBackend();
    }
    return services;
}

} // namespace

// The raw pointer is taken before the unique_ptr is moved away; it owns nothing and is valid as
// long as the simulator in the returned struct lives. The simulator receives a copy of the clock,
// so moving the original into the struct afterwards leaves both with the same one.
SimulatedDevices makeSimulatedDevices(bool multi, SteadyClockPtr clock) {
    auto simulator = std::make_unique<Simulator>(multi ? 1 : 0, clock);
    Simulator* raw = simulator.get();
    return SimulatedDevices{std::move(simulator), raw, std::move(clock)};
}

// taskAssertion_ is built from services_.powerBackend. Members are initialized in the order of
// their declaration, so services_ must stay declared ahead of it.
Controller::Controller(QObject* parent, PortEnumerator portEnumerator, TransportFactory transportFactory,
                       ControllerServices services)
    : QObject(parent), services_(withDefaults(std::move(services))), taskAssertion_(services_.powerBackend),
      portEnumerator_(std::move(portEnumerator)), transportFactory_(std::move(transportFactory)) {
    // A log that cannot be opened does not stop construction; sessionLogPath then returns an empty
    // string.
    if (sessionLog_.open(QDateTime::currentDateTime())) {
        logSessionEvent("session_start", {{QStringLiteral("softwareVersion"), QString::fromLatin1(softwareVersion)}});
    }
    useSimulatedDevices(false);
    createTimers();

    // Set before the power monitor exists, so a notice raised while sleep watching is being set up
    // already goes to the log.
    services_.powerBackend->setNoticeSink(
        [this](const QString& notice) { logSessionEvent("system_notice", {{QStringLiteral("text"), notice}}); });
    powerMonitor_ = std::make_unique<PowerMonitor>(services_.powerBackend, services_.clock, this);
    connect(powerMonitor_.get(), &PowerMonitor::systemWillSleep, this, &Controller::onSystemWillSleep);
    connect(powerMonitor_.get(), &PowerMonitor::systemDidWake, this, &Controller::onSystemDidWake);
    // Watching starts after both connections are made, so no sleep or wake signal can arrive
    // unheard.
    powerMonitor_->watchSystemSleep();
    // The power monitor is the context, so the connection ends with it.
    connect(this, &Controller::updated, powerMonitor_.get(), [this] { updateIdleSleepPrevention(); });
}

// Only the refresh and TEDS timers start here. The port monitor, wake recovery and task timers are
// merely prepared and stay silent until they are started.
void Controller::createTimers() {
    refreshTimer_.setInterval(kRefreshIntervalMs);
    refreshTimer_.setTimerType(Qt::PreciseTimer);
    connect(&refreshTimer_, &QTimer::timeout, this, &Controller::refreshOnTick);
    refreshTimer_.start();
    // These reach the window between refreshes; the tick after them
    // refreshes even while idle, so that what they change is shown.
    connect(this, &Controller::channelsChanged, this, &Controller::markShownStateChanged);
    connect(this, &Controller::selectionChanged, this, &Controller::markShownStateChanged);
    connect(this, &Controller::tedsApplied, this, &Controller::markShownStateChanged);
    connect(this, &Controller::message, this, &Controller::markShownStateChanged);

    portMonitorTimer_.setInterval(kPortMonitorIntervalMs);
    connect(&portMonitorTimer_, &QTimer::timeout, this, &Controller::checkDevicePorts);

    tedsPollTimer_.setInterval(kTedsPollIntervalMs);
    connect(&tedsPollTimer_, &QTimer::timeout, this, &Controller::pollTedsHotplug);
    tedsPollTimer_.start();

    // A parent and an object name make this member reachable through findChild. The parent does
    // not delete it a second time: members are destroyed before the QObject base, and a dying
    // child removes itself from its parent.
    wakeRecoveryTimer_.setParent(this);
    wakeRecoveryTimer_.setObjectName(QStringLiteral("wakeRecoveryTimer"));
    wakeRecoveryTimer_.setInterval(kWakeRecoveryIntervalMs);
    connect(&wakeRecoveryTimer_, &QTimer::timeout, this, &Controller::retryWakeReconnect);

    // No interval is set, and a QTimer's default of 0 fires on every pass of the event loop, so
    // starting this timer has to come with an interval.
    taskTimer_.setTimerType(Qt::PreciseTimer);
    connect(&taskTimer_, &QTimer::timeout, this, &Controller::tickAcquisitionTasks);
}

// Ending the session in the body means it runs while every member, the log and the engine among
// them, still exists.
Controller::~Controller() {
    endSession();
    // The members go in reverse order; the engine's destructor ends a run
    // and joins its worker.
}

QString Controller::sessionLogPath() const {
    return sessionLog_.isOpen() ? sessionLog_.fileName() : QString();
}

void Controller::setDisplayLayoutProvider(DisplayLayoutProvider provider) {
    displayLayoutProvider_ = std::move(provider);
}

// Stricter than engineAtRest: a running acquisition task makes the controller busy even in moments
// when the engine itself is at rest.
bool Controller::isIdle() const {
    return !taskRunning() && engineAtRest();
}

// Engine and last snapshot must both show rest. A recording in the Stopping state still blocks
// although running may already be false, and so do system sleep and a reconnection in progress. A
// missing engine does not count as busy.
bool Controller::engineAtRest() const {
    if (systemSleeping_ || reconnectingDevice_) {
        return false;
    }
    if (engine_ && !engine_->isIdle()) {
        return false;
    }
    const RecordingWriter::State recording = snapshot_.recording.state;
    return !snapshot_.running && recording != RecordingWriter::State::Recording &&
           recording != RecordingWriter::State::Stopping;
}

bool Controller::reportOperationError(const std::exception& error) {
    // The pointer form of dynamic_cast yields null for other exceptions, whose what() is then read
    // as UTF-8.
    const auto* fileError = dynamic_cast<const RecordingFileError*>(&error);
    const QString text = fileError != nullptr ? recordingFileErrorText(*fileError) : QString::fromUtf8(error.what());
    logSessionEvent("operation_error", {{QStringLiteral("reason"), text}});
    emit message(text);
    return false;
}

} // namespace tovrin::desktop
