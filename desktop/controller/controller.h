#pragma once

// The one object through which the interface carries out every user
// operation. It owns the acquisition engine and what the interface needs
// between engine snapshots, the session log and the periodic timers; all of
// it runs on the interface thread.
//
// The class is spread over files by concern:
//   controller_lifecycle.cpp   construction, shutdown, isIdle, the operation-error path
//   controller_session_log.cpp session-log lines and their "device" label
//   controller_refresh.cpp     the 33 ms refresh and the run and recording events
//   controller_recording_outcome.cpp  how each recording ended, also as the program ends
//   controller_display.cpp     display parameters and frozen snapshots
//   controller_window_statistics.cpp  the live numeric cards' window statistics
//   controller_recording.cpp   preview, manual recording, excitation preheat
//   controller_simulated.cpp   switching to simulated devices
//   controller_power.cpp       the idle-sleep lock while instruments acquire
//   controller_recording_metadata.cpp  the metadata document of a recording
//   controller_channels.cpp    channel names, quantities, selection, TEDS nameplates
//   controller_processing.cpp  filter and calculated-channel definitions
//   controller_replay.cpp      opening a recording, its background load, its point series
//   controller_csv_export.cpp  the CSV export of the open recording's channels
//   controller_csv_export_job.cpp  the same export as a job for another thread
//   controller_devices.cpp     enumeration, the device list, connecting and disconnecting
//   controller_connect.cpp     turning endpoints into a group of instrument sources
//   controller_port_monitor.cpp  the 1 s background enumeration and automatic connection
//   controller_teds.cpp        TEDS reads at connection, on request and by the hot-plug poll
//   controller_seams.cpp       where device details, stored calibration, device
//                              connection, TEDS, tasks and sleep handling join in
// Self-contained state lives in small owned classes: SessionLog, PowerMonitor,
// IdleSleepAssertion.

#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "core/data_source.h"
#include "core/fft_amplitude.h"
#include "core/math_channel_definition.h"
#include "core/series_point.h"
#include "core/steady_clock.h"
#include "desktop/controller/acquisition_task_definition.h"
#include "desktop/controller/csv_export_job.h"
#include "desktop/controller/idle_sleep_assertion.h"
#include "desktop/controller/multipoint_settings.h"
#include "desktop/controller/power_backend.h"
#include "desktop/controller/power_monitor.h"
#include "desktop/controller/rates_beyond_limit.h"
#include "desktop/controller/saved_calibration_view.h"
#include "desktop/controller/session_log.h"
#include "desktop/controller/wake_reconnection.h"
#include "desktop/controller/zeroing_rules.h"
#include "engine/acquisition_engine.h"
#include "engine/acquisition_snapshot.h"
#include "engine/utc_clock.h"
#include "recording/recording_writer.h"
#include "recording/replay_archive.h"
#include "sources/simulator.h"
#include "sources/vmt620/serial_endpoint.h"
#include "sources/vmt620/transport.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Instrument connection, port monitor and TEDS
#include "desktop/controller/connected_device.h"
#include <future>
#include <map>
#include <set>

namespace tovrin::desktop {

// The data source of simulated devices and the clock its engine runs on.
struct SimulatedDevices {
    std::unique_ptr<DataSource> source;
    Simulator* simulator = nullptr; // the source itself when it is a Simulator
    SteadyClockPtr clock;
};

// What the controller is built on besides the instrument enumerator and
// transport factory. Empty members take the application's own: the
// simulator on the system clock, the system steady clock, logind on the
// system bus. Tests hand in a scripted source, a hand-driven clock and a fake
// power backend.
struct ControllerServices {
    std::function<SimulatedDevices(bool multi)> simulatedDevices;
    SteadyClockPtr clock; // paces the progress lines and times the refresh statistics
    std::shared_ptr<PowerBackend> powerBackend;
    UtcClock utcClock; // schedules the acquisition tasks; its steady side is `clock` through a suspend
    FileWrite recordingWrite; // writes the recordings' files; ::write when empty
};

// The simulator of one bridge device, or the multi-type simulator.
SimulatedDevices makeSimulatedDevices(bool multi, SteadyClockPtr clock = systemSteadyClock());

class Controller : public QObject {
    Q_OBJECT

public:
    using PortEnumerator = std::function<std::vector<vmt620::SerialEndpoint>()>;
    using TransportFactory = std::function<std::unique_ptr<vmt620::Transport>(const vmt620::SerialEndpoint&)>;
    using DisplayLayoutProvider = std::function<QJsonObject()>;

