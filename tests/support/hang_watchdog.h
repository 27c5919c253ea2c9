#pragma once

// Ends the test process as a failure when the scope it guards does not end
// in time. A test of a hang cannot rely on a check after the hanging call:
// a call that never returns stops the run instead of failing it. The limit
// measures nothing; it only has to be far above what a healthy run needs on
// a loaded machine under the sanitizers.

#include <QtGlobal>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tovrin::test {

class HangWatchdog {
public:
    explicit HangWatchdog(std::string what, std::chrono::seconds limit = std::chrono::seconds(60))
        : what_(std::move(what)), thread_([this, limit] { watch(limit); }) {}
    ~HangWatchdog() {
        {
            const std::lock_guard lock(mutex_);
            ended_ = true;
        }
        ended_changed_.notify_all();
        thread_.join();
    }
    HangWatchdog(const HangWatchdog&) = delete;
    HangWatchdog& operator=(const HangWatchdog&) = delete;

private:
    void watch(std::chrono::seconds limit) {
        std::unique_lock lock(mutex_);
        if (!ended_changed_.wait_for(lock, limit, [this] { return ended_; })) {
            qFatal("hung: %s did not end within %lld s", what_.c_str(), static_cast<long long>(limit.count()));
        }
    }

    std::string what_;
    std::mutex mutex_;
    std::condition_variable ended_changed_;
    bool ended_ = false;
    std::thread thread_; // last: it starts watching once the rest exists
};

} // namespace tovrin::test
