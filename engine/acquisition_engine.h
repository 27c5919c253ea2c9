#pragma once

// Runs one data source on a worker thread: validates every block against the
// channel table, scales it, extends it by the calculated channels, keeps each
// channel's live state, feeds the recording, and serves display snapshots.
// One mutex guards the engine's state; the worker holds it for each iteration
// but never while it starts, reads or stops the source, and every join
// happens outside it, so a worker waiting for it can always finish.
//
// The class is spread over files by concern: acquisition_engine_lifecycle.cpp
// (construction, start, stop, interrupt, destruction), _worker.cpp (the
// worker loop and the end of a run), _blocks.cpp (validation and processing
// of one block), _status.cpp (snapshot rebuild, display poll, statistics
// reset), _channels.cpp (the channel table and calculated channels),
// _hooks.cpp (the places where the acquisition tasks join in), _series.cpp
// (display series and frozen snapshots), _window_statistics.cpp, _spectrum.cpp
// (the live spectrum), _recording.cpp (manual recording and the idle test),
// _tasks.cpp (the task registry and the task operations),
// _capture.cpp (calibration-point capture), _configuration.cpp (device
// writes and the table refresh), _devices.cpp (connecting and removing
// instruments), _device_calibration.cpp (calibration memory and TEDS).

#include "core/channel_descriptor.h"
#include "core/channel_table.h"
#include "core/data_source.h"
#include "core/device_records.h"
#include "core/fft_amplitude.h"
#include "core/math_channel_definition.h"
#include "core/math_channels.h"
#include "core/sample_block.h"
#include "core/steady_clock.h"
#include "engine/acquisition_snapshot.h"
#include "engine/block_routes.h"
#include "engine/calibration_capture.h"
#include "engine/channel_live_state.h"
#include "engine/display_series.h"
#include "engine/live_state_map.h"
#include "engine/task_recorder.h"
#include "engine/utc_clock.h"
#include "recording/recording_writer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tovrin {

// Who builds the series when a display poll changes the display parameters.
enum class SeriesBuild {
    // The polling thread, before the poll returns.
    ByPoll,
    // While a run's worker runs, the worker, without holding the engine
    // mutex while it reads the history; the poll returns at once with the
    // series built last, marked pending, and a later poll gets the new ones.
    // Without a running worker, as ByPoll.
    ByWorker,
};

class AcquisitionEngine {
public:
    // Queue budget of each recording writer of the engine, in queue cost
    // (RecordingWriter::queueCost). It is sized for the largest group: four
    // instruments at 38,400 S/s whose frames of 15 samples each give a bridge
    // block and its voltage block, 20,480 blocks a second of about 294 bytes
    // each with the instrument's channel ids, 6.0 MB/s. 80 MiB holds 13.9 s
    // of that stream (slower groups longer), so a disk or a busy computer
    // may hold the writer up that long before the recording is lost; the
    // blocks themselves take about a fifth more memory than they are charged.
    static constexpr std::uint64_t kWriterQueueBytes = 80 * 1024 * 1024;

    // Takes sole ownership of the source; invalid_argument "Data source is
    // required" without one. The clock times the worker's cadences and the
    // run's elapsed time; a source group must run on the same clock, since
    // its time base becomes the run's start instant.
    // The UTC clock dates the files of the acquisition tasks. Every
    // recording writer writes its file through recordingWrite (::write when
    // empty).
    explicit AcquisitionEngine(std::unique_ptr<DataSource> source, SteadyClockPtr clock = systemSteadyClock(),
                               UtcClock utcClock = systemUtcClock(), FileWrite recordingWrite = {});
    // Ends any run, stops the manual recording and waits for every writer.
    ~AcquisitionEngine();
    AcquisitionEngine(const AcquisitionEngine&) = delete;
    AcquisitionEngine& operator=(const AcquisitionEngine&) = delete;

