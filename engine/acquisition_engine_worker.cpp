#include "engine/acquisition_engine.h"

#include "core/thread_name.h"
#include "sources/source_group.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <utility>

namespace tovrin {

namespace {

constexpr auto kStatusPeriod = std::chrono::milliseconds(33);
constexpr auto kSpectrumPeriod = std::chrono::milliseconds(50);

constexpr const char* kUnknownFailure = "Unknown acquisition failure";
constexpr const char* kCaptureEndedByStop = "标定点未采集完成，预览已停止";

} // namespace

void AcquisitionEngine::run() {
    nameCurrentThread("engine-worker");
    const SteadyClock::TimePoint begun = clock_->now();
    SteadyClock::TimePoint nextStatus = begun;
    SteadyClock::TimePoint nextSpectrum = begun;
    // Every failure ends the run here and is stored for the snapshot: nothing
    // may escape the worker thread, whatever the source or a stage throws.
    try {
        source_->start();
        {
            const std::lock_guard lock(mutex_);
            startTime_ = steadyNanoseconds(timeBaseAfterStart());
            started_ = true;
        }
        while (running_) {
            runIteration(nextStatus, nextSpectrum);
        }
    } catch (const std::exception& failure) {
        storeFailure(failure.what());
    } catch (...) {
        storeFailure(kUnknownFailure);
    }
    finishRun();
}

void AcquisitionEngine::runIteration(SteadyClock::TimePoint& nextStatus, SteadyClock::TimePoint& nextSpectrum) {
    // Declared before the lock, so the blocks are let go after the mutex.
    std::vector<SampleBlockPtr> blocks = source_->read();
    std::vector<SourceNote> notes = source_->takeNotes();
    // How long the interface kept the worker waiting is measured in real
    // time, whatever clock the run follows.
    const auto waitFrom = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex_);
    longestWorkerWait_ = std::max(longestWorkerWait_, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                          std::chrono::steady_clock::now() - waitFrom));
    sourceNotes_.insert(sourceNotes_.end(), std::make_move_iterator(notes.begin()),
                        std::make_move_iterator(notes.end()));
    // The derived blocks go into storage kept from one iteration to the next.
    derivedBlocks_.clear();
    if (mathChannels_ && !blocks.empty()) {
        mathChannels_->process(blocks.data(), blocks.size(), channels_, derivedBlocks_);
    }
    IterationState iteration;
    for (const SampleBlockPtr& block : blocks) {
        processBlock(block, iteration);
    }
    for (const SampleBlockPtr& block : derivedBlocks_) {
        processBlock(block, iteration);
    }
    const SteadyClock::TimePoint now = clock_->now();
    pollTasks(now);
    checkCaptureDeadline(now);
    if (display_.spectrumOn && (!spectrum_ || now >= nextSpectrum)) {
        updateSpectrum(lock);
        nextSpectrum = now + kSpectrumPeriod;
    }
    if (snapshot_->displaySetting != displaySetting_) {
        publishNewSetting(lock);
        nextStatus = now + kStatusPeriod;
    } else if (now >= nextStatus) {
        refreshSnapshot(lock);
        nextStatus = now + kStatusPeriod;
    }
    if (freezeRequest_) {
        buildRequestedFreeze(lock);
    }
}

SteadyClock::TimePoint AcquisitionEngine::timeBaseAfterStart() const {
    // A source group states the instant at which it had started its members;
    // any other source has just started.
    if (const auto* group = dynamic_cast<const SourceGroup*>(source_.get())) {
        return group->timeBase();
    }
    return clock_->now();
}

void AcquisitionEngine::storeFailure(const std::string& text) {
    const std::lock_guard lock(mutex_);
    if (failureText_.empty()) {
        failureText_ = text; // an interrupt's reason, or an earlier failure, stays
    }
    stopTasks(failureText_);
    recordingWriter_.fail("Acquisition interrupted: " + failureText_);
}

void AcquisitionEngine::finishRun() {
    {
        const std::lock_guard lock(mutex_);
        if (started_) {
            elapsedAtStop_ = static_cast<double>(steadyNanoseconds(clock_->now()) - startTime_) / 1e9;
        }
    }
    // The source is stopped once per run, also after a failed start, and a
    // failing stop is a failure of the run like a failing read.
    try {
        source_->stop();
    } catch (const std::exception& failure) {
        storeFailure(failure.what());
    } catch (...) {
        storeFailure(kUnknownFailure);
    }
    running_ = false;
    const std::lock_guard lock(mutex_);
    stopTasks(std::string());
    recordingWriter_.stop();
    capture_.endIfActive(kCaptureEndedByStop);
    rebuildSnapshot();
}

} // namespace tovrin
