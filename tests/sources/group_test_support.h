#pragma once

// Small members for source-group tests: a fake data source with scripted
// batches and failures that records what it was asked, a clock that the
// tests move by hand and that reports the group's waits, and block builders.

#include "sources/source_group.h"

#include <QString>
#include <QStringList>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace grouptest {

using namespace std::chrono_literals;
using tovrin::ChannelDescriptor;
using tovrin::SampleBlock;
using tovrin::SampleBlockPtr;
using tovrin::SourceBatch;

inline ChannelDescriptor channel(const std::string& id, const std::string& device, const std::string& clock,
                                 const std::string& group, bool calculated = false) {
    ChannelDescriptor descriptor;
    descriptor.id = id;
    descriptor.deviceId = device;
    descriptor.clockId = clock;
    descriptor.groupId = group;
    descriptor.calculated = calculated;
    return descriptor;
}

// A raw block of four codes; without an anchor its time is firstIndex / 4800.
inline SampleBlockPtr rawBlock(const std::string& channelId, std::uint64_t firstIndex,
                               std::optional<double> anchor = std::nullopt,
                               std::optional<double> period = std::nullopt, SampleBlockPtr companion = nullptr) {
    auto block = std::make_shared<SampleBlock>();
    block->channelId = channelId;
    block->firstIndex = firstIndex;
    block->rate = tovrin::SampleRate{4800, 1};
    block->values = tovrin::RawSamples{1, 2, 3, 4};
    block->timeAnchor = anchor;
    block->samplePeriod = period;
    block->companion = std::move(companion);
    return block;
}

// `count` batches of one block each, numbered by their first index from `first`.
inline std::vector<SourceBatch> numberedBatches(const std::string& channelId, std::size_t count,
                                                std::uint64_t first = 0) {
    std::vector<SourceBatch> batches;
    for (std::size_t i = 0; i < count; ++i) {
        batches.push_back({rawBlock(channelId, first + i)});
    }
    return batches;
}

// "a1 a2 b1" for a read's blocks.
inline QString channelsOf(const std::vector<SampleBlockPtr>& blocks) {
    QStringList ids;
    for (const auto& block : blocks) {
        ids << QString::fromStdString(block->channelId);
    }
    return ids.join(' ');
}

// What members were asked, in one order across all members of a test.
class CallLog {
public:
    void add(const std::string& entry) {
        const std::lock_guard lock(mutex_);
        entries_ << QString::fromStdString(entry);
    }
    QStringList entries() const {
        const std::lock_guard lock(mutex_);
        return entries_;
    }
    QString joined() const { return entries().join(", "); }
    void clear() {
        const std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    mutable std::mutex mutex_;
    QStringList entries_;
};

inline std::string currentThreadName() {
    char name[64] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return name;
}

// Runs `callback` when the calling thread ends (after its other thread-local
// objects), so a test can tell that a receive thread has finished.
inline void atThreadExit(std::function<void()> callback) {
    struct Callbacks {
        std::vector<std::function<void()>> list;
        ~Callbacks() {
            for (auto& call : list) {
                call();
            }
        }
    };
    thread_local Callbacks callbacks;
    callbacks.list.push_back(std::move(callback));
}

// A member whose reads return scripted batches (or throw scripted failures).
// With nothing scripted, a read waits at most 1 ms for a delivery and returns
// nothing, as an instrument's read returns within a bounded time.
class FakeMember final : public tovrin::DataSource {
public:
    FakeMember(std::string name, std::vector<ChannelDescriptor> channels, std::shared_ptr<CallLog> log)
        : name_(std::move(name)), channels_(std::move(channels)), log_(std::move(log)),
          readerExit_(std::make_shared<ThreadEnd>()) {}
    ~FakeMember() override { record("destroyed"); }

    // Set up before the member is handed to a group.
    bool preheatCapable = false;
    std::atomic<bool> preheatOn{false};
    std::string setterFailure;  // thrown as logic_error by the four setters
    std::string preheatFailure; // thrown as runtime_error by setExcitationPreheat
    int startFailures = 0;      // the next starts that fail
    std::function<void()> onStart;

