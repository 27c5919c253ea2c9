// The source group's acquisition: concurrent start on a common time base,
// one receive thread per member, the merged read and stop.
#include "sources/source_group.h"

#include "core/thread_name.h"
#include "sources/shift_blocks.h"

#include <algorithm>
#include <future>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace tovrin {

// Gives each member an empty queue and drops what an earlier run left, including the notes, which
// stop() leaves in place.
void SourceGroup::resetQueues() {
    const std::lock_guard lock(mutex_);
    memberQueues_.assign(members_.size(), {});
    pumpFailure_ = nullptr;
    notes_.clear();
}

void SourceGroup::start() {
    if (running_) {
        throw std::logic_error("采集已启动");
    }
    // stop() leaves this flag set, so it is cleared before any receive thread starts; otherwise
    // pumpDevice() would return without reading.
    stopRequested_ = false;
    resetQueues();
    nextQueue_ = 0;
    if (members_.size() == 1) {
        startSingleMember();
    } else {
        startMembersTogether();
    }
}

void SourceGroup::startSingleMember() {
    // Marked before the member starts: the setters are refused from here on,
    // and a failed start leaves the group running until the caller stops it.
    running_ = true;
    members_.front()->start();
    timeBase_ = clock_->now();
    clockOffsets_.assign(1, 0.0);
}

// Starts each member on its own thread, so that a slow start does not hold up the others, and
// launches the receive threads only once all have started. If one fails, every member is stopped,
// the exception goes to the caller and running_ stays false.
void SourceGroup::startMembersTogether() {
    std::vector<std::future<SteadyClock::TimePoint>> starts;
    starts.reserve(members_.size());
    for (const auto& member : members_) {
        DataSource* source = member.get();
        starts.push_back(std::async(std::launch::async, [source, clock = clock_] {
            nameCurrentThread("group-start");
            source->start();
            return clock->now();
        }));
    }
    std::vector<SteadyClock::TimePoint> returnedAt(members_.size());
    std::exception_ptr failure;
    // Every future is waited for even after a failure, so no start() is still under way when the
    // members are stopped. The failure kept is the first in member order, not in time.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        try {
            returnedAt[i] = starts[i].get();
        } catch (...) {
            if (!failure) {
                failure = std::current_exception();
            }
        }
    }
    if (failure) {
        for (const auto& member : members_) {
            member->stop();
        }
        std::rethrow_exception(failure);
    }
    // The earliest return becomes the common zero: returns at 10.00 s and 10.25 s give offsets of
    // 0 and 0.25 s.
    timeBase_ = *std::min_element(returnedAt.begin(), returnedAt.end());
    clockOffsets_.resize(members_.size());
    for (std::size_t i = 0; i < members_.size(); ++i) {
        const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(returnedAt[i] - timeBase_);
        clockOffsets_[i] = static_cast<double>(nanoseconds.count()) / 1e9;
    }
    running_ = true;
    // The offsets are complete before the threads start, because pumpDevice() reads them without
    // the lock.
    pumpThreads_.reserve(members_.size());
    for (std::size_t i = 0; i < members_.size(); ++i) {
        pumpThreads_.emplace_back([this, i] { pumpDevice(i); });
    }
}

