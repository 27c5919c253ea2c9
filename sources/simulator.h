#pragma once

#include "core/channel_table.h"
#include "core/data_source.h"
#include "sources/simulated_channels.h"
#include "sources/simulated_signals.h"
#include "core/steady_clock.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tovrin {

// The data source that stands in for real instruments. Mode 1 simulates the
// bridge instrument and the multi-type device; any other mode the bridge
// instrument alone. It has no thread: `read` paces itself by sleeping 10 ms
// and returns every sample that has fallen due since `start`, computed from
// fixed signal models; every block carries the simulated flag.
//
// Threads: the acquisition worker calls start, read and stop; everything else
// comes from the interface thread. The channel table, the produced counts and
// the running flag's transitions are guarded by one mutex, so `channels` is
// safe while `read` runs; simulated voltages are atomics and IEPE overrides
// have their own lock, as the user may change both during acquisition.
class Simulator final : public DataSource {
public:
    explicit Simulator(std::int32_t mode, std::shared_ptr<SteadyClock> clock = systemSteadyClock());
    ~Simulator() override;

    std::vector<ChannelDescriptor> channels() const override;
    void configureInput(const std::string& channelId, const InputConfiguration& configuration) override;
    void setInputMode(const std::string& channelId, MeasurementType type,
                      std::optional<double> voltageRangeVolts) override;
    void setExcitationVoltage(const std::string& channelId, double volts) override;
    void setBridgeSensor(const std::string& channelId, const BridgeSettings& settings,
                         std::optional<std::uint32_t> sensorSerial) override;
    // Stores the validated loading-calibration points; no channel's scale changes.
    void writeCalibration(const CalibrationPoints& points, std::uint32_t calibrationMode) override;
    CalibrationPoints readCalibrationPoints() override;
    void start() override;
    std::vector<SampleBlockPtr> read() override;
    void stop() override;

    // The most blocks a second of a channel at `rate`: one a read at most,
    // and a read comes at least one pacing interval after the last.
    static double mostBlocksPerSecond(const SampleRate& rate);

    // The input voltage of a simulated voltage channel; allowed while running.
    void setSimulatedVoltage(const std::string& channelId, double volts);
    std::optional<double> simulatedVoltage(const std::string& channelId) const;

    // A sine tone that replaces the built-in signal of an IEPE channel;
    // allowed while running.
    void setSimulatedIepe(const std::string& channelId, double rmsVolts, double frequencyHz);
    std::optional<double> simulatedIepeRms(const std::string& channelId) const;

private:
    // What `read` needs of one channel to compute its samples.
    struct BlockJob;

    ChannelDescriptor* findChannel(const std::string& channelId);
    const ChannelDescriptor* findChannel(const std::string& channelId) const;
    void refuseWhileRunning(const char* message) const;
    void applyInputMode(ChannelDescriptor& channel, MeasurementType type);
    SampleValues samplesFor(const BlockJob& job) const;

    ChannelTable channels_;
    std::map<std::string, SimulatedChannelState> channelStates_;
    // Built once at construction; only the values change afterwards.
    std::map<std::string, std::atomic<double>> simulatedVoltages_;
    mutable std::mutex iepeMutex_;
    std::map<std::string, SimulatedIepe> iepeOverrides_;
    std::map<std::string, std::uint64_t> producedCounts_;
    SteadyClock::TimePoint startInstant_{};
    std::atomic<bool> running_{false};
    CalibrationPoints storedCalibrationPoints_;

    std::shared_ptr<SteadyClock> clock_;
    // Guards the channel table, the channel states, the produced counts, the
    // start instant and the stored calibration points, and makes the
    // "refused while running" checks atomic with the change they protect.
    mutable std::mutex mutex_;
};

} // namespace tovrin
