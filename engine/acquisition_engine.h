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
// _hooks.cpp (the places where tasks and the calibration capture join in).

#include "core/channel_descriptor.h"
#include "core/data_source.h"
#include "core/fft_amplitude.h"
#include "core/math_channel_definition.h"
#include "core/math_channels.h"
#include "core/sample_block.h"
#include "core/steady_clock.h"
#include "engine/acquisition_snapshot.h"
#include "engine/calibration_capture.h"
#include "engine/channel_live_state.h"
#include "recording/recording_writer.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace tovrin {

class AcquisitionEngine {
public:
    // Queue budget of each recording writer of the engine.
    static constexpr std::uint64_t kWriterQueueBytes = 16 * 1024 * 1024;

    // Takes sole ownership of the source; invalid_argument "Data source is
    // required" without one. The clock times the worker's cadences and the
    // run's elapsed time; a source group must run on the same clock, since
    // its time base becomes the run's start instant.
    explicit AcquisitionEngine(std::unique_ptr<DataSource> source, SteadyClockPtr clock = systemSteadyClock());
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
    // for; invalid parameters are refused (invalid_argument) before anything
    // is stored.
    AcquisitionSnapshot pollDisplay(const std::string& selectedId, bool wholeHistory, DisplayMode displayMode,
                                    const std::vector<std::string>& plottedIds,
                                    const std::vector<PlotWindowRequest>& plotWindows, bool spectrumOn,
                                    SpectrumResolution resolution, double displayWindowSeconds,
                                    double statisticsIntervalSeconds);
    // Forgets every channel's points and statistics, keeping its counters.
    void resetStatistics();

private:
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

    // What block processing carries from one block of an iteration to the next.
    struct IterationState {
        SampleBlockPtr previousBlock;                     // the last non-device-calculated block
        const ChannelDescriptor* previousChannel = nullptr; // its table entry
        std::size_t channelHint = 0;                      // where the next block's channel likely is
    };

    // Worker (acquisition_engine_worker.cpp).
    void run();
    void runIteration(SteadyClock::TimePoint& nextStatus, SteadyClock::TimePoint& nextSpectrum);
    SteadyClock::TimePoint timeBaseAfterStart() const;
    void storeFailure(const std::string& text);
    void finishRun();

    // Block processing (acquisition_engine_blocks.cpp); mutex held.
    void processBlock(const SampleBlockPtr& block, IterationState& iteration);
    const ChannelDescriptor* findChannel(const std::string& id, std::size_t& hint) const;

    // Status (acquisition_engine_status.cpp); mutex held.
    void rebuildStatus(AcquisitionSnapshot& target, bool wholeHistory, const std::vector<PlotWindowRequest>& plotWindows,
                       double displayWindowSeconds);
    void rebuildSnapshot();
    double elapsedSeconds() const;
    void updateSpectrum(std::unique_lock<std::mutex>& lock);

    // Channel table (acquisition_engine_channels.cpp); mutex held.
    std::vector<ChannelDescriptor> physicalChannels() const;

    // Where the acquisition tasks and the calibration capture join the worker
    // (acquisition_engine_hooks.cpp); mutex held.
    bool anyTaskFinalizing() const;
    bool anyTaskWatches(const SampleBlock& block);
    void evaluateTriggers(const SampleBlock& block, bool usable, bool afterGap, double value, double time);
    bool routeToActiveTasks(const SampleBlockPtr& block, bool verified);
    void pollTasks(SteadyClock::TimePoint now);
    void stopTasks(const std::string& message);
    std::vector<std::shared_ptr<RecordingWriter>> taskWritersLocked() const;
    void fillTaskStates(AcquisitionSnapshot& target) const;
    void captureSample(double raw, double value, bool inputOverRange, bool alarm, std::uint32_t flags,
                       bool indexJump);
    void checkCaptureDeadline(SteadyClock::TimePoint now);

    const SteadyClockPtr clock_;

    // Members in the order of the engine's design.
    std::int64_t startTime_ = 0;  // steady-clock nanoseconds of the run's time base
    double elapsedAtStop_ = -1.0; // length of the last run
    bool started_ = false;        // the worker has started the source
    std::unique_ptr<DataSource> source_;
    std::vector<ChannelDescriptor> channels_;
    std::unordered_map<std::string, SensorInfo> tedsChannels_;
    std::vector<MathChannelDefinition> mathDefinitions_;
    std::unique_ptr<MathChannels> mathChannels_;
    std::atomic<bool> running_{false}; // the only member used outside the mutex
    std::thread worker_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, ChannelLiveState> liveStates_;
    std::string failureText_;
    RecordingWriter recordingWriter_;
    bool manualRecordingHasDeviceElectrical_ = false;
    AcquisitionSnapshot snapshot_;
    DisplayParameters display_;
    AmplitudeSpectrumPtr spectrum_;
    std::uint64_t spectrumIndex_ = 0;
    CalibrationCapture capture_;
};

} // namespace tovrin