    // Starts a run on a new worker thread. logic_error "Acquisition already
    // running", or "Wait for recording finalization" while a recording is
    // still being closed.
    void start();
    // Ends a run and waits for the worker; does nothing when nothing runs.
    void stop();
    // Ends a run abnormally with a reason the snapshot then carries;
    // invalid_argument "Interruption reason is required" for an empty one.
    void interrupt(const std::string& reason);
    // Blocks until the writer threads of the manual recording and of every
    // task have ended.
    void waitForWriters();

    // A copy of the channel table.
    std::vector<ChannelDescriptor> channels() const;
    // Replaces the calculated and filter channels. logic_error "请先停止采集和
    // 记录再修改运算公式" while running or recording; the definitions'
    // validation failures change nothing.
    void setMathDefinitions(const std::vector<MathChannelDefinition>& definitions);

    // The snapshot for the display, with the display parameters it is built
    // for (see SeriesBuild for who builds the series of changed ones);
    // invalid parameters are refused (invalid_argument) before anything is
    // stored.
    AcquisitionSnapshot pollDisplay(const std::string& selectedId, bool wholeHistory, DisplayMode displayMode,
                                    const std::vector<std::string>& plottedIds,
                                    const std::vector<PlotWindowRequest>& plotWindows, bool spectrumOn,
                                    SpectrumResolution resolution, double displayWindowSeconds,
                                    double statisticsIntervalSeconds, SeriesBuild build = SeriesBuild::ByPoll);
    // One snapshot per window length (0: the whole history) for a frozen
    // display: only the channels' series and the spectrum are filled, with
    // the given elapsed time, in the display mode of the latest snapshot's
    // series. The worker keeps the display buckets of kFrozenWindowSeconds
    // up to date, so that these lengths are built from kept buckets without
    // reading the history. invalid_argument "Invalid plot windows" for a
    // length that is neither 0 nor within 0.1 to 60 s.
    std::vector<AcquisitionSnapshot> snapshotsForWindows(const std::vector<double>& windowSeconds,
                                                         double elapsedSeconds);
    // The same snapshots, made so that the interface never waits for them:
    // while a run's worker runs, the request is stored and nothing returned;
    // the worker builds them at its next iteration with the engine mutex
    // released (reading samples as long as it takes holds it up, never the
    // interface), in the mode and for the channels shown now, and
    // takeFrozenSnapshots hands them over. Without a running worker they are
    // built and returned at once. A new request replaces an earlier one that
    // was not taken. Invalid lengths as snapshotsForWindows.
    std::optional<std::vector<AcquisitionSnapshot>> requestFrozenSnapshots(const std::vector<double>& windowSeconds,
                                                                           double elapsedSeconds);
    // The snapshots of the last request, once they are built (then only
    // once); built at once when the run ended before its worker built them.
    std::optional<std::vector<AcquisitionSnapshot>> takeFrozenSnapshots();
    // Forgets the last request and snapshots built for it but not taken.
    void cancelFrozenSnapshots();
    // Statistics of the channel's newest `seconds` of samples (0.1 to 60,
    // else invalid_argument "Numeric statistics window must be between 0.1
    // and 60 seconds"); all zero without data.
    WindowStatistics windowStatistics(const std::string& channelId, double seconds) const;
    // Forgets every channel's points and statistics, keeping its counters.
    void resetStatistics();

    // Manual recording (needs a running preview and no active task; logic_error
    // "Preview must be running"); the writer's own failures pass on.
    void startRecording(const std::string& path, const std::string& metadataJson);
    // Stops the active tasks, or else the manual recording; the file is
    // finished on the writer's thread.
    void stopRecording();
    // The manual writer is recording or still closing its file.
    bool isRecording() const;
    // The files the manual writer and the task writers have open (recording
    // or still closing), as the paths they were started with.
    std::vector<std::string> openRecordingFiles() const;
    // Nothing runs, records or closes a file: configuration may change.
    bool isIdle() const;
    // Raised each time a new display snapshot replaces the last, by the
    // worker, a configuration change or a poll with new display parameters:
    // while it stays the same and nothing runs, a poll would find nothing new.
    std::uint64_t snapshotsMade() const;

