// A data source whose channels deliver exactly the samples the hand-driven
// clock has let pass since the source started, each at the level the test
// set for its channel, so that task windows, countdowns and rounds follow the
// clock. The test advances the clock and waits until the engine has
// processed everything up to the new moment.
#pragma once

#include "core/data_source.h"
#include "tests/core/math_block_fixtures.h"
#include "tests/support/manual_clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

class ClockedFeed {
public:
    explicit ClockedFeed(std::shared_ptr<ManualClock> clock) : clock_(std::move(clock)) {}

    const std::shared_ptr<ManualClock>& clock() const { return clock_; }

    void setLevel(const std::string& channelId, std::int32_t code) {
        const std::lock_guard lock(mutex_);
        levels_[channelId] = code;
    }
    // The channel delivers nothing from now on.
    void silence(const std::string& channelId) {
        const std::lock_guard lock(mutex_);
        silent_.push_back(channelId);
    }
    // The next read fails with the text.
    void failWith(const std::string& text) {
        const std::lock_guard lock(mutex_);
        failure_ = text;
    }

    // Moves the clock on and, while a run lasts, waits until the worker has
    // processed every sample up to the new moment.
    void advance(std::chrono::milliseconds step) {
        clock_->advance(step);
        std::unique_lock lock(mutex_);
        if (!running_) {
            return;
        }
        const std::uint64_t target = dueSamples();
        if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] {
                return !running_ || (generated_ >= target && reads_ > readsAtGeneration_);
            })) {
            throw std::runtime_error("clocked source: the worker never got there");
        }
    }
    // Advances in steps of at most `step`, like a live stream would arrive.
    void run(std::chrono::milliseconds total, std::chrono::milliseconds step = std::chrono::milliseconds(40)) {
        while (total.count() > 0) {
            const auto next = std::min(step, total);
            advance(next);
            total -= next;
        }
    }
    // Blocks until the source has been started `count` times in all.
    void waitForStarts(int count) {
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(60), [&] { return starts_ >= count; })) {
            throw std::runtime_error("clocked source: never started");
        }
    }
    int starts() const {
        const std::lock_guard lock(mutex_);
        return starts_;
    }

private:
    friend class ClockedSource;
    static constexpr std::uint64_t kRate = 4800;

    std::uint64_t dueSamples() const {
        const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(clock_->now() - start_).count();
        return static_cast<std::uint64_t>(since) * kRate / 1000000000ULL;
    }

    std::shared_ptr<ManualClock> clock_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::int32_t> levels_;
    std::vector<std::string> silent_;
    std::string failure_;
    tovrin::SteadyClock::TimePoint start_{};
    bool running_ = false;
    int starts_ = 0;
    std::uint64_t generated_ = 0;
    int reads_ = 0;
    int readsAtGeneration_ = 0;
};

class ClockedSource : public tovrin::DataSource {
public:
    ClockedSource(std::vector<tovrin::ChannelDescriptor> channels, std::shared_ptr<ClockedFeed> feed)
        : channels_(std::move(channels)), feed_(std::move(feed)) {}

    std::vector<tovrin::ChannelDescriptor> channels() const override { return channels_; }
    void configureInput(const std::string&, const tovrin::InputConfiguration&) override {}

    void start() override {
        const std::lock_guard lock(feed_->mutex_);
        feed_->start_ = feed_->clock_->now();
        feed_->generated_ = 0;
        feed_->running_ = true;
        ++feed_->starts_;
        feed_->changed_.notify_all();
    }

    std::vector<tovrin::SampleBlockPtr> read() override {
        std::unique_lock lock(feed_->mutex_);
        ++feed_->reads_;
        feed_->changed_.notify_all();
        if (!feed_->failure_.empty()) {
            const std::string text = std::move(feed_->failure_);
            feed_->failure_.clear();
            throw std::runtime_error(text);
        }
        const std::uint64_t due = feed_->dueSamples();
        if (due <= feed_->generated_) {
            // Nothing new: the worker waits briefly for the clock to move.
            feed_->changed_.wait_for(lock, std::chrono::milliseconds(1));
            return {};
        }
        std::vector<tovrin::SampleBlockPtr> blocks;
        const std::uint64_t first = feed_->generated_;
        for (const tovrin::ChannelDescriptor& channel : channels_) {
            if (std::find(feed_->silent_.begin(), feed_->silent_.end(), channel.id) != feed_->silent_.end()) {
                continue;
            }
            const std::int32_t level = feed_->levels_.count(channel.id) ? feed_->levels_[channel.id] : 0;
            blocks.push_back(tovrin::testing::rawBlock(channel.id, first, due - first,
                                                       [level](std::uint64_t) { return level; }));
        }
        feed_->generated_ = due;
        feed_->readsAtGeneration_ = feed_->reads_;
        return blocks;
    }

    void stop() override {
        const std::lock_guard lock(feed_->mutex_);
        feed_->running_ = false;
        feed_->changed_.notify_all();
    }

private:
    std::vector<tovrin::ChannelDescriptor> channels_;
    std::shared_ptr<ClockedFeed> feed_;
};

} // namespace testsupport
