#pragma once

// An acquisition task as the task panel hands it over, the record the
// controller keeps while the task runs, and what the interface sees of it.

#include "core/steady_clock.h"
#include "engine/trigger_condition.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tovrin::desktop {

// The values are stored with task definitions and named in the session log
// and the task metadata; never renumber.
enum class AcquisitionTaskMode : std::int32_t {
    normal = 0,   // records from the start until stopped
    periodic = 1, // one round of a fixed length every interval
    timed = 2,    // once, from a given start time
    countdown = 3, // once, after a delay counted from the task start
    trigger = 4,  // around each moment the trigger conditions hold
};

// "normal", "periodic", "timed", "countdown", "trigger"; invalid_argument
// "Unknown acquisition task mode" for any other value.
const char* acquisitionTaskModeName(AcquisitionTaskMode mode);

// A channel to zero before recording, with its averaging window in seconds.
struct AutoZeroChannel {
    std::string channelId;
    double seconds = 1.0;
};

// One task, filled in completely by the task panel.
struct AcquisitionTaskDefinition {
    std::string taskId;
    QString taskName;
    AcquisitionTaskMode mode = AcquisitionTaskMode::normal;
    bool multipleTasks = false; // the panel holds two or more task entries
    std::vector<std::string> channels;
    QString outputDirectory;
    QDateTime startsAt;                         // invalid: the moment of the start
    std::optional<double> durationSeconds = 60.0; // absent: timed and countdown recordings run until stopped
    double intervalSeconds = 300.0;
    double delaySeconds = 10.0;
    std::uint32_t repeatCount = 1; // 0: unlimited
    QDateTime endsAt;              // invalid: none
    // The single condition of the simple trigger form.
    std::string triggerChannel;
    TriggerConditionKind condition = TriggerConditionKind::greater;
    double threshold = 0.0;
    double upperThreshold = 0.0;
    std::vector<TriggerCondition> triggerConditions; // empty: the single condition above
    TriggerLogic triggerLogic = TriggerLogic::any;
    std::uint32_t triggerMinMatchCount = 2;
    std::string triggerExpression;
    std::int32_t endCondition = 0; // 0 none, 1 below, 2 above the end value, 3 the end conditions
    double endThreshold = 0.0;
    std::vector<TriggerCondition> endConditions;
    TriggerLogic endLogic = TriggerLogic::any;
    std::uint32_t endMinMatchCount = 2;
    std::string endExpression;
    double holdSeconds = 0.0;
    double preSeconds = 1.0;
    std::optional<double> postSeconds = 5.0; // absent: until the end condition ends the file
    double endHoldSeconds = 0.0;
    double endPostSeconds = 0.0;
    bool autoZeroAll = false; // used when autoZeroChannels is empty
    double autoZeroSeconds = 1.0;
    std::vector<AutoZeroChannel> autoZeroChannels;
};

// The trigger conditions a task hands to the engine: its list, or the single
// condition of the simple form in group 1.
std::vector<TriggerCondition> effectiveTriggerConditions(const AcquisitionTaskDefinition& definition);

enum class TaskPhase : std::int32_t {
    WaitingForStart = 0,
    Stabilising = 1,
    AutoZeroing = 2,
    TimedRecording = 3,     // an engine timed task runs
    TriggeredRecording = 4, // an engine trigger task runs
};

// Milliseconds since a start on the task clock's monotonic side; not started
// until start() is called.
class TaskStopwatch {
public:
    void start(SteadyClock::TimePoint now) { started_ = now; }
    bool isStarted() const { return started_.has_value(); }
    std::int64_t elapsedMs(SteadyClock::TimePoint now) const {
        return started_ ? std::chrono::duration_cast<std::chrono::milliseconds>(now - *started_).count() : 0;
    }

private:
    std::optional<SteadyClock::TimePoint> started_;
};

// A running task: its definition (with the folder made absolute) and the
// runner's state.
struct AcquisitionTaskSettings {
    AcquisitionTaskDefinition definition;
    TaskPhase phase = TaskPhase::WaitingForStart;
    QDateTime nextStart; // UTC; when the next recording may start, as shown
    // Once periodic rounds have begun, when the next one starts on the steady
    // clock: a step of the wall clock moves no round.
    std::optional<SteadyClock::TimePoint> nextRound;
    // The wall clock minus the steady clock when last looked at, to notice a
    // step of the wall clock.
    std::optional<std::int64_t> wallOffsetMs;
    TaskStopwatch sinceStart;
    TaskStopwatch stabilisingTimer;
    std::vector<std::string> dependencyChannels; // channels whose samples the task waits for
    TaskStopwatch autoZeroTimer;
    std::vector<AutoZeroChannel> autoZeroQueue;
    bool autoZeroDone = false; // later rounds keep the zero
    bool recordingStarted = false; // the engine accepted a recording of the task
    QString metadataJson;
    QString filePrefix;
    std::uint64_t skippedPeriods = 0;
};

// What the task panel and the main window see of a task, or of all of them.
struct TaskRuntimeStatus {
    bool running = false;
    std::optional<AcquisitionTaskMode> mode; // present while the task runs
    QString statusText;
    std::uint64_t finishedFiles = 0;   // complete files
    std::uint64_t incompleteFiles = 0; // files an end cut short, left in the folder
    std::uint64_t missedTriggers = 0;  // triggers that came while a file was being closed
    std::string taskId;
    std::uint64_t taskCount = 0; // 1 while this task runs; in the summary the running tasks
};

} // namespace tovrin::desktop