    static constexpr std::size_t kMaxPlottedChannels = 16;
    static constexpr int kRefreshIntervalMs = 33;
    static constexpr std::int64_t kProgressIntervalMs = 30000;
    // The live view always shows the newest 10 s.
    static constexpr double kDisplayWindowSeconds = 10.0;

    Controller(QObject* parent, PortEnumerator portEnumerator, TransportFactory transportFactory,
               ControllerServices services = {});
    ~Controller() override;
    Controller(const Controller&) = delete;
    Controller& operator=(const Controller&) = delete;

    // Read-only state for the interface.
    const std::vector<ChannelDescriptor>& channels() const { return channels_.list(); }
    const std::vector<ChannelDescriptor>& visibleChannels() const { return visibleChannels_.list(); }
    const AcquisitionSnapshot& snapshot() const { return snapshot_; }
    const std::string& selectedChannelId() const { return selectedChannelId_; }
    bool realDevices() const { return realDevices_; }
    bool multiDevice() const { return multiDevice_; }
    // The system announced sleep and has not woken yet; an instrument lost
    // over sleep is being connected again.
    bool systemSleeping() const { return systemSleeping_; }
    bool reconnecting() const { return reconnectingDevice_; }
    int maxCalibrationPoints() const { return maxCalibrationPoints_; }
    // The session log file; empty when the launch runs without one.
    QString sessionLogPath() const;

    // The main window's display-layout exporter, read when a recording starts.
    void setDisplayLayoutProvider(DisplayLayoutProvider provider);

    // True when configuration may change: no task runs, the system is awake
    // and no device is being reconnected, the engine is idle, and the latest
    // refresh saw neither a run nor a recording being written or finished.
    bool isIdle() const;

    // The refresh: polls the engine, logs run and recording events, emits
    // updated and at most one message. Every operation calls it after it
    // changed state.
    void refreshAcquisition();

    // The program ends from here on (its window closes): a recording whose
    // file the system refuses from now on can no longer be shown in the
    // window, so concludeRecordings hands it to the one ending the program.
    void beginEnding();
    // Ends the tasks, the run and the manual recording, waits until every
    // recording's file is closed and logs how each ended that no refresh has
    // logged yet.
    // Returns, once, the status of each recording whose file the system
    // refused (a full disk, an I/O error) or lost (removed while recording)
    // since beginEnding; with nobodyWatches (a signal, a lost display, a
    // logout ends the program) also each one before it that the window only
    // showed, as no recording started since.
    std::vector<RecordingWriter::Status> concludeRecordings(bool nobodyWatches = false);
    // Concludes the recordings and ends the session log, once; the
    // destructor does so when this was not called. A run that ends without
    // destroying its objects calls it itself.
    void endSession();
    // The 33 ms tick: the refresh, unless the last one found the controller
    // idle and the engine has made no snapshot since. Nothing changes then
    // but through an operation, which refreshes on its own, so an idle
    // window neither polls nor repaints; the first tick after anything
    // starts or changes refreshes again.
    void refreshOnTick();
    // Something the window shows changed outside a refresh (the port
    // monitor's device list, a message, a new channel list or selection):
    // the next tick refreshes even while idle.
    void markShownStateChanged();
    std::uint64_t refreshCount() const { return refreshCount_; }
    std::int64_t longestRefreshIntervalMs() const { return longestRefreshIntervalMs_; }
    void resetRefreshStatistics();

    // Preview and manual recording.
    bool startPreview();
    bool startAcquisition();
    void stopAcquisition();
    bool startRecording(const QString& path);
    void stopRecording();

    bool supportsExcitationPreheat() const;
    bool excitationPreheatEnabled() const;
    bool setExcitationPreheat(bool on);

    // Display parameters of every engine poll, and snapshots of a frozen
    // display. Without a run they come at once (empty after a refusal);
    // while a run goes on the engine's worker builds them, so that the
    // interface never waits for the samples they read: none come now, and a
    // later refresh announces them with frozenSnapshotsReady.
    std::optional<std::vector<AcquisitionSnapshot>> freezeSnapshots(std::span<const double> windowSeconds);
    // The frozen snapshots a refresh brought, once.
    std::vector<AcquisitionSnapshot> takeFrozenSnapshots();
    // Forgets a freeze still being built, and one brought but not taken.
    void cancelFreeze();
    void setLiveSpectrumEnabled(bool on);
    void setSpectrumResolution(int resolution);
    void setDisplayMode(int mode);
    void setStatisticsSeconds(double seconds);
    void setDisplayedChannels(const std::vector<std::string>& ids, const std::vector<PlotWindowRequest>& windows);
    DisplayMode displayMode() const { return displayMode_; }
    double statisticsSeconds() const { return statisticsSeconds_; }
    // The live numeric cards' statistics of a channel's newest `seconds`,
    // from whichever engine runs at the time of the call. Never throws: a
    // window outside 0.1 to 60 s is clamped, one that is not finite (and an
    // engine that cannot answer) gives all-zero statistics.
    WindowStatistics windowStatistics(const std::string& channelId, double seconds) const;