    // Averages one physical channel's samples for `seconds` (0.1 to 10) on
    // the running preview; the outcome arrives in the snapshots, marked with
    // the number returned here, so that a snapshot taken before the start
    // can never pass for this capture's result.
    std::uint64_t startCalibrationCapture(const std::string& channelId, double seconds);

    // Channel configuration. Each is refused while acquiring (and most while
    // recording) and re-reads the device's channels, keeping the user's
    // per-channel settings.
    std::vector<MathChannelDefinition> changeDevices(std::vector<std::unique_ptr<DataSource>>&& newSources,
                                                     const std::vector<std::string>& removedDeviceIds);
    void configureInput(const std::string& channelId, const InputConfiguration& configuration);
    void setSensorNameplate(const std::string& channelId, const BridgeSettings& settings,
                            std::optional<std::uint32_t> sensorSerial);
    void setInputMode(const std::string& channelId, MeasurementType mode, std::optional<double> voltageRange);
    void setBridgeType(const std::string& channelId, std::uint32_t bridgeType);
    void setExcitationVoltage(const std::string& channelId, double volts);
    // 2: displacement sensor, 3: direct voltage signal.
    void setSensorType(const std::string& channelId, std::uint32_t sensorType);
    // Allowed while previewing, unless a recording holds the channel.
    void setChannelScale(const std::string& channelId, const ChannelScale& scale, std::optional<std::string> unit,
                         std::optional<VoltageNameplate> voltageNameplate);

    // The device that owns the channel, reached only while not acquiring;
    // the device's own failures pass on.
    void writeDeviceCalibration(const std::string& channelId, const CalibrationPoints& points,
                                std::uint32_t direction);
    void savePortableCalibration(const std::string& channelId, const vmt620::PortableCalibration& record);
    vmt620::DeviceCalibrationTable readDevicePointTable(const std::string& channelId);
    CalibrationPoints readDeviceCalibration(const std::string& channelId);
    vmt620::TedsReadResult readTeds(const std::string& channelId);
    // TEDS nameplates are applied to the table only (never written to the
    // device) and kept across re-reads until a nameplate write or a restore.
    void applyTedsNameplate(const std::string& channelId, const BridgeSettings& settings,
                            std::optional<std::uint32_t> sensorSerial, std::optional<std::string> sensorName);
    // False, changing nothing, when the channel has no TEDS parameters.
    bool restoreDeviceSensorParameters(const std::string& channelId);
    bool hasTedsParameters(const std::string& channelId) const;

    // Acquisition tasks, each a task recorder with a writer of its own under a
    // task name; a name's entry is made by its first start and kept across
    // runs until removeTask. Starts need a running preview without a
    // calibration capture (logic_error "请先启动预览，并退出校准采点，再启动采集任务。")
    // and without a manual recording (logic_error "请先停止手动记录，再启动采集任务。");
    // the recorder's own refusals pass on.
    void startTimedTask(const std::string& name, TaskRecordingSettings settings, double durationSeconds,
                        bool limited);
    // Arms a task that records around the moments its trigger conditions hold.
    void startTriggeredTask(const std::string& name, TaskRecordingSettings settings, TriggerSettings trigger);
    // New metadata for the next file of a waiting trigger task; false for an
    // unknown name.
    bool updateTaskMetadata(const std::string& name, std::string metadataJson);
    void stopAllTasks();
    void stopTask(const std::string& name);
    // A graceful end that keeps the current file of an open-ended recording.
    void finishAllTasks();
    void finishTask(const std::string& name);
    // Blocks while the task's file that was asked to end (its window closed,
    // the task stopped or finished) is still being closed; returns at once
    // while the task records, waits for a trigger or is gone, and never waits
    // for a file that the task opened after that one.
    void waitForTask(const std::string& name);
    // Stops the task, waits for its file to be closed and forgets the task.
    void removeTask(const std::string& name);

private:
    struct TaskEntry {
        std::shared_ptr<RecordingWriter> writer;
        std::unique_ptr<TaskRecorder> recorder; // writes through `writer`
        // What the last successful start records, companions included.
        std::vector<std::string> recordedChannels;
    };