    std::vector<ChannelDescriptor> channels() const override { return channels_; }
    void configureInput(const std::string& channelId, const tovrin::InputConfiguration&) override {
        setter("configureInput", channelId);
    }
    void setInputMode(const std::string& channelId, tovrin::MeasurementType, std::optional<double>) override {
        setter("setInputMode", channelId);
    }
    void setExcitationVoltage(const std::string& channelId, double) override {
        setter("setExcitationVoltage", channelId);
    }
    void setBridgeSensor(const std::string& channelId, const tovrin::BridgeSettings&,
                         std::optional<std::uint32_t>) override {
        setter("setBridgeSensor", channelId);
    }
    bool supportsExcitationPreheat() const override { return preheatCapable; }
    bool excitationPreheat() const override { return preheatOn; }
    void setExcitationPreheat(bool enabled) override {
        record(enabled ? "preheat on" : "preheat off");
        if (!preheatFailure.empty()) {
            throw std::runtime_error(preheatFailure);
        }
        preheatOn = enabled;
    }

    void start() override {
        record("start");
        {
            const std::lock_guard lock(mutex_);
            startThread_ = std::this_thread::get_id();
            startThreadName_ = currentThreadName();
        }
        if (onStart) {
            onStart();
        }
        const std::lock_guard lock(mutex_);
        if (startFailures > 0) {
            --startFailures;
            throw std::runtime_error(name_ + " start failed");
        }
    }

    std::vector<SampleBlockPtr> read() override {
        std::unique_lock lock(mutex_);
        if (readThread_ != std::this_thread::get_id()) {
            readThread_ = std::this_thread::get_id();
            readThreadName_ = currentThreadName();
            atThreadExit([exit = readerExit_] { exit->mark(); });
        }
        if (script_.empty()) {
            idle_ = true;
            changed_.notify_all();
            changed_.wait_for(lock, 1ms, [this] { return !script_.empty(); });
            return {};
        }
        auto next = std::move(script_.front());
        script_.pop_front();
        if (const auto* failure = std::get_if<std::string>(&next)) {
            throw std::runtime_error(*failure);
        }
        return std::get<SourceBatch>(std::move(next));
    }

    void stop() override { record("stop"); }

    // The notes handed to the member, once, and on which thread.
    std::vector<tovrin::SourceNote> takeNotes() override {
        const std::lock_guard lock(mutex_);
        if (!notes_.empty()) {
            notesThread_ = std::this_thread::get_id();
        }
        return std::exchange(notes_, {});
    }

    // Test controls, usable while a receive thread reads the member.
    void deliver(const std::vector<SourceBatch>& batches) {
        const std::lock_guard lock(mutex_);
        script_.insert(script_.end(), batches.begin(), batches.end());
        idle_ = false;
        changed_.notify_all();
    }
    void note(tovrin::SourceNote note) {
        const std::lock_guard lock(mutex_);
        notes_.push_back(std::move(note));
    }
    std::thread::id notesThread() const {
        const std::lock_guard lock(mutex_);
        return notesThread_;
    }
    void failRead(const std::string& text) {
        const std::lock_guard lock(mutex_);
        script_.emplace_back(text);
        idle_ = false;
        changed_.notify_all();
    }
    // Returns once a read found the script empty: every batch delivered
    // before has been returned and the reader is back for more.
    void waitUntilIdle() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return idle_ && script_.empty(); });
    }
    // Returns once the thread that last read this member has ended.
    void waitForReaderEnd() { readerExit_->wait(); }
    std::thread::id startThread() const {
        const std::lock_guard lock(mutex_);
        return startThread_;
    }
    std::thread::id readThread() const {
        const std::lock_guard lock(mutex_);
        return readThread_;
    }
    // The names the threads carried, as top -H shows them.
    std::string startThreadName() const {
        const std::lock_guard lock(mutex_);
        return startThreadName_;
    }
    std::string readThreadName() const {
        const std::lock_guard lock(mutex_);
        return readThreadName_;
    }

