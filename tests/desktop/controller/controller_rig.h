// A controller on scripted simulated devices, a hand-driven clock and a fake
// power backend, with its settings, data folder and session log in a
// temporary home of the test. Tests drive the refresh themselves.
#pragma once

#include "desktop/controller/controller.h"
#include "fake_power_backend.h"
#include "private_storage.h"
#include "tests/core/math_block_fixtures.h"
#include "tests/support/manual_clock.h"
#include "tests/engine/scripted_source.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace tovrin::desktop {

// Reaches what the interface cannot.
struct ControllerProbe {
    static AcquisitionEngine& engine(Controller& c) { return *c.engine_; }
    static Simulator* simulator(Controller& c) { return c.simulator_; }
    static QTimer& refreshTimer(Controller& c) { return c.refreshTimer_; }
    static QTimer& portMonitorTimer(Controller& c) { return c.portMonitorTimer_; }
    static QTimer& tedsPollTimer(Controller& c) { return c.tedsPollTimer_; }
    static QTimer& taskTimer(Controller& c) { return c.taskTimer_; }
    static PowerMonitor& powerMonitor(Controller& c) { return *c.powerMonitor_; }
    static DisplayMode displayMode(const Controller& c) { return c.displayMode_; }
    static double statisticsSeconds(const Controller& c) { return c.statisticsSeconds_; }
    static const std::vector<std::string>& plottedChannels(const Controller& c) { return c.plottedChannels_; }
    static bool liveSpectrumEnabled(const Controller& c) { return c.liveSpectrumEnabled_; }
    static void setLowPassDefinitions(Controller& c, std::vector<MathChannelDefinition> definitions) {
        c.lowPassDefinitions_ = std::move(definitions);
    }
    static void log(Controller& c, const char* event, QJsonObject fields) {
        c.logSessionEvent(event, std::move(fields));
    }
    static void setSleeping(Controller& c, bool sleeping) { c.systemSleeping_ = sleeping; }
    static void setRealDevices(Controller& c, const QString& description) {
        c.realDevices_ = true;
        c.deviceDescription_ = description;
    }
    static void setRecordingState(Controller& c, RecordingWriter::State state) { c.snapshot_.recording.state = state; }
    // The engine's running flag, polled with the controller's own display
    // parameters so that the poll changes nothing.
    static bool engineRunning(Controller& c) { return c.pollEngine().running; }

    // Instrument connection, port monitor and TEDS
    static void checkDevicePorts(Controller& c) { c.checkDevicePorts(); }
    static void pollTedsHotplug(Controller& c) { c.pollTedsHotplug(); }
    static bool enumerationPending(const Controller& c) { return c.enumerationPending(); }
    static void waitForEnumeration(Controller& c) { c.waitForPendingEnumeration(); }
    static const std::map<std::string, std::string>& tedsSignatures(const Controller& c) { return c.tedsSignatures_; }
    // A read result as the TEDS read would record it.
    static void recordTedsRead(Controller& c, const std::string& channelId, const vmt620::TedsReadResult& read) {
        c.recordTedsRead(channelId, read);
    }

    // Zeroing, simulated inputs, sleep and wake.
    static QTimer& wakeRecoveryTimer(Controller& c) { return c.wakeRecoveryTimer_; }
    static QTimer& firstWakeAttemptTimer(Controller& c) { return c.firstWakeAttemptTimer_; }
    static void retryWakeReconnect(Controller& c) { c.retryWakeReconnect(); }
    static bool reconnecting(const Controller& c) { return c.reconnectingDevice_; }
    static bool sleeping(const Controller& c) { return c.systemSleeping_; }
    static std::uint32_t wakeAttempts(const Controller& c) { return c.wakeReconnection_.attempts(); }
    static const std::optional<vmt620::SerialEndpoint>& rememberedInstrument(const Controller& c) {
        return c.wakeReconnection_.remembered();
    }
    // What the will-sleep handling finds connected, set where the instrument
    // connection is not at hand.
    static void rememberAtSleep(Controller& c, std::optional<vmt620::SerialEndpoint> endpoint, bool several,
                                const std::string& selected) {
        c.wakeReconnection_.remember(std::move(endpoint));
        c.severalDevicesAtSleep_ = several;
        c.selectedAtSleep_ = selected;
    }
    static bool deferAutoConnect(Controller& c, bool enabled) { return c.deferAutoConnectWhileWaking(enabled); }
    static void setLiveNotice(Controller& c, const std::string& id, const std::string& notice) {
        for (ChannelLiveStatus& status : c.snapshot_.channels) {
            if (status.id == id) {
                status.notice = notice;
            }
        }
    }
    static void setCaptureActive(Controller& c, bool active) { c.snapshot_.capture.active = active; }
    static void reloadChannels(Controller& c) { c.loadChannelSettings(); }