    // Tests look inside through this (defined only in the tests).
    friend struct AcquisitionEngineProbe;

    // The display parameters the snapshot is built for; only pollDisplay
    // stores them.
    struct DisplayParameters {
        std::string selectedId;
        double displayWindowSeconds = 10.0;
        bool wholeHistory = false;
        DisplayMode displayMode = DisplayMode::Envelope;
        double statisticsIntervalSeconds = 0.1;
        std::vector<std::string> plottedIds;
        std::vector<PlotWindowRequest> plotWindows;
        bool spectrumOn = false;
        SpectrumResolution resolution = SpectrumResolution::High;
    };

    // The FFT of the live spectrum; a seam so that tests can hold it.
    using SpectrumFunction = std::function<AmplitudeSpectrum(const double*, std::uint64_t, const SampleRate&)>;

    // What the series of one snapshot rebuild share.
    struct SeriesContext {
        const DisplayParameters* display = nullptr;
        double displayedSpacing = 0.0;    // the largest sample spacing of the displayed channels
        std::optional<double> runSeconds; // elapsed time while the run is running
        bool keepSlots = true;            // the live display: the builder keeps its closed display buckets
        bool frozen = false;              // a frozen snapshot's series, whose kept buckets are their own
    };

    // A freeze asked of the worker: the lengths, the elapsed time the
    // snapshots carry, and what was shown when it was asked.
    struct FreezeRequest {
        std::vector<double> windowSeconds;
        double elapsedSeconds = 0.0;
        DisplayParameters shown;
        std::uint64_t displaySetting = 0;
        std::uint64_t number = 0; // freezeNumber_ when asked
    };

    // What block processing carries from one block of an iteration to the next.
    struct IterationState {
        // The last non-device-calculated block (the iteration's block lists
        // hold it until the iteration ends) and its table entry.
        const SampleBlock* previousBlock = nullptr;
        const ChannelDescriptor* previousChannel = nullptr;
        std::size_t blocksSeen = 0; // the order of the next block (see BlockRoutes)
    };

    // Worker (acquisition_engine_worker.cpp).
    void run();
    void runIteration(SteadyClock::TimePoint& nextStatus, SteadyClock::TimePoint& nextSpectrum);
    SteadyClock::TimePoint timeBaseAfterStart() const;
    void storeFailure(const std::string& text);
    void finishRun();

    // Block processing (acquisition_engine_blocks.cpp); mutex held.
    void processBlock(const SampleBlockPtr& block, IterationState& iteration);

    // Status (acquisition_engine_status.cpp); mutex held, except where the
    // worker builds the series of new display parameters (see
    // publishNewSetting).
    // keepSlots: a build of the live display, whose series keep their
    // closed display buckets for the next one.
    // frozen: the series of a frozen snapshot, with display buckets kept apart.
    void rebuildStatus(AcquisitionSnapshot& target, const DisplayParameters& display, bool keepSlots,
                       bool frozen = false);
    // One round of the live display's series for the given parameters; the
    // kept display buckets of other series are dropped, those of the frozen
    // window lengths kept up to date.
    void buildLiveStatus(AcquisitionSnapshot& target, const DisplayParameters& display);
    void rebuildSnapshot();
    void publishSnapshot(std::shared_ptr<const AcquisitionSnapshot> next); // mutex held
    // The worker's periodic rebuild, which keeps the frozen lengths' display
    // buckets with the mutex released.
    void refreshSnapshot(std::unique_lock<std::mutex>& lock);
    // On the worker: builds the snapshot of display parameters a poll changed
    // with the mutex released (and seriesWalkMutex_ held), then publishes it.
    void publishNewSetting(std::unique_lock<std::mutex>& lock);
    double elapsedSeconds() const;

