// Preparing a task and opening its files.
#include "engine/device_electrical_metadata.h"
#include "engine/task_recorder.h"
#include "engine/task_recorder_created_at.h"
#include "engine/task_recorder_messages.h"
#include "recording/recording_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace tovrin {
namespace {

// File names are built from the prefix, so it may not carry separators,
// dots or anything a file system might treat specially.
bool isValidPrefix(std::string_view prefix) {
    constexpr std::string_view kAllowed = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ-_";
    // all_of is true for an empty range, so the empty prefix needs its own test.
    return !prefix.empty() && std::all_of(prefix.begin(), prefix.end(),
                                          [&](char c) { return kAllowed.find(c) != std::string_view::npos; });
}

bool isExistingFolder(const std::filesystem::path& folder) {
    // With an error code is_directory does not throw: a folder that cannot be examined counts as
    // missing.
    std::error_code error;
    return !folder.empty() && std::filesystem::is_directory(folder, error);
}

} // namespace

// Every check comes before the first reset, so a refused call keeps the previous task's settings,
// message and file count.
void TaskRecorder::prepareTask(TaskRecordingSettings settings,
                               const ChannelTable& channelTable) {
    refreshState();
    const RecordingWriter::State writerState = writer_.status().state;
    // The writer is asked as well, because it may still be recording or stopping when this task's
    // own state is not active.
    if (isActiveTaskState(state_) || writerState == RecordingWriter::State::Recording ||
        writerState == RecordingWriter::State::Stopping) {
        throw std::logic_error(task_messages::kBusy);
    }
    if (settings.metadataJson.empty() || settings.channelIds.empty() || !isValidPrefix(settings.filePrefix) ||
        !isExistingFolder(settings.outputFolder)) {
        throw std::invalid_argument(task_messages::kInvalidSettings);
    }
    // A bridge channel whose device also computes its "/voltage" channel is
    // recorded with it, so that the file keeps the electrical values.
    std::unordered_map<std::string, ChannelBuffer> channels;
    for (const std::string& id : settings.channelIds) {
        if (!channelTable.contains(id)) {
            throw std::invalid_argument(task_messages::kUnknownChannel);
        }
        // try_emplace keeps one buffer per id, even if an id is listed twice or a companion is
        // also listed by itself.
        channels.try_emplace(id);
        const std::string companionId = id + kVoltageChannelSuffix;
        const ChannelDescriptor* companion = channelTable.find(companionId);
        if (companion && companion->deviceCalculated) {
            channels.try_emplace(companionId);
        }
    }

    // Must read the metadata before the next line moves the settings away.
    deviceElectricalMetadata_ = metadataHasDeviceElectrical(settings.metadataJson);
    settings_ = std::move(settings);
    channels_ = std::move(channels);

    // An empty trigger_ is what makes a task a timed one, so trigger settings can only be put in
    // place after this call.
    trigger_.reset();
    triggerStates_.clear();
    triggerGroups_.clear();
    triggerProgram_ = {};
    endStates_.clear();
    endGroups_.clear();
    endProgram_ = {};
    endLogic_ = TriggerLogic::any;
    endMinMatchCount_ = 1;
    endChannelTimes_.clear();
    conditionChannels_.clear();
    state_ = TaskState::Idle;
    finishedFiles_ = 0;
    currentFile_.clear();
    message_.clear();
    fileError_.reset();
    writeFailure_.reset();
    incompleteFile_.clear();
    missedTriggers_ = 0;
    bufferedBytes_ = 0;
    blockSequence_ = 0;
    // Starting armed lets a combination that holds from the outset begin its hold time without
    // having to drop first.
    comboArmed_ = true;
    stopRequested_ = false;
    comboSince_.reset();
    triggerTime_.reset();
    endTriggerTime_.reset();
    endSince_.reset();
    // openRecording measures its timeout from this time when it is set, so a value left from an
    // earlier task would distort it.
    latestConditionTime_.reset();
}

void TaskRecorder::startTimed(TaskRecordingSettings settings,
                              const ChannelTable& channelTable, double durationSeconds,
                              bool limited, double startTime) {
    // The sum is tested too, since two finite values can still overflow to infinity. Without a
    // limit the duration is ignored.
    if (limited && !(std::isfinite(durationSeconds) && durationSeconds > 0.0 &&
                     std::isfinite(startTime + durationSeconds))) {
        throw std::invalid_argument(task_messages::kInvalidDuration);
    }
    prepareTask(std::move(settings), channelTable);
    try {
        openRecording(startTime,
                      limited ? startTime + durationSeconds : std::numeric_limits<double>::infinity());
    } catch (const std::exception& failure) {
        // The failure is kept in the task's state and also passed on to the caller. Refusals by
        // prepareTask happen outside this block and do not mark the task as failed.
        fail(failure.what());
        throw;
    }
}

std::string TaskRecorder::nextFilePath() const {
    std::string path = settings_.outputFolder.string();
    // back() needs a non-empty path, which holds because prepareTask refuses an empty folder.
    if (path.back() != std::filesystem::path::preferred_separator) {
        path += std::filesystem::path::preferred_separator;
    }
    // Numbers start at 1: with two finished files and the prefix "run" the next name is run-3.tov.
    return path + settings_.filePrefix + "-" + std::to_string(finishedFiles_ + 1) + ".tov";
}

void TaskRecorder::openRecording(double windowStart, double windowEnd) {
    windowStart_ = windowStart;
    windowEnd_ = windowEnd;
    // The newest condition sample shows how far the streams have come. A timed task has none and
    // counts from the start of its window.
    const double reference = latestConditionTime_.value_or(windowStart);
    completionClockStart_ = clock_->now();
    // The time still to come plus 6 s of grace: a window ending at 25 with the reference at 10
    // gives 21 s. An endless window gives infinity and so never times out.
    completionTimeout_ = std::max(windowEnd - reference, 0.0) + 6.0;
    receivedSamples_ = false;

    const std::string path = nextFilePath();
    std::string metadata = settings_.metadataJson;
    if (trigger_) {
        // The window began before the trigger was seen; its file states when.
        const auto createdAt = wallTimeBefore(utcClock_(), reference - windowStart);
        // With the reference at 100.5 and the window starting at 98, the file states a time 2.5 s
        // before now. Only the copy is changed, so the next file starts again from the original
        // metadata.
        metadata = replaceCreatedAt(metadata, formatUtcMilliseconds(createdAt));
    }
    // The writer starts first: if it throws, the state does not become Recording and currentFile_
    // does not name a file that was never opened.
    writer_.start(path, metadata);
    currentFile_ = path;
    state_ = TaskState::Recording;
}

} // namespace tovrin