    // Replaces the engine with one on simulated devices.
    bool useSimulatedDevices(bool multi);

    // The metadata document of a recording started now, as compact JSON text.
    QString buildRecordingMetadata() const;

    // Channel names, quantities and selection. Names and quantities are kept
    // in the settings store per channel id.
    bool renameChannel(const std::string& channelId, const QString& name);
    bool setChannelQuantity(const std::string& channelId, const QString& category, const QString& label,
                            bool useDefaultUnit);
    // Stores the channel's quantity as no longer following its default unit
    // (after an explicit unit was stored); the caller reloads the channels.
    void clearQuantityDefaultUnit(const ChannelDescriptor& channel);
    void selectChannel(const std::string& channelId);
    const ChannelDescriptor* selectedChannel() const;
    void syncSelectedDevice();
    // Applies a bridge sensor's TEDS to the channel's table entry and stores
    // the quantity it implies. False when the read gives nothing usable;
    // engine failures propagate.
    bool applyTedsNameplate(const std::string& channelId, const vmt620::TedsReadResult& read);

    // Filter and calculated-channel definitions of the current channel set.
    const std::vector<MathChannelDefinition>& mathDefinitions() const { return mathDefinitions_; }
    const std::vector<MathChannelDefinition>& lowPassDefinitions() const { return lowPassDefinitions_; }
    bool applyMathChannels(const std::vector<MathChannelDefinition>& definitions);
    // Absent settings remove the channel's filter.
    bool setChannelLowPass(const std::string& channelId, const std::optional<LowPassSettings>& settings);
    std::optional<LowPassSettings> lowPassSetting(const std::string& channelId) const;
    bool commitChannelProcessing(const std::vector<MathChannelDefinition>& calculated,
                                 const std::vector<MathChannelDefinition>& filters);

    // Opening a recording for replay, replacing the open one; false (with the
    // failure reported) leaves the open one in place.
    bool openRecording(const QString& path);
    // The background load's progress; all false and 0 without one. Whether
    // it is loading is what the controller has adopted: the load is said to
    // have ended only together with its final outcome.
    ReplayLoadProgress replayLoadProgress() const;
    // Adopts what the background load has published so far.
    void finishReplayLoad();
    // Hands out the open recording's archive to background jobs: the held one,
    // or, for a recording read in one pass, a new one built on every call.
    std::function<std::shared_ptr<const ReplayArchive>()> replayArchiveLoader() const;
    // The whole recorded series of one channel; `rawValues`, when given, gets
    // the recorded value of every point.
    std::vector<SeriesPoint> replayPoints(const std::string& channelId, std::vector<double>* rawValues = nullptr) const;

    // Writes every sample of the channels to a CSV file; refused while the
    // recording still loads. A channel named twice is written once.
    bool exportCsv(const QString& path, std::span<const std::string> channelIds);
    bool exportChannelCsv(const QString& path, const std::string& channelId);
    // exportCsv in two halves, for a job on another thread: the checks and
    // the job (empty when refused, the reason reported), then the report of
    // its outcome (true when the file was written).
    std::optional<CsvExportJob> prepareCsvExport(const QString& path, std::span<const std::string> channelIds);
    bool reportCsvExport(const CsvExportOutcome& outcome);

    // The open recording.
    const std::vector<ChannelDescriptor>& replayChannels() const { return replayChannels_.list(); }
    const std::vector<ChannelDescriptor>& replayDisplayChannels() const { return replayDisplayChannels_; }
    const std::string& replayMetadata() const { return replayMetadata_; }
    const std::vector<SampleBlockPtr>& replayBlocks() const { return replayBlocks_; }
    bool replayComplete() const { return replayComplete_; }
    const std::string& replayStopReason() const { return replayStopReason_; }
    const std::shared_ptr<ReplayArchive>& replayArchive() const { return replayArchive_; }
    const QString& replayPath() const { return replayPath_; }
    const QDateTime& replayStartTime() const { return replayStartTime_; }
    double replayTimeOrigin() const { return replayTimeOrigin_; }