    // Series (acquisition_engine_series.cpp); mutex held, or as rebuildStatus.
    static bool isDisplayed(const std::string& channelId, const DisplayParameters& display);
    // The parameters of a frozen snapshot of one window length.
    static DisplayParameters frozenDisplay(const DisplayParameters& display, double windowSeconds);
    SeriesContext seriesContext(const DisplayParameters& display) const;
    static SeriesRequest seriesRequest(const ChannelDescriptor& channel, const ChannelLiveState& live,
                                       const SeriesContext& context, double windowSeconds);
    void fillSeries(ChannelLiveStatus& status, const ChannelDescriptor& channel, const ChannelLiveState& live,
                    const SeriesContext& context);
    // Brings the kept display buckets of the frozen window lengths up to
    // date for the displayed channels.
    void keepFrozenLengths(const DisplayParameters& display);
    // The request for the lengths of what the latest snapshot shows; mutex held.
    FreezeRequest freezeRequest(const std::vector<double>& windowSeconds, double elapsedSeconds) const;
    // The frozen snapshots of a request without their spectrum; both locks
    // held, or seriesWalkMutex_ alone by the worker.
    std::vector<AcquisitionSnapshot> frozenSnapshots(const FreezeRequest& request);
    // On the worker, when a freeze was asked: builds it with the mutex
    // released (and seriesWalkMutex_ held), then keeps it for
    // takeFrozenSnapshots unless it was cancelled or asked anew meanwhile.
    void buildRequestedFreeze(std::unique_lock<std::mutex>& lock);

    // Spectrum (acquisition_engine_fft.cpp); mutex held.
    void updateSpectrum(std::unique_lock<std::mutex>& lock);
    AmplitudeSpectrumPtr displayableSpectrum() const;

    // Channel table (acquisition_engine_channels.cpp); mutex held.
    std::vector<ChannelDescriptor> physicalChannels() const;
    const ChannelDescriptor* channelById(const std::string& id) const;
    ChannelDescriptor* channelById(const std::string& id);
    bool writerBusy() const; // the manual writer records or closes its file
    // Rebuilds the calculated channels over the table's physical channels.
    // On failure the table keeps only the physical channels and no
    // calculated channels run, the definitions stay for the next rebuild,
    // and the failure is returned rather than thrown.
    std::exception_ptr rebuildMathChannels();
    // Rebuilds the calculated channels (when any are defined, or always),
    // then forgets the live states and rebuilds the snapshot; a failed
    // rebuild is thrown afterwards.
    void rebuildDerivedChannels(bool clearCapture);
    // After a scale or sensor change of one channel: with calculated
    // channels everything restarts, otherwise only that channel.
    void restartAfterScaleChange(const std::string& channelId);

    // Configuration (acquisition_engine_configuration.cpp).
    void refreshTable(const std::string& changedId, bool withTedsParameters); // mutex held
    [[noreturn]] void refreshAfterFailedWrite(const std::string& changedId, std::exception_ptr deviceFailure);
    void refuseWhileBusy(const char* message) const; // mutex held

    // TEDS parameters (acquisition_engine_device_calibration.cpp); mutex held.
    void applyTedsParameters(std::vector<ChannelDescriptor>& list) const;

    // Where the acquisition tasks and the calibration capture join the worker
    // (acquisition_engine_hooks.cpp); mutex held.
    bool anyTaskFinalizing() const;
    bool anyTaskActive() const;
    bool isChannelInTaskRecording(const std::string& channelId) const;
    TaskStatus combinedTaskStatus() const;
    bool anyTaskWatches(const SampleBlock& block);
    // The watchers' samples of the block in hand, gathered sample by sample
    // and handed over together once the block's samples are through (before
    // the block is routed to the tasks).
    void gatherTriggerSample(std::uint64_t i, bool usable, bool afterGap, double value, double time);
    void evaluateTriggers(const SampleBlock& block, std::uint64_t count);
    bool routeToActiveTasks(const SampleBlockPtr& block, bool verified);
    void pollTasks(SteadyClock::TimePoint now);
    void stopTasks(const std::string& message);
    std::vector<std::shared_ptr<RecordingWriter>> taskWritersLocked() const;
    // Fills the snapshot's task fields; returns the task writers under their
    // task names, whose statuses are read after the mutex is released.
    std::vector<std::pair<std::string, std::shared_ptr<RecordingWriter>>> fillTaskStates(
        AcquisitionSnapshot& target) const;

