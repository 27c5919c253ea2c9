#pragma once

// What the engine hands to the interface on every refresh: the run's state,
// one live status per channel with its display series, the recording, task and
// calibration-capture states and the latest live spectrum. Plain records,
// copied by value; the interface never touches the worker's own data.

#include "core/fft_amplitude.h"
#include "core/series_point.h"
#include "core/source_note.h"
#include "engine/calibration_capture.h"
#include "engine/task_status.h"
#include "recording/recording_writer.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovrin {

// The window lengths a frozen plot display offers (0: the whole history):
// the live display keeps their display buckets, so that a freeze reads no
// history.
inline constexpr double kFrozenWindowSeconds[] = {0.25, 1.0, 5.0, 20.0, 60.0, 0.0};

// How plotted curves are formed from a channel's samples.
enum class DisplayMode : std::int32_t {
    Envelope = 0, // raw points, or the minimum/maximum envelope of each bucket
    Mean = 1,     // per bucket of the statistics interval
    Rms = 2,
    Maximum = 3,
    Minimum = 4,
};

// A time window that a plot frame needs series for.
struct PlotWindowRequest {
    std::vector<std::string> channelIds;
    double windowSeconds = 0.0; // 0: the whole history, else 0.1 to 60

    friend bool operator==(const PlotWindowRequest&, const PlotWindowRequest&) = default;
};

// A channel's series for one further window length.
struct DisplaySeries {
    double windowSeconds = 0.0; // 0: the whole history
    double bucketSeconds = 0.0; // 0 unless it is a statistics curve
    std::vector<SeriesPoint> points;
};

// The live numbers and display series of one channel.
struct ChannelLiveStatus {
    std::string id;
    std::uint64_t samples = 0;   // samples accepted in this run
    double lastValue = 0.0;      // value of the newest point
    double windowMinimum = 0.0;  // extremes of the last 10 s
    double windowMaximum = 0.0;
    double windowMean = 0.0;     // of the last 10 s
    double windowRms = 0.0;      // of the last 10 s
    std::uint64_t lostSamples = 0;
    std::uint32_t flags = 0;     // SampleFlags of the last block
    double lastRaw = 0.0;        // raw value of the newest point
    double minimum = 0.0;        // extremes since the last statistics reset
    double maximum = 0.0;
    double windowStdDev = 0.0;   // population, of the last 10 s
    double lastTime = 0.0;       // seconds, time of the newest sample
    double interval = 0.0;       // seconds between the two newest points
    double bucketSeconds = 0.0;  // bucket width of points; 0 for raw points and envelopes
    std::uint64_t invalidCount = 0; // counted non-finite samples
    std::string notice;          // a note to show with the channel; empty when none
    bool rangeAlarmSeen = false; // a sample raised the range alarm since the last reset
    std::vector<SeriesPoint> points;  // the series of the channel's first window length
    std::vector<DisplaySeries> series; // one per further window length
};

struct AcquisitionSnapshot {
    double elapsedSeconds = -1.0; // of the current run, else of the last one; -1 before any
    bool running = false;
    std::string failureText;      // why the last run ended abnormally
    std::vector<SourceNote> sourceNotes; // what the source found out in this run, oldest first
    std::vector<ChannelLiveStatus> channels; // in the order of the channel table
    RecordingWriter::Status recording;
    TaskStatus task; // the acquisition tasks combined
    std::unordered_map<std::string, TaskStatus> taskStatuses; // by task name
    CalibrationCaptureResult capture;
    std::string captureMessage;
    AmplitudeSpectrumPtr spectrum; // empty when no valid spectrum exists
    // The display parameters every channel's series are built for: the
    // engine numbers each change of them. Pending: newer parameters were
    // asked for and their series are still being built, so these series
    // belong to the parameters asked for before.
    std::uint64_t displaySetting = 0;
    bool displaySettingPending = false;
};

} // namespace tovrin