    // Stored calibration and input configuration.
    // What is known of the selected channel's stored curve; empty when
    // nothing was read or the channel's input changed since.
    const std::optional<SavedCalibrationView>& savedCalibrationView() const { return savedCalibration_; }
    // The selected channel's sample rate, gain and wiring.
    bool applyInputConfiguration(const InputConfiguration& configuration);
    // Index 0 bridge, 1 IEPE, 2 voltage (any other but 3 is bridge); 3 does
    // nothing and returns false.
    bool setInputType(const std::string& channelId, int index, std::optional<double> voltageRange = std::nullopt);
    // Without a range the voltage range stays as it is.
    bool setInputMode(const std::string& channelId, MeasurementType mode,
                      std::optional<double> voltageRange = std::nullopt);
    bool setBridgeType(const std::string& channelId, std::uint32_t bridgeType);
    bool setExcitationVoltage(const std::string& channelId, double volts);
    // "voltage" or "displacement" switch a voltage input's sensor type; any
    // other text (and either on other inputs) is the selected channel's
    // quantity category.
    bool setSensorType(const QString& type);

    // Instrument connection, port monitor and TEDS
    // The enumerator's endpoints, stored as the latest listing; a pending
    // background enumeration becomes stale. Failures propagate.
    std::vector<vmt620::SerialEndpoint> enumeratePorts();
    std::vector<DeviceListEntry> connectedDevices() const;
    // Connected instruments and listed free ports, sorted by device path.
    std::vector<DeviceListEntry> deviceList() const;
    // An empty port connects every listed instrument; otherwise that one is
    // added to those connected.
    bool connectVmt620(const QString& port);
    // Refused when the endpoint is no longer listed as it was offered.
    bool connectEndpoint(const vmt620::SerialEndpoint& endpoint);
    bool connectVmt620At(const QString& port, const std::optional<vmt620::SerialEndpoint>& expected = std::nullopt);
    // Makes the given device paths, taken from the given enumeration, the
    // connected instruments. Throws; a failure changes nothing and closes
    // every port opened for it.
    bool connectDevices(const std::vector<std::string>& ports, const std::vector<vmt620::SerialEndpoint>& endpoints);
    // An empty path returns to one simulated device.
    bool disconnectDevice(const QString& devicePath);
    bool setDeviceConnections(const std::vector<std::string>& ports);
    void setAutoConnect(bool enabled);
    const QString& deviceDescription() const { return deviceDescription_; }
    // The device's samples come further from their rate than the times
    // follow, while that lasts in the current run; else null.
    const RateBeyondLimit* rateBeyondLimit(const std::string& deviceId) const {
        return ratesBeyondLimit_.of(deviceId);
    }
    const QString& rawCodeBasis() const { return rawCodeBasis_; }
    // An empty id means the selected channel.
    bool supportsTeds(const std::string& channelId = {}) const;
    bool hasTedsParameters(const std::string& channelId = {}) const;
    std::optional<vmt620::TedsReadResult> tedsReadResult(const std::string& channelId = {}) const;
    bool readTedsNameplate();
    bool restoreDeviceSensorParameters();

    // Nameplates, multipoint calibration and saved curves, all on the selected
    // channel. Each reports its failure and returns false.
    // Keeps a voltage-type sensor's nameplate in the archive and applies its
    // scale (a channel on a multipoint curve keeps the curve).
    bool saveSensorNameplate(const VoltageNameplate& nameplate);
    // Writes a bridge sensor's unit, sensitivity, range and optionally its
    // serial into the device and reads them back.
    bool writeSensorSettings(const BridgeSettings& settings, std::optional<std::uint32_t> sensorSerial = std::nullopt);
    // Switches the channel to the conversion its nameplate implies; a stored
    // multipoint curve is switched off, not deleted.
    bool enableSensitivityConversion();
    // Starts averaging one calibration point on the running preview.
    bool startCalibrationCapture(double seconds);
    // The number of the capture the last successful start began: the
    // snapshot's capture result carries it once it shows that capture.
    std::uint64_t startedCaptureNumber() const { return startedCaptureNumber_; }
    // Saves a captured curve: voltage inputs into the archive, an
    // instrument's bridge curve into the instrument, a simulated bridge curve
    // into the simulator and the archive. With parameters the curve is enabled
    // only when the channel already runs on a point table.
    bool saveMultipointCalibration(CalibrationPoints points, std::int32_t mode, std::optional<double> naturalZero,
                                   std::optional<MultipointSettings> settings);
    // The parameters to propose for the next curve; never fails.
    MultipointSettings multipointSettings() const;
    bool saveMultipointSettings(const MultipointSettings& settings);
    // Reads the stored curve into savedCalibrationView and shows its state.
    bool savedCalibration();
    // Makes the stored curve the channel's scale, keeping the nameplate and
    // the raw point table.
    bool enableMultipointCalibration();

public slots:
    // The cancel button of a background load.
    void cancelReplayLoad();

signals:
    void channelsChanged();
    void selectionChanged();
    void updated();
    // The frozen snapshots asked for while a run went on are there.
    void frozenSnapshotsReady();
    void replayChanged();
    void replayProgressChanged();
    void tedsApplied(const QString& channelId);
    void message(const QString& text);

private:
    // Tests look inside through this (defined only in the tests).
    friend struct ControllerProbe;