    // Task registry (acquisition_engine_tasks.cpp); mutex held.
    TaskEntry& taskEntry(const std::string& name);
    void refuseTaskStart() const;
    std::vector<std::string> recordedChannelsOf(const TaskRecordingSettings& settings) const;

    // Calibration-point capture (acquisition_engine_capture.cpp); mutex held.
    void captureSample(const ChannelDescriptor& channel, double raw, double value, bool inputOverRange, bool alarm,
                       std::uint32_t flags, bool indexJump);
    void checkCaptureDeadline(SteadyClock::TimePoint now);

    const SteadyClockPtr clock_;
    const UtcClock utcClock_;
    const FileWrite recordingWrite_;

    // Members in the order of the engine's design.
    std::int64_t startTime_ = 0;  // steady-clock nanoseconds of the run's time base
    double elapsedAtStop_ = -1.0; // length of the last run
    bool started_ = false;        // the worker has started the source
    std::unique_ptr<DataSource> source_;
    ChannelTable channels_;
    std::unordered_map<std::string, SensorInfo> tedsChannels_;
    std::vector<MathChannelDefinition> mathDefinitions_;
    std::unique_ptr<MathChannels> mathChannels_;
    std::atomic<bool> running_{false}; // the only member used outside the mutex
    std::thread worker_;
    mutable std::mutex mutex_;
    LiveStateMap liveStates_;
    BlockRoutes blockRoutes_; // where the worker's blocks go (worker, mutex held)
    std::string failureText_;
    std::vector<SourceNote> sourceNotes_; // of the current or last run
    RecordingWriter recordingWriter_;
    bool manualRecordingHasDeviceElectrical_ = false;
    // The latest display snapshot. A new one replaces it whole, so that a
    // poll takes it under the mutex as a pointer and copies it afterwards.
    std::shared_ptr<const AcquisitionSnapshot> snapshot_ = std::make_shared<const AcquisitionSnapshot>();
    std::uint64_t snapshotsMade_ = 0;
    DisplayParameters display_;
    std::uint64_t displaySetting_ = 0; // the number of display_, raised by each change
    DisplayParameters builtDisplay_;   // what snapshot_'s series are built for
    AmplitudeSpectrumPtr spectrum_;
    std::uint64_t spectrumIndex_ = 0;
    CalibrationCapture capture_;
    std::uint64_t capturesStarted_ = 0; // the last number a capture start handed out
    std::unordered_map<std::string, TaskEntry> tasks_;
    std::vector<TaskRecorder*> watchers_; // the tasks watching the block in hand (worker, mutex held)
    struct TriggerSamples {
        std::vector<std::uint8_t> usable;
        std::vector<std::uint8_t> afterGap;
        std::vector<double> times;
        std::vector<double> values;
    } triggerSamples_; // of the block in hand, for watchers_ (worker, mutex held)
    std::vector<SampleBlockPtr> derivedBlocks_; // the calculated channels' blocks of the iteration (worker)
    std::chrono::nanoseconds longestWorkerWait_{0}; // the worker's longest wait for the mutex (read by benchmarks)
    // A freeze the worker is to build, and one it built that was not taken;
    // freezeNumber_ counts requests and cancellations, so that a build that
    // one of them overtook is dropped.
    std::optional<FreezeRequest> freezeRequest_;
    std::optional<std::vector<AcquisitionSnapshot>> frozenSnapshots_;
    std::uint64_t freezeNumber_ = 0;

    // The live series' kept display buckets, used under the mutex, or by the
    // worker under seriesWalkMutex_ alone.
    SeriesBuilder seriesBuilder_;
    SpectrumFunction spectrumFunction_;
    // Held by the worker while it reads the live states without the mutex
    // (after a display setting changed); taken before the mutex by whatever
    // changes the live states, the channel table or seriesBuilder_ while a
    // run may be running, so that those hold still during that read.
    std::mutex seriesWalkMutex_;
};

} // namespace tovrin