    // Acquisition tasks.
    static void tickTasks(Controller& c) { c.tickAcquisitionTasks(); }
    static const AcquisitionTaskSettings* task(const Controller& c, const std::string& id) {
        const auto found = c.taskSettings_.find(id);
        return found == c.taskSettings_.end() ? nullptr : &found->second;
    }
    static bool taskLockHeld(const Controller& c) { return c.taskAssertion_.isHeld(); }
};

} // namespace tovrin::desktop

namespace testsupport {

inline const std::string kBridgeA = "dev/a";
inline const std::string kBridgeB = "dev/b";

// Two bridge inputs of one simulated device.
inline std::vector<tovrin::ChannelDescriptor> rigChannels() {
    return {tovrin::testing::bridgeChannel(kBridgeA, "A"), tovrin::testing::bridgeChannel(kBridgeB, "B")};
}

// The application's names, test-mode standard paths and a private home, so
// that the local data folder and the settings are the test's own.
class PrivateHome {
public:
    PrivateHome() {
        QCoreApplication::setOrganizationName(QStringLiteral("TOVRIN"));
        QCoreApplication::setApplicationName(QStringLiteral("TovrinMeasurement"));
        qputenv("HOME", home_.path().toUtf8());
        QStandardPaths::setTestModeEnabled(true);
    }
    static QString dataFolder() { return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation); }
    static QString logsFolder() { return dataFolder() + QStringLiteral("/logs"); }

private:
    QTemporaryDir home_;
    PrivateStorage storage_;
};

// The lines of a session log as JSON objects.
inline QList<QJsonObject> readLogLines(const QString& path) {
    QList<QJsonObject> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return lines;
    }
    while (!file.atEnd()) {
        lines.append(QJsonDocument::fromJson(file.readLine()).object());
    }
    return lines;
}

// Makes the data source of each engine around the scripted one.
using SourceMaker = std::function<std::unique_ptr<tovrin::DataSource>(std::unique_ptr<ScriptedSource>)>;

struct RigOptions {
    std::vector<tovrin::ChannelDescriptor> channels = rigChannels();
    SourceMaker makeSource;
    bool simulator = false;     // the real simulator instead of the scripted source
    bool manualRefresh = true;  // stop the refresh timer; tests refresh by hand
    tovrin::SteadyClockPtr controllerClock; // the controller's own clock when set; the devices keep the rig's
    tovrin::desktop::Controller::PortEnumerator portEnumerator;
    tovrin::desktop::Controller::TransportFactory transportFactory;
    // The simulator's pacing sleeps move the clock, so a run advances on its own.
    bool clockAdvancesOnSleep = false;
    std::shared_ptr<ManualClock> clock; // empty: a clock of the rig's own
    tovrin::FileWrite recordingWrite;   // empty: the recordings go to the disk as they are
};

// The UTC time the rig's clock starts at: the controller's wall clock moves
// with the hand-driven steady clock.
inline const std::chrono::system_clock::time_point kRigUtcStart =
    std::chrono::system_clock::time_point(std::chrono::seconds(1893456000)); // 2030-01-01T00:00:00Z

