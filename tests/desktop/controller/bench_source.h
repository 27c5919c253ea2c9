// A scripted source that behaves as one instrument towards the calibration
// operations: it keeps bridge sensor settings, a stored point table and
// optionally a portable calibration, can keep its excitation on, and fails
// the writes a test asks it to. Samples come from the scripted source.
#pragma once

#include "core/calibration.h"
#include "core/data_source.h"
#include "core/units.h"
#include "tests/engine/scripted_source.h"

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Simulates an instrument's settings and stored calibrations while passing start, read and stop on
// to a scripted source. The state sits in a shared object, so a test can set switches and failures
// in it beforehand and inspect counters and stored data afterwards, even though the source itself
// has been handed over. Writes change this state directly, and a change to a channel shows in the
// next call of channels().
struct BenchState {
    std::vector<tovrin::ChannelDescriptor> channels;
    bool portableSupported = true;
    std::optional<tovrin::vmt620::PortableCalibration> portable;
    int portableSaves = 0;
    bool preheatSupported = true;
    bool preheatOn = false;
    tovrin::CalibrationPoints storedPoints;
    std::uint32_t storedMode = 0;
    int calibrationWrites = 0;
    bool refuseCalibrationWrite = false;
    // The device keeps the new settings, then fails the read-back.
    bool failSensorReadBack = false;
};

class BenchSource final : public tovrin::DataSource {
public:
    BenchSource(std::unique_ptr<ScriptedSource> inner, std::shared_ptr<BenchState> state)
        : inner_(std::move(inner)), state_(std::move(state)) {}

    std::vector<tovrin::ChannelDescriptor> channels() const override { return state_->channels; }
    void configureInput(const std::string&, const tovrin::InputConfiguration&) override {}
    void setBridgeSensor(const std::string& channelId, const tovrin::BridgeSettings& settings,
                         std::optional<std::uint32_t> sensorSerial) override {
        // An unknown channel and one that is not a bridge are refused alike, before anything is
        // changed.
        tovrin::ChannelDescriptor* channel = find(channelId);
        if (channel == nullptr || channel->input != tovrin::InputKind::bridge) {
            throw std::invalid_argument("请选择桥式通道");
        }
        channel->sensor.bridgeSettings = tovrin::validateBridgeSensor(settings);
        channel->sensor.unit = tovrin::unitSymbol(settings.unitCode);
        // Without a serial number the channel keeps the one it had.
        if (sensorSerial) {
            channel->sensor.serial = std::to_string(*sensorSerial);
        }
        // Must stay after the assignments: the caller sees an exception although the new settings
        // are already in place.
        if (state_->failSensorReadBack) {
            throw std::runtime_error("Sensor readback differs");
        }
    }
    void writeCalibration(const tovrin::CalibrationPoints& points, std::uint32_t mode) override {
        // Counted before the refusal, so the counter shows attempts, not successes. A refused
        // write leaves the stored points and mode as they were.
        ++state_->calibrationWrites;
        if (state_->refuseCalibrationWrite) {
            throw std::runtime_error("设备拒绝写入标定");
        }
        state_->storedPoints = points;
        state_->storedMode = mode;
    }
    bool supportsPortableCalibration() const override { return state_->portableSupported; }
    std::optional<tovrin::vmt620::PortableCalibration> portableCalibration() const override {
        return state_->portable;
    }
    void savePortableCalibration(const tovrin::vmt620::PortableCalibration& record) override {
        // Counts each save, so a test can tell a repeated save of the same record from a single
        // one.
        ++state_->portableSaves;
        state_->portable = record;
    }
    bool supportsExcitationPreheat() const override { return state_->preheatSupported; }
    bool excitationPreheat() const override { return state_->preheatOn; }
    void setExcitationPreheat(bool enabled) override { state_->preheatOn = enabled; }
    void start() override { inner_->start(); }
    std::vector<tovrin::SampleBlockPtr> read() override { return inner_->read(); }
    void stop() override { inner_->stop(); }

private:
    // Returns the first match, or null if there is none. The pointer leads into the shared channel
    // list, so changes through it are lasting, but it becomes invalid if the list is resized.
    tovrin::ChannelDescriptor* find(const std::string& id) {
        for (tovrin::ChannelDescriptor& channel : state_->channels) {
            if (channel.id == id) {
                return &channel;
            }
        }
        return nullptr;
    }

    std::unique_ptr<ScriptedSource> inner_;
    std::shared_ptr<BenchState> state_;
};

} // namespace testsupport
