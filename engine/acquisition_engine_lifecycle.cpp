/*
 * Creates the engine and starts, stops, interrupts and destroys its acquisition run, which is one
 * worker thread governed by running_. Ending a run means clearing running_, joining the worker
 * without holding mutex_, and then rebuilding the snapshot from the final state. The thread of a
 * run that ended by itself is joined at the next start() at the latest, unless the engine is
 * destroyed before.
 */
#include "engine/acquisition_engine.h"
#include "engine/writer_clock.h"

#include <stdexcept>
#include <utility>

namespace tovrin {

namespace {

bool isClosingFile(RecordingWriter::State state) {
    return state == RecordingWriter::State::Stopping;
}

} // namespace

// Members are initialised in the order the class declares them, so clock_ and recordingWrite_ must
// stand before recordingWriter_ there. A null clock or an empty utcClock is replaced by the system
// one.
AcquisitionEngine::AcquisitionEngine(std::unique_ptr<DataSource> source, SteadyClockPtr clock, UtcClock utcClock,
                                     FileWrite recordingWrite)
    : clock_(clock ? std::move(clock) : systemSteadyClock()),
      utcClock_(utcClock ? std::move(utcClock) : systemUtcClock()),
      recordingWrite_(std::move(recordingWrite)),
      source_(std::move(source)),
      recordingWriter_(kWriterQueueBytes, writerClock(clock_), recordingWrite_),
      spectrumFunction_(computeAmplitudeSpectrum) {
    if (!source_) {
        throw std::invalid_argument("Data source is required");
    }
    channels_ = source_->channels();
    const std::lock_guard lock(mutex_);
    rebuildSnapshot();
}

AcquisitionEngine::~AcquisitionEngine() {
    running_ = false;
    if (worker_.joinable()) {
        worker_.join();
    }
    recordingWriter_.stop();
    {
        const std::lock_guard lock(mutex_);
        rebuildSnapshot();
    }
    waitForWriters();
}

void AcquisitionEngine::start() {
    if (running_) {
        throw std::logic_error("Acquisition already running");
    }
    if (worker_.joinable()) {
        worker_.join(); // the last run ended by itself
    }
    if (isClosingFile(recordingWriter_.status().state)) {
        throw std::logic_error("Wait for recording finalization");
    }
    {
        const std::lock_guard lock(mutex_);
        if (anyTaskFinalizing()) {
            throw std::logic_error("Wait for recording finalization");
        }
        liveStates_.clear();
        spectrum_.reset();
        if (mathChannels_) {
            mathChannels_->reset();
        }
        started_ = false;
        // elapsedSeconds() returns this -1.0 until started_ is set.
        elapsedAtStop_ = -1.0;
        failureText_.clear();
        sourceNotes_.clear();
        capture_.clear();
        rebuildSnapshot();
    }
    // Set before the thread exists, so that the worker cannot find it false. If the thread cannot
    // be created it is cleared again, or later calls of start() would throw.
    running_ = true;
    try {
        worker_ = std::thread(&AcquisitionEngine::run, this);
    } catch (...) {
        running_ = false;
        throw;
    }
}

void AcquisitionEngine::stop() {
    running_ = false;
    if (worker_.joinable()) {
        worker_.join();
    }
    // After the join the worker can hand over no more blocks, so the writer is stopped behind the
    // last one.
    recordingWriter_.stop();
    const std::lock_guard lock(mutex_);
    rebuildSnapshot();
}

void AcquisitionEngine::interrupt(const std::string& reason) {
    if (reason.empty()) {
        throw std::invalid_argument("Interruption reason is required");
    }
    {
        // The reason and the cleared running_ are set under one lock, so a poll does not see the
        // interrupted run ended without its failure text. The lock ends before the join, because
        // the worker needs it too.
        const std::lock_guard lock(mutex_);
        failureText_ = reason;
        stopTasks(failureText_);
        recordingWriter_.fail("Acquisition interrupted: " + failureText_);
        running_ = false;
        capture_.endIfActive(failureText_);
    }
    if (worker_.joinable()) {
        worker_.join();
    }
    const std::lock_guard lock(mutex_);
    rebuildSnapshot();
}

void AcquisitionEngine::waitForWriters() {
    std::vector<std::shared_ptr<RecordingWriter>> taskWriters;
    {
        // Only the pointers are taken under the mutex; joining a writer can last, and display
        // polls can go on meanwhile.
        const std::lock_guard lock(mutex_);
        taskWriters = taskWritersLocked();
    }
    recordingWriter_.join();
    for (const auto& writer : taskWriters) {
        writer->join();
    }
}

} // namespace tovrin
