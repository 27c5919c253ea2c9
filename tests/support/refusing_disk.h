// A disk for the recording writer that takes a file's bytes up to a chosen
// offset and then refuses every write with the system's reason, as a disk
// that fills up or fails does: the write that reaches the offset is taken in
// part, the next one fails. Until it is set to refuse (refuseFrom) it takes
// everything. It can also hold every write until the test lets it go on, as
// a slow disk holds a writer that finishes its file.
#pragma once

#include "recording/exclusive_file_output.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>

#include <unistd.h>

namespace tovrin::test {

class RefusingDisk {
public:
    explicit RefusingDisk(int error) : state_(std::make_shared<State>()) { state_->error = error; }

    // From this many bytes of the file on, writes fail.
    void refuseFrom(std::uint64_t offset) { state_->limit.store(offset); }
    // From the bytes written so far on.
    void refuseNow() { state_->limit.store(state_->written.load()); }
    std::uint64_t written() const { return state_->written.load(); }
    // Writes wait from now until release.
    void hold() {
        const std::lock_guard lock(state_->mutex);
        state_->held = true;
    }
    void release() {
        {
            const std::lock_guard lock(state_->mutex);
            state_->held = false;
        }
        state_->released.notify_all();
    }

    FileWrite write() const {
        return [state = state_](int descriptor, const void* bytes, std::size_t count) -> ssize_t {
            {
                std::unique_lock lock(state->mutex);
                state->released.wait(lock, [&state] { return !state->held; });
            }
            const std::uint64_t taken = state->written.load();
            const std::uint64_t limit = state->limit.load();
            if (taken >= limit) {
                errno = state->error;
                return -1;
            }
            const auto allowed = static_cast<std::size_t>(std::min<std::uint64_t>(count, limit - taken));
            const ssize_t done = ::write(descriptor, bytes, allowed);
            if (done > 0) {
                state->written += static_cast<std::uint64_t>(done);
            }
            return done;
        };
    }

private:
    struct State {
        int error = ENOSPC;
        std::atomic<std::uint64_t> limit{std::numeric_limits<std::uint64_t>::max()};
        std::atomic<std::uint64_t> written{0};
        std::mutex mutex;
        std::condition_variable released;
        bool held = false;
    };
    std::shared_ptr<State> state_;
};

} // namespace tovrin::test
