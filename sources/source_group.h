#pragma once

#include "core/data_source.h"
#include "core/steady_clock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tovrin {

// What one read of a member returned, already on the group's time base.
using SourceBatch = std::vector<SampleBlockPtr>;
using MemberSources = std::vector<std::unique_ptr<DataSource>>;

// One or more independent instruments acting as a single data source.
//
// The members must be told apart: no channel id, device id, clock domain or
// sample group may occur in two of them. The group lists their channels one
// after the other, forwards each per-channel setting to the owning member
// (refused while running) and combines their excitation-preheat switches.
// Calibration, TEDS and portable-calibration operations keep the refusing
// base behaviour: callers address the member from `deviceFor` directly.
//
// Acquisition: a group of one reads its member on the caller's thread. A
// group of several starts the members concurrently, takes the earliest
// instant at which a start returned as its time base, and runs one receive
// thread per member that reads it, moves its blocks onto the time base and
// queues them; `read` hands out the queued batches of one member at a time,
// in turn. Every block leaving the group carries a time anchor.
//
// Threads: the acquisition worker calls start, read and stop; the interface
// thread calls everything else (under the engine's lock), also while the
// group runs, which is why `running_` is atomic. Only one thread ever reads a
// given member: the worker for a group of one, its receive thread otherwise.
class SourceGroup final : public DataSource {
public:
    static constexpr std::size_t kMaxQueuedBatches = 4096;
    static constexpr std::size_t kMaxBatchesPerRead = 32;
    static constexpr std::chrono::milliseconds kMergedReadWait{20};

    // Takes the members over and checks them; a refusal (invalid_argument)
    // destroys them with the unfinished group. The group starts stopped.
    explicit SourceGroup(MemberSources members, SteadyClockPtr clock = systemSteadyClock());
    // Stops, then destroys the members, the last one first.
    ~SourceGroup() override;

    std::vector<ChannelDescriptor> channels() const override;
    DataSource& deviceFor(const std::string& channelId) override;
    // With an empty id and one member, that member; otherwise what the first
    // member with this physical channel answers from its own `deviceFor`.
    DataSource& lookupDeviceFor(const std::string& channelId) override;
    void configureInput(const std::string& channelId, const InputConfiguration& configuration) override;
    void setInputMode(const std::string& channelId, MeasurementType type,
                      std::optional<double> voltageRangeVolts) override;
    void setExcitationVoltage(const std::string& channelId, double volts) override;
    void setBridgeSensor(const std::string& channelId, const BridgeSettings& settings,
                         std::optional<std::uint32_t> sensorSerial) override;
    bool supportsExcitationPreheat() const override;
    bool excitationPreheat() const override;
    void setExcitationPreheat(bool enabled) override;
    void start() override;
    std::vector<SampleBlockPtr> read() override;
    void stop() override;
    // The members' notes: a group of one asks its member; a group of
    // several hands out what the receive threads took after their reads.
    std::vector<SourceNote> takeNotes() override;

    // The channel list the group would have after removing the members of
    // the given devices and appending the new sources; changes nothing.
    std::vector<ChannelDescriptor> planDeviceChange(const MemberSources& newSources,
                                                    const std::vector<std::string>& removalDeviceIds) const;
    // Makes that change while stopped. The new sources are moved out of the
    // argument only when the change is accepted; a refusal leaves them with
    // the caller and the group as it was.
    void applyDeviceChange(MemberSources&& newSources, const std::vector<std::string>& removalDeviceIds);

    // The common zero of the members' clocks, set by the last start.
    SteadyClock::TimePoint timeBase() const { return timeBase_; }

private:
    struct ChangePlan {
        std::vector<bool> removed; // per current member
        std::vector<ChannelDescriptor> channels;
    };

    void refuseWhileRunning() const;
    ChangePlan planChange(const MemberSources& newSources, const std::vector<std::string>& removalDeviceIds) const;

    void resetQueues();
    void startSingleMember();
    void startMembersTogether();
    void pumpDevice(std::size_t memberIndex);
    std::vector<SampleBlockPtr> readMerged();
    bool anyBatchQueued() const;
    std::vector<SampleBlockPtr> takeNextBatches();

    MemberSources members_;
    std::vector<double> clockOffsets_;
    SteadyClock::TimePoint timeBase_{};
    std::uint64_t nextQueue_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<bool> stopRequested_{false};
    std::vector<std::thread> pumpThreads_;
    // Guards memberQueues_, pumpFailure_ and notes_.
    mutable std::mutex mutex_;
    std::condition_variable dataReady_;
    std::vector<std::deque<SourceBatch>> memberQueues_;
    std::exception_ptr pumpFailure_;
    std::vector<SourceNote> notes_;
    SteadyClockPtr clock_;
};

} // namespace tovrin