class ControllerRig {
public:
    explicit ControllerRig(RigOptions options = {})
        : clock(options.clock ? options.clock : makeManualClock(options.clockAdvancesOnSleep)),
          power(std::make_shared<FakePowerBackend>()),
          channels_(std::move(options.channels)) {
        const bool simulator = options.simulator;
        SourceMaker makeSource = std::move(options.makeSource);
        tovrin::desktop::ControllerServices services;
        services.clock = options.controllerClock ? options.controllerClock : clock;
        services.powerBackend = power;
        services.recordingWrite = std::move(options.recordingWrite);
        services.utcClock = [clock = clock, origin = clock->throughSuspendNow(), step = wallClockStep] {
            return kRigUtcStart + (clock->throughSuspendNow() - origin) + std::chrono::milliseconds(step->load());
        };
        services.simulatedDevices = [this, simulator, makeSource](bool multi) {
            if (simulator) {
                return tovrin::desktop::makeSimulatedDevices(multi, clock);
            }
            scripts.push_back(std::make_shared<SourceScript>());
            reads_ = 0;
            fed_ = 0;
            auto scripted = std::make_unique<ScriptedSource>(channels_, scripts.back());
            std::unique_ptr<tovrin::DataSource> source =
                makeSource ? makeSource(std::move(scripted)) : std::move(scripted);
            return tovrin::desktop::SimulatedDevices{std::move(source), nullptr, clock};
        };
        controller = std::make_unique<tovrin::desktop::Controller>(nullptr, std::move(options.portEnumerator),
                                                                   std::move(options.transportFactory),
                                                                   std::move(services));
        if (options.manualRefresh) {
            tovrin::desktop::ControllerProbe::refreshTimer(*controller).stop();
        }
    }
    ~ControllerRig() { destroyController(); }

    void destroyController() {
        for (const auto& script : scripts) {
            script->release();
        }
        controller.reset();
    }

    SourceScript& script() { return *scripts.back(); }

    // Starts the preview and waits until the worker waits in its first read.
    bool startPreview() {
        // The script's own count: a run stopped through a released script
        // may have read more often than it was fed.
        const int reads = script().reads();
        if (!controller->startPreview()) {
            return false;
        }
        reads_ = reads + 1;
        script().waitForReads(reads_);
        return true;
    }
    // One batch, processed with a fresh snapshot behind it.
    void feed(std::vector<tovrin::SampleBlockPtr> batch) {
        clock->advance(std::chrono::milliseconds(40));
        script().pushBatch(std::move(batch));
        script().waitForReads(++reads_);
    }
    void feedSamples() { feed({tovrin::testing::indexBlock(kBridgeA, fed_, 480)}); fed_ += 480; }
    // Ends the run with a failure and waits until the engine has stopped.
    void failRun(const std::string& text) {
        script().pushFailure(std::make_exception_ptr(std::runtime_error(text)));
        while (tovrin::desktop::ControllerProbe::engineRunning(*controller)) {
            std::this_thread::yield();
        }
    }
    // Stops from the interface, as the stop button does.
    void stopPreview() {
        script().release();
        controller->stopAcquisition();
    }

    QList<QJsonObject> logLines() const { return readLogLines(controller->sessionLogPath()); }
    QStringList events() const {
        QStringList names;
        for (const QJsonObject& line : logLines()) {
            names.append(line.value(QStringLiteral("event")).toString());
        }
        return names;
    }
    QList<QJsonObject> linesOf(const QString& event) const {
        QList<QJsonObject> found;
        for (const QJsonObject& line : logLines()) {
            if (line.value(QStringLiteral("event")).toString() == event) {
                found.append(line);
            }
        }
        return found;
    }

    std::shared_ptr<ManualClock> clock;
    // Added to the controller's wall clock: a test steps the wall clock
    // without moving the steady one.
    std::shared_ptr<std::atomic<std::int64_t>> wallClockStep = std::make_shared<std::atomic<std::int64_t>>(0);
    std::shared_ptr<FakePowerBackend> power;
    std::vector<std::shared_ptr<SourceScript>> scripts;
    std::unique_ptr<tovrin::desktop::Controller> controller;

private:
    std::vector<tovrin::ChannelDescriptor> channels_;
    int reads_ = 0;
    std::uint64_t fed_ = 0;
};

} // namespace testsupport
