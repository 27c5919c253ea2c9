/*
 * Runs the handshake between a test thread and the thread that reads the source, over one mutex
 * and one condition variable. The test queues steps and read() takes them in order, one per call.
 * start(), read() and stop() each raise their counter and notify before they can block or throw,
 * so a waiting test also sees a call that fails.
 */
#include "scripted_source.h"

#include <chrono>
#include <stdexcept>

namespace testsupport {

namespace {
// Only a guard against a test that waits for something that never comes; no
// test relies on time passing.
constexpr auto kHangGuard = std::chrono::seconds(60);
} // namespace

void SourceScript::pushBatch(std::vector<tovrin::SampleBlockPtr> batch) {
    const std::lock_guard lock(mutex_);
    steps_.emplace_back(std::move(batch));
    changed_.notify_all();
}

void SourceScript::pushFailure(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    steps_.emplace_back(std::move(failure));
    changed_.notify_all();
}

void SourceScript::release() {
    const std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
}

void SourceScript::hold() {
    const std::lock_guard lock(mutex_);
    // No notify is needed: this can only make the condition in read() false, so a read already
    // waiting just keeps waiting.
    released_ = false;
}

void SourceScript::failStartWith(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    // Kept after it is thrown, so each later start() fails too until a null pointer replaces it.
    startFailure_ = std::move(failure);
}

void SourceScript::failStopWith(std::exception_ptr failure) {
    const std::lock_guard lock(mutex_);
    stopFailure_ = std::move(failure);
}

void SourceScript::waitFor(const std::function<bool()>& done) {
    std::unique_lock lock(mutex_);
    // The predicate runs with mutex_ held, so it must use the counters directly; calling reads()
    // or stops() there would lock the mutex twice.
    if (!changed_.wait_for(lock, kHangGuard, done)) {
        throw std::runtime_error("scripted source: the worker never got there");
    }
}

void SourceScript::waitForReads(int count) {
    waitFor([&] { return reads_ >= count; });
}

void SourceScript::waitForReadsOrStops(int reads, int stops) {
    waitFor([&] { return reads_ >= reads || stops_ >= stops; });
}

void SourceScript::waitForStops(int count) {
    waitFor([&] { return stops_ >= count; });
}

int SourceScript::starts() const {
    const std::lock_guard lock(mutex_);
    return starts_;
}

int SourceScript::reads() const {
    const std::lock_guard lock(mutex_);
    return reads_;
}

int SourceScript::stops() const {
    const std::lock_guard lock(mutex_);
    return stops_;
}

void ScriptedSource::start() {
    const std::lock_guard lock(script_->mutex_);
    ++script_->starts_;
    script_->changed_.notify_all();
    if (script_->startFailure_) {
        std::rethrow_exception(script_->startFailure_);
    }
}

std::vector<tovrin::SampleBlockPtr> ScriptedSource::read() {
    std::unique_lock lock(script_->mutex_);
    ++script_->reads_;
    script_->changed_.notify_all();
    script_->changed_.wait(lock, [&] { return !script_->steps_.empty() || script_->released_; });
    // Queued steps outlast a release: with two left, the next two reads deliver them and the third
    // returns empty.
    if (script_->steps_.empty()) {
        return {};
    }
    SourceScript::Step step = std::move(script_->steps_.front());
    // Removed before a rethrow, so a scripted read failure is thrown once.
    script_->steps_.pop_front();
    if (auto* failure = std::get_if<std::exception_ptr>(&step)) {
        std::rethrow_exception(*failure);
    }
    return std::get<std::vector<tovrin::SampleBlockPtr>>(std::move(step));
}

void ScriptedSource::stop() {
    const std::lock_guard lock(script_->mutex_);
    ++script_->stops_;
    script_->changed_.notify_all();
    if (script_->stopFailure_) {
        std::rethrow_exception(script_->stopFailure_);
    }
}

} // namespace testsupport