    // controller_lifecycle.cpp
    void createTimers();
    bool reportOperationError(const std::exception& error);

    // controller_session_log.cpp
    void logSessionEvent(const char* event, QJsonObject fields = {});
    QString sessionDeviceLabel() const;

    // controller_display.cpp
    // Hands on the frozen snapshots the engine's worker built, if it has.
    void takeBuiltFreeze();

    // controller_refresh.cpp
    AcquisitionSnapshot pollEngine();
    void applyRetainedStatus(AcquisitionSnapshot& target) const;
    void logRunEvents(const std::string& previousFailure, bool previousRunning, bool& failed);
    void followSourceNotes();

    // controller_recording_outcome.cpp
    // Logs the end of the recording when its state left previous for
    // Finished or Failed; returns what the window is told of it (empty
    // otherwise).
    QString logRecordingOutcome(RecordingWriter::State previous, const RecordingWriter::Status& recording);
    void noteRefreshInterval();

    // controller_recording.cpp
    QJsonObject startRequestRecord() const;

    // controller_channels.cpp
    void loadChannelSettings();

    // controller_processing.cpp
    void loadChannelProcessing();

    // controller_power.cpp
    void updateIdleSleepPrevention();

    // controller_replay.cpp
    void openRecordingInBackground(const QString& path);
    void openRecordingInOnePass(RecordingReader& reader);
    void adoptArchiveState();
    void computeReplayStartTime();
    void computeReplayTimeOrigin();

    // controller_csv_export_job.cpp: the recording open for replay and the
    // files the writers have open, which an export must not replace.
    QStringList filesInUse() const;

    // controller_seams.cpp: where later features join in.
    void copySelectedDeviceDetails(const ChannelDescriptor& channel);
    void clearLoadedMultipoint();
    bool taskRunning() const;
    void cancelReplayLoading();
    void shutDownTasks();
    void stopAllAcquisitionTasks();
    void forgetConnectedDevices();
    void clearDeviceConnectionState();
    void checkDevicePorts();
    void pollTedsHotplug();
    void retryWakeReconnect();
    void tickAcquisitionTasks();
    void onSystemWillSleep();
    void onSystemDidWake();

    // Instrument connection, port monitor and TEDS
    void storeEnumeration(std::vector<vmt620::SerialEndpoint> endpoints);
    bool enumerationPending() const { return pendingEnumeration_.valid(); }
    void waitForPendingEnumeration();
    void evaluateEnumeration(const std::vector<vmt620::SerialEndpoint>& endpoints);
    void evaluateListedEndpoints(const std::vector<vmt620::SerialEndpoint>& endpoints);
    void connectListedEndpoints(const std::vector<vmt620::SerialEndpoint>& endpoints);
    void finishConnection(bool wasReal, const std::string& previousSelection,
                          const std::optional<SavedCalibrationView>& previousView,
                          const std::vector<std::string>& newChannelIds);
    bool autoReadTeds(const std::string& channelId);
    void recordTedsRead(const std::string& channelId, const vmt620::TedsReadResult& read);
    bool isBridgeChannel(const std::string& channelId) const;
    void reloadSensorAfterRestore(const std::string& channelId);
    void enableSavedCalibrationAgain();

    // Nameplates, multipoint calibration and saved curves
    // (controller_nameplates.cpp, controller_multipoint.cpp,
    // controller_multipoint_settings.cpp).
    void switchStoredBridgeCurveOff(const ChannelDescriptor& channel);
    bool saveVoltageInputCurve(const ChannelDescriptor& channel, CalibrationPoints points,
                               const std::optional<MultipointSettings>& settings, bool enabled);
    bool saveInstrumentBridgeCurve(const ChannelDescriptor& channel, CalibrationPoints points, std::int32_t mode,
                                   const BridgeSettings& curveSettings, const std::optional<MultipointSettings>& settings,
                                   const QString& revision, bool enabled);
    bool saveSimulatedBridgeCurve(const ChannelDescriptor& channel, CalibrationPoints points, std::int32_t mode,
                                  std::optional<double> naturalZero, const BridgeSettings& curveSettings,
                                  const std::optional<MultipointSettings>& settings, const QString& revision,
                                  bool enabled);