private:
    struct ThreadEnd {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        void mark() {
            const std::lock_guard lock(mutex);
            done = true;
            ended.notify_all();
        }
        void wait() {
            std::unique_lock lock(mutex);
            ended.wait(lock, [this] { return done; });
        }
    };

    void record(const std::string& what) const {
        if (log_) {
            log_->add(name_ + " " + what);
        }
    }
    void setter(const char* operation, const std::string& channelId) {
        record(std::string(operation) + " " + channelId);
        if (!setterFailure.empty()) {
            throw std::logic_error(setterFailure);
        }
    }

    const std::string name_;
    const std::vector<ChannelDescriptor> channels_;
    const std::shared_ptr<CallLog> log_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::variant<SourceBatch, std::string>> script_;
    bool idle_ = false;
    std::thread::id startThread_;
    std::thread::id readThread_;
    std::vector<tovrin::SourceNote> notes_;
    std::thread::id notesThread_;
    std::string startThreadName_;
    std::string readThreadName_;
    std::shared_ptr<ThreadEnd> readerExit_;
};

// A member named after its letter: channels "<x>1" and "<x>2" on device,
// clock and sample group "dev-<x>", "clk-<x>", "grp-<x>".
inline std::unique_ptr<FakeMember> member(const std::string& letter, std::shared_ptr<CallLog> log = nullptr) {
    const std::string device = "dev-" + letter;
    return std::make_unique<FakeMember>(
        letter,
        std::vector<ChannelDescriptor>{channel(letter + "1", device, "clk-" + letter, "grp-" + letter),
                                       channel(letter + "2", device, "clk-" + letter, "grp-" + letter)},
        std::move(log));
}

// A hand-moved clock that also reports how the group uses it: it counts
// `now` calls (the instants a concurrent start takes), remembers the last
// wait's deadline, can run a hook when a wait begins and can let waits run
// out at once instead of polling.
class StepClock final : public tovrin::SteadyClock {
public:
    TimePoint now() override {
        const std::lock_guard lock(mutex_);
        ++nowCalls_;
        changed_.notify_all();
        return now_;
    }
    void sleepFor(std::chrono::nanoseconds duration) override { advance(duration); }
    void advance(std::chrono::nanoseconds duration) {
        const std::lock_guard lock(mutex_);
        now_ += duration;
    }
    TimePoint peek() const {
        const std::lock_guard lock(mutex_);
        return now_;
    }
    int nowCalls() const {
        const std::lock_guard lock(mutex_);
        return nowCalls_;
    }
    void waitForNowCalls(int count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return nowCalls_ >= count; });
    }
    // Whether a wait that is not satisfied at once jumps to its deadline.
    void setExpireWaits(bool expire) {
        const std::lock_guard lock(mutex_);
        expireWaits_ = expire;
    }
    // Runs once, on the waiting thread, when the next wait begins.
    void onNextWait(std::function<void()> hook) {
        const std::lock_guard lock(mutex_);
        onNextWait_ = std::move(hook);
    }
    std::optional<std::chrono::nanoseconds> lastWaitLength() const {
        const std::lock_guard lock(mutex_);
        return lastWaitLength_;
    }

    bool waitUntil(std::condition_variable& condition, std::unique_lock<std::mutex>& lock, TimePoint deadline,
                   const std::function<bool()>& done) override {
        std::function<void()> hook;
        bool expire = false;
        {
            const std::lock_guard own(mutex_);
            lastWaitLength_ = deadline - now_;
            hook = std::move(onNextWait_);
            onNextWait_ = nullptr;
            expire = expireWaits_;
        }
        if (hook) {
            hook();
        }
        if (expire) {
            if (!done()) {
                const std::lock_guard own(mutex_);
                now_ = std::max(now_, deadline);
            }
            return done();
        }
        return SteadyClock::waitUntil(condition, lock, deadline, done);
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    TimePoint now_{std::chrono::hours(1)};
    int nowCalls_ = 0;
    bool expireWaits_ = false;
    std::function<void()> onNextWait_;
    std::optional<std::chrono::nanoseconds> lastWaitLength_;
};

// The members of a group, built by the test and then handed over, with raw
// pointers kept for steering them.
struct Members {
    tovrin::MemberSources owned;
    std::vector<FakeMember*> fakes;

    FakeMember& add(std::unique_ptr<FakeMember> fake) {
        fakes.push_back(fake.get());
        owned.push_back(std::move(fake));
        return *fakes.back();
    }
};

} // namespace grouptest