// Receive loop of one member: shifts each batch to the common time base and queues it. An
// exception in the loop ends the thread and is stored for readMerged() to rethrow; only the first
// is kept, and none after a stop request.
void SourceGroup::pumpDevice(std::size_t memberIndex) {
    nameCurrentThread(("group-recv-" + std::to_string(memberIndex)).c_str());
    DataSource& member = *members_[memberIndex];
    const double offset = clockOffsets_[memberIndex];
    try {
        while (!stopRequested_) {
            SourceBatch batch = member.read();
            // Taken before the check for an empty batch, so that a read without samples still
            // passes on its notes.
            std::vector<SourceNote> notes = member.takeNotes();
            if (!notes.empty()) {
                const std::lock_guard lock(mutex_);
                notes_.insert(notes_.end(), std::make_move_iterator(notes.begin()),
                              std::make_move_iterator(notes.end()));
            }
            if (batch.empty()) {
                continue;
            }
            // Copying and re-timing happen outside the lock, so the reader
            // only ever waits for a queue operation.
            shiftBlocks(batch, offset);
            {
                const std::lock_guard lock(mutex_);
                // A stop may have been requested while the batch was read or shifted; the batch is
                // then dropped.
                if (stopRequested_) {
                    return;
                }
                auto& queue = memberQueues_[memberIndex];
                // A full queue ends the thread with an error instead of silently dropping batches.
                // Unwinding releases the lock before the handler below takes it again.
                if (queue.size() >= kMaxQueuedBatches) {
                    throw std::runtime_error("VMT620 多设备接收缓冲溢出");
                }
                queue.push_back(std::move(batch));
            }
            dataReady_.notify_one();
        }
    } catch (...) {
        {
            const std::lock_guard lock(mutex_);
            if (!stopRequested_ && !pumpFailure_) {
                pumpFailure_ = std::current_exception();
            }
        }
        dataReady_.notify_one();
    }
}

std::vector<SampleBlockPtr> SourceGroup::read() {
    if (!running_) {
        return {};
    }
    if (members_.size() == 1) {
        auto blocks = members_.front()->read();
        shiftBlocks(blocks, clockOffsets_.front());
        return blocks;
    }
    return readMerged();
}

std::vector<SourceNote> SourceGroup::takeNotes() {
    if (members_.size() == 1) {
        return members_.front()->takeNotes();
    }
    const std::lock_guard lock(mutex_);
    return std::exchange(notes_, {});
}

// The caller must hold mutex_; the wait in readMerged() evaluates this with the lock taken.
bool SourceGroup::anyBatchQueued() const {
    return std::any_of(memberQueues_.begin(), memberQueues_.end(), [](const auto& queue) { return !queue.empty(); });
}

// Waits at most kMergedReadWait; if nothing arrives by then, the result is empty rather than an
// error.
std::vector<SampleBlockPtr> SourceGroup::readMerged() {
    std::unique_lock lock(mutex_);
    const auto deadline = clock_->now() + kMergedReadWait;
    clock_->waitUntil(dataReady_, lock, deadline, [this] {
        return !running_ || stopRequested_ || pumpFailure_ || anyBatchQueued();
    });
    // The failure stays stored: every read until stop reports it.
    if (pumpFailure_) {
        std::rethrow_exception(pumpFailure_);
    }
    return takeNextBatches();
}

// Takes up to kMaxBatchesPerRead batches from a single member, with mutex_ held by the caller. The
// search starts after the member served last, so a busy one cannot starve the others: with three
// queues, nextQueue_ at 1 and queue 1 empty, queue 2 is served and the next search starts at 0.
std::vector<SampleBlockPtr> SourceGroup::takeNextBatches() {
    const std::size_t count = memberQueues_.size();
    for (std::size_t step = 0; step < count; ++step) {
        const std::size_t index = static_cast<std::size_t>((nextQueue_ + step) % count);
        auto& queue = memberQueues_[index];
        if (queue.empty()) {
            continue;
        }
        std::vector<SampleBlockPtr> blocks;
        for (std::size_t taken = 0; taken < kMaxBatchesPerRead && !queue.empty(); ++taken) {
            auto& batch = queue.front();
            blocks.insert(blocks.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
            queue.pop_front();
        }
        nextQueue_ = (index + 1) % count;
        return blocks;
    }
    return {};
}

void SourceGroup::stop() {
    stopRequested_ = true;
    {
        // Taking the lock once makes sure a reader between its check and its
        // wait does not miss the wake-up below.
        const std::lock_guard lock(mutex_);
    }
    dataReady_.notify_all();
    // Joined before the members are stopped, so no receive thread is inside a member's read()
    // during its stop(). Each join lasts until the read() in progress returns.
    for (auto& thread : pumpThreads_) {
        thread.join();
    }
    pumpThreads_.clear();
    for (const auto& member : members_) {
        member->stop();
    }
    {
        const std::lock_guard lock(mutex_);
        for (auto& queue : memberQueues_) {
            queue.clear();
        }
        pumpFailure_ = nullptr;
    }
    running_ = false;
}

} // namespace tovrin