    ControllerServices services_;
    DisplayLayoutProvider displayLayoutProvider_;

    // The engine and what it runs on.
    std::unique_ptr<AcquisitionEngine> engine_;
    Simulator* simulator_ = nullptr; // inside the engine while simulated devices are used
    DataSource* source_ = nullptr;   // inside the engine
    ChannelTable channels_;
    ChannelTable visibleChannels_;
    AcquisitionSnapshot snapshot_;
    bool freezeAwaited_ = false; // the engine's worker builds frozen snapshots
    std::vector<AcquisitionSnapshot> frozenSnapshots_; // brought by a refresh, not taken yet
    std::string selectedChannelId_;

    // Device connection.
    bool multiDevice_ = false;
    bool realDevices_ = false;
    QString deviceDescription_;
    int maxCalibrationPoints_ = 11;
    QString rawCodeBasis_;

    SessionLog sessionLog_;
    std::optional<SteadyClock::TimePoint> progressStart_; // unset: no samples yet in this run
    std::size_t loggedSourceNotes_ = 0;                   // of the run's source notes
    RatesBeyondLimit ratesBeyondLimit_;

    QTimer refreshTimer_;
    QTimer portMonitorTimer_;
    QTimer wakeRecoveryTimer_;
    QTimer tedsPollTimer_;
    QTimer taskTimer_;

    IdleSleepAssertion taskAssertion_;

    // Sleep and wake.
    bool systemSleeping_ = false;
    bool reconnectingDevice_ = false;

    std::optional<RecordingWriter::Status> retainedRecordingStatus_;
    QString stopReason_;
    bool ending_ = false;
    bool sessionEnded_ = false;
    // The manual recordings whose file the system refused or lost, since the
    // last recording started; the first refusedBeforeEnding_ of them came
    // before beginEnding.
    std::vector<RecordingWriter::Status> filesRefused_;
    std::size_t refusedBeforeEnding_ = 0;
    std::uint64_t startedCaptureNumber_ = 0;

    std::unique_ptr<PowerMonitor> powerMonitor_;
    PortEnumerator portEnumerator_;
    TransportFactory transportFactory_;

    // Refresh statistics.
    std::optional<SteadyClock::TimePoint> lastRefresh_;
    std::uint64_t refreshCount_ = 0;
    std::int64_t longestRefreshIntervalMs_ = 0;
    // The engine's snapshot count at the last refresh that found it at rest;
    // empty while anything runs or after the engine changed.
    std::optional<std::uint64_t> settledSnapshots_;
    // Nothing the engine shows can change by itself: isIdle, except that a
    // task may wait for its moment (its own tick tells what it changes).
    bool engineAtRest() const;

    // Display parameters of every engine poll.
    DisplayMode displayMode_ = DisplayMode::Envelope;
    double statisticsSeconds_ = 0.1;
    std::vector<std::string> plottedChannels_;
    std::vector<PlotWindowRequest> plotWindows_;
    bool liveSpectrumEnabled_ = false;
    SpectrumResolution spectrumResolution_ = SpectrumResolution::Fast;

    std::vector<MathChannelDefinition> mathDefinitions_;
    std::vector<MathChannelDefinition> lowPassDefinitions_;

    // The recording open for replay.
    ChannelTable replayChannels_;
    std::vector<ChannelDescriptor> replayDisplayChannels_;
    std::string replayMetadata_;
    std::vector<SampleBlockPtr> replayBlocks_;
    bool replayComplete_ = false;
    std::string replayStopReason_;
    std::shared_ptr<ReplayArchive> replayArchive_;
    // The archive's progress as of the last adoption of its scan result.
    ReplayLoadProgress replayAdoptedProgress_;
    QString replayPath_;
    QDateTime replayStartTime_;
    double replayTimeOrigin_ = 0.0;
    // Tells the notifications of the held archive from those a replaced one
    // posted before it was cancelled.
    std::uint64_t replayArchiveGeneration_ = 0;
    // Whether the end of the open recording's load has been told: the
    // loader's last notification then adds no second message.
    bool replayOutcomeTold_ = false;

