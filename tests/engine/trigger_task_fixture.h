#pragma once

// A trigger task driven the way the engine's worker drives it: each
// iteration delivers one block per channel (every sample of a watched channel
// through evaluateTrigger, or the block's samples through evaluateTriggerRun,
// first, then the block), then polls. Channels are
// scripted signals; the steady clock moves with the acquisition time, and a
// file being closed is waited for by joining the writer thread.

#include "engine/task_recorder.h"
#include "task_recorder_fixture.h"

#include <chrono>
#include <cmath>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace triggerfixture {

using Signal = std::function<double(double)>;

// A step signal: 0 before the first step, then the value of the latest step
// that has begun.
inline Signal steps(std::vector<std::pair<double, double>> changes) {
    return [changes = std::move(changes)](double t) {
        double value = 0.0;
        for (const auto& [from, level] : changes) {
            if (t + 1e-9 >= from) {
                value = level;
            }
        }
        return value;
    };
}

inline Signal timeItself() {
    return [](double t) { return t; };
}

struct Stream {
    std::string id;
    std::uint32_t rateHz = 100;
    Signal signal;
    double lag = 0.0;                            // delivers only samples this much behind
    std::optional<double> stopsAt;               // no samples from this time on
    std::vector<std::pair<double, double>> gaps; // [from, to): samples never delivered
    std::uint64_t next = 0;                      // next index to deliver
    std::uint64_t samplesPerBlock = 0;           // 0: whatever is due at each iteration
};

struct TriggerRig {
    TriggerRig() { rig.table.clear(); }

    // A channel of the table with a scripted signal.
    Stream& addChannel(const std::string& id, std::uint32_t rateHz, Signal signal) {
        tovrin::ChannelDescriptor descriptor = taskfixture::channel(id);
        descriptor.rate = {rateHz, 1};
        rig.table.push_back(descriptor);
        Stream& added = streams.emplace_back();
        added.id = id;
        added.rateHz = rateHz;
        added.signal = std::move(signal);
        return added;
    }

    Stream& stream(const std::string& id) {
        for (Stream& s : streams) {
            if (s.id == id) {
                return s;
            }
        }
        throw std::logic_error("no such stream");
    }

    void start(std::vector<std::string> recorded) {
        rig.recorder.startTriggered(rig.settings(std::move(recorded)), trigger, rig.table);
    }

    // One worker iteration at acquisition time `now`: every stream delivers
    // its samples up to `now` (minus its lag), then the task is polled.
    void iterate(double now) {
        // The steady clock stands at the acquisition time in whole nanoseconds.
        rig.clock->advance(std::chrono::nanoseconds(std::llround(now * 1e9) - std::llround(clockTime * 1e9)));
        clockTime = now;
        for (Stream& s : streams) {
            deliver(s, now);
        }
        rig.recorder.poll();
        const tovrin::TaskState polled = rig.recorder.status().state;
        if (fileOpen(polled) && !fileOpen(lastState)) {
            openedAt.push_back(now);
        }
        if (polled == tovrin::TaskState::Finalizing) {
            rig.writer.join(); // the writer closes the file by itself once told to stop
        }
        lastState = rig.recorder.status().state;
    }

    // Iterations on the grid of `period` seconds after the current time, the
    // last one at `until`.
    void runTo(double until, double period = 0.1) {
        for (long long k = std::llround(clockTime / period) + 1; k * period <= until + 1e-9; ++k) {
            iterate(k * period);
        }
    }

    std::vector<double> fileTimes(int number, const std::string& channel) {
        return taskfixture::readBack(rig.path("task-" + std::to_string(number) + ".tov")).times[channel];
    }

    taskfixture::Rig rig;
    tovrin::TriggerSettings trigger;
    std::deque<Stream> streams; // references stay valid as channels are added
    double clockTime = 0.0;
    std::vector<double> openedAt; // iterations at which a file opened
    bool wholeBlocks = false;     // a block's samples go to evaluateTriggerRun together
    tovrin::TaskState lastState = tovrin::TaskState::Idle;

private:
    static bool fileOpen(tovrin::TaskState state) {
        return state == tovrin::TaskState::Recording || state == tovrin::TaskState::Finalizing;
    }

    static double timeOf(const Stream& s, std::uint64_t index) {
        return static_cast<double>(index) / s.rateHz;
    }

    bool inGap(const Stream& s, double t) const {
        for (const auto& [from, to] : s.gaps) {
            if (t + 1e-9 >= from && t + 1e-9 < to) {
                return true;
            }
        }
        return false;
    }

    void deliver(Stream& s, double now) {
        const double until = now - s.lag;
        for (;;) {
            while (timeOf(s, s.next) <= until + 1e-9 && inGap(s, timeOf(s, s.next))) {
                ++s.next; // the index jump tells the engine a gap came
            }
            std::uint64_t end = s.next;
            while (timeOf(s, end) <= until + 1e-9 && !inGap(s, timeOf(s, end)) &&
                   !(s.stopsAt && timeOf(s, end) + 1e-9 >= *s.stopsAt) &&
                   (s.samplesPerBlock == 0 || end - s.next < s.samplesPerBlock)) {
                ++end;
            }
            if (end == s.next || (s.samplesPerBlock != 0 && end - s.next < s.samplesPerBlock &&
                                  timeOf(s, end) > until + 1e-9)) {
                return; // nothing due, or a fixed-size block not yet complete
            }
            sendBlock(s, s.next, end);
            s.next = end;
        }
    }

    void sendBlock(Stream& s, std::uint64_t from, std::uint64_t to) {
        auto block = std::make_shared<tovrin::SampleBlock>();
        block->channelId = s.id;
        block->firstIndex = from;
        block->rate = {s.rateHz, 1};
        tovrin::RealSamples values;
        for (std::uint64_t i = from; i < to; ++i) {
            values.push_back(s.signal(timeOf(s, i)));
        }
        block->values = std::move(values);
        const bool jumped = delivered(s) && from != expectedNext[s.id];
        expectedNext[s.id] = to;
        if (rig.recorder.watchesChannel(s.id)) {
            const std::uint64_t n = to - from;
            std::vector<std::uint8_t> usable(n);
            std::vector<std::uint8_t> afterGap(n);
            std::vector<double> times(n);
            std::vector<double> values(n);
            for (std::uint64_t i = 0; i < n; ++i) {
                values[i] = block->value(i);
                usable[i] = std::isfinite(values[i]) ? 1 : 0;
                afterGap[i] = i == 0 && jumped ? 1 : 0;
                times[i] = timeOf(s, from + i);
                if (!wholeBlocks) {
                    rig.recorder.evaluateTrigger(s.id, usable[i] != 0, afterGap[i] != 0, values[i], times[i]);
                }
            }
            if (wholeBlocks) {
                rig.recorder.evaluateTriggerRun(
                    s.id, tovrin::ConditionSampleRun{usable.data(), afterGap.data(), times.data(), values.data(), n});
            }
        }
        rig.recorder.ingestBlock(block, false);
    }

    bool delivered(const Stream& s) const { return expectedNext.count(s.id) != 0; }

    std::map<std::string, std::uint64_t> expectedNext;
};

} // namespace triggerfixture