    // Stored calibration and input configuration
    // (controller_stored_calibration.cpp, controller_voltage_sensors.cpp,
    // controller_inputs.cpp).
    friend struct StoredCalibrationProbe;
    QJsonObject readStoredCalibrationDocument() const;
    SavedCalibrationView evaluateStoredCalibration(const QJsonObject& document);
    // Re-applies the selected channel's stored bridge curve: quietly when a
    // channel is rebuilt, or forced when the user enables the curve.
    bool applyStoredCalibration(bool force);
    void markStoredCalibrationEnabled(const ChannelDescriptor& channel, QJsonObject document);
    void takeStoredCurve(const ChannelDescriptor& channel, const SavedCalibrationView& view);
    void dropSavedCalibrationView();
    // Every failure of the two restores goes out as a message.
    void restoreSimulatedBridgeNameplate(const ChannelDescriptor& channel);
    void restoreVoltageSensorNameplate(const ChannelDescriptor& channel);
    void restoreVoltageInputsOfGroup(const std::string& groupId);
    // Reloads the channels (a failed device write may have taken part) and
    // reports the failure as an operation error.
    bool reportInputFailure(const std::exception& error);
    const ChannelDescriptor* listedChannel(const std::string& channelId) const;
    std::optional<SavedCalibrationView> savedCalibration_;

    // Instrument connection, port monitor and TEDS
    std::vector<ConnectedDevice> connectedDeviceList_; // in connection order
    vmt620::SerialEndpoint primaryEndpoint_;
    std::vector<vmt620::SerialEndpoint> lastEnumeration_;
    std::map<std::string, std::string> knownSerialNumbers_; // endpoint key -> device serial number
    std::set<std::string> disconnectedEndpoints_;            // left while listed: not connected automatically
    std::set<std::string> offeredEndpoints_;                 // chosen or tried once while listed
    bool portMissing_ = false;
    // The port monitor's enumeration on a thread of its own; at most one.
    std::future<std::vector<vmt620::SerialEndpoint>> pendingEnumeration_;
    bool enumerationStale_ = false;
    bool autoConnectPaused_ = false;
    std::map<std::string, vmt620::TedsReadResult> tedsResults_;
    std::map<std::string, std::string> tedsSignatures_;

    // Zeroing, simulated inputs, sleep and wake: controller_zeroing.cpp,
    // controller_simulated_inputs.cpp and controller_sleep.cpp.
public:
    // Taring shifts the selected channel's offset so that its live reading
    // becomes 0; resetting restores the offset its scale starts with. Both
    // are refused while a recording holds the channel.
    bool canZero() const;
    bool zeroChannel();
    bool resetZeroOffset();

    // The simulated input signal of the selected channel, while simulated
    // devices are in use and no calibration point is being captured.
    bool setSimulatedVoltage(double volts);
    std::optional<double> simulatedVoltage() const;
    bool setSimulatedIepe(double rmsVolts, double frequencyHz);
    std::optional<double> simulatedIepe() const;

private:
    // controller_zeroing.cpp
    void applyZeroScale(const std::string& channelId, const ChannelScale& scale);

    // controller_sleep.cpp
    void finishWakeRecovery();
    void scheduleFirstWakeAttempt();
    void giveUpWakeRecovery();
    // While the system sleeps or the instrument is being reconnected, keeps
    // the wish for automatic connection for when the recovery ends; false
    // (nothing kept) otherwise.
    bool deferAutoConnectWhileWaking(bool enabled);

    // What zeroing and the sleep handling need of the acquisition tasks
    // (controller_task_finish.cpp).
    std::vector<RunningTaskPhase> runningTaskPhases() const;
    void endAcquisitionTasksForSleep(const QString& message);
    // What the sleep handling needs of the instrument connection
    // (controller_devices.cpp).
    std::size_t connectedInstrumentCount() const;
    std::optional<vmt620::SerialEndpoint> primaryInstrumentEndpoint() const;
    bool connectInstrumentAfterWake(const std::string& devicePath);
    void pauseAutomaticConnection();
    void markEnumerationStaleIfPending();
    void clearEnumerationStaleUnlessPending();

    bool autoConnectWanted_ = false;
    bool severalDevicesAtSleep_ = false;
    std::string selectedAtSleep_;
    WakeReconnection wakeReconnection_;
    // The first attempt, 500 ms after wake; wakeRecoveryTimer_ runs the rest.
    QTimer firstWakeAttemptTimer_;
    // Acquisition tasks (controller_task_*.cpp). Several tasks share the one
    // acquisition; each owns an engine task of the same id. The tasks are
    // stepped by the task tick (every 40 ms while one records, else when one
    // is next due) on the UTC side of `utcClock` and the monotonic side of
    // `clock`, which is the engine's.
public:
    // The task's status, kept after its end until it starts again; an
    // unknown id reads as not running with empty texts.
    TaskRuntimeStatus taskStatus(const std::string& taskId) const;
    // The wall clock the tasks' start and end times follow, in UTC.
    QDateTime taskUtcNow() const;
    // All tasks combined; `running` while any task runs.
    const TaskRuntimeStatus& taskSummary() const { return taskSummary_; }
    bool canStartTask() const;
    // True when the task runs after its first step.
    bool startAcquisitionTask(AcquisitionTaskDefinition definition);
    // The user's stop: an open-ended recording is finished and kept.
    void stopAcquisitionTask(const std::string& taskId);
    // Another running task records something zeroing the channel would
    // alter; an empty task id stands for no task.
    bool isAutoZeroChannelBusy(const std::string& channelId, const std::string& taskId) const;

private:
    // controller_task_start.cpp
    void updateTaskSummary();
    // The tasks' steady time runs on while the machine is suspended, so a
    // suspend neither delays the rounds nor reads as a step of the wall clock.
    SteadyClock::TimePoint taskSteadyNow() const;
    // Whether a connected instrument's port has gone from the list; the
    // instrument connection fills this in (controller_seams.cpp).
    bool instrumentPortMissing() const;

    // controller_task_metadata.cpp
    QString buildTaskRecordingMetadata(const AcquisitionTaskSettings& settings) const;
    // Rebuilds every running task's metadata after a scale change and hands it
    // to the waiting trigger tasks but the excluded one.
    void refreshTaskMetadata(const std::string& excludedTaskId);

    // controller_task_wake.cpp
    // Sets the task tick to come when some task next needs a step.
    void scheduleTaskTick();
    qint64 taskWakeMs(const AcquisitionTaskSettings& settings, const QDateTime& now) const;

    // controller_task_step.cpp
    void stepAcquisitionTask(const std::string& taskId);
    void stepRecordingTask(const std::string& taskId, const QDateTime& now);
    void stepWaitingTask(const std::string& taskId, const QDateTime& now);
    void stepStabilisingTask(const std::string& taskId, const QDateTime& now);
    void stepAutoZeroingTask(const std::string& taskId, const QDateTime& now);
    void prepareNextRound(AcquisitionTaskSettings& settings, const QDateTime& now);
    bool taskEndTimeReached(const AcquisitionTaskSettings& settings, const QDateTime& now, bool withNextStart) const;
    // False when the task has ended because the acquisition is not running.
    bool taskAcquisitionStillRunning(const std::string& taskId);
    TaskStatus engineTaskStatus(const std::string& taskId) const;

    // controller_task_recording.cpp
    void decideTaskZeroing(const std::string& taskId, bool fromWaiting);
    void startTaskRecording(const std::string& taskId);
    bool taskRoundDue(AcquisitionTaskSettings& settings, const QDateTime& now);
    QDateTime wallTimeOf(SteadyClock::TimePoint moment, const QDateTime& now) const;
    void noteWallClockStep(AcquisitionTaskSettings& settings, const QDateTime& now);
    // Checks the folder and starts the task's recording in the engine.
    void startEngineTask(const std::string& taskId);
    // Zeroes the queued channels once each has a usable value: nothing while
    // one lacks it, else whether any channel was zeroed.
    std::optional<bool> zeroQueuedChannels(const AcquisitionTaskSettings& settings);
    std::vector<std::string> taskDependencyChannels(const AcquisitionTaskSettings& settings) const;
    std::vector<std::string> autoZeroCandidateChannels(const AcquisitionTaskSettings& settings) const;
    bool dependencyChannelsReady(const std::vector<std::string>& ids) const;

    // controller_task_finish.cpp
    void finishAcquisitionTask(const std::string& taskId, const QString& message, bool stop);
    // The session log's record of a task's end; `engine` is the engine's last
    // status of the task.
    void logTaskEnded(const std::string& taskId, const QString& endMessage, const TaskRuntimeStatus& files,
                      const TaskStatus& engine);
    void setTaskStatusText(const std::string& taskId, const QString& text);
    bool hasOtherActiveTask(const std::string& taskId) const;

    std::map<std::string, AcquisitionTaskSettings> taskSettings_; // the running tasks
    std::map<std::string, TaskRuntimeStatus> taskStatuses_;       // outlive their tasks
    TaskRuntimeStatus taskSummary_;
};

} // namespace tovrin::desktop
