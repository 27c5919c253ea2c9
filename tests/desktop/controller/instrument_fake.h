// An instrument for the stored-calibration and input tests: it reports the
// channel list the test keeps in `list` and applies input writes to it, keeps
// a portable-calibration record and a raw-code point table, and counts what
// was written to it. It never streams samples.
#pragma once

#include "tests/engine/scripted_source.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Setters change `list` in place, and channels() returns a copy of it, so a later call sees both
// the controller's writes and the test's own edits. The lookups go through find(), and a write to
// an unknown id still counts but changes no channel. The portable record is replaced on each save,
// while the point table stays as the test set it.
class InstrumentFake final : public ScriptedSource {
public:
    // The base gets no channels, as channels() answers from `list` instead. Its script is released
    // before any run starts.
    explicit InstrumentFake(std::vector<tovrin::ChannelDescriptor> channels)
        : ScriptedSource({}, releasedScript()), list(std::move(channels)) {}

    std::vector<tovrin::ChannelDescriptor> channels() const override { return list; }

    void configureInput(const std::string& id, const tovrin::InputConfiguration& configuration) override {
        ++inputWrites;
        if (auto* channel = find(id)) {
            channel->rate = configuration.rate;
            channel->gain = configuration.gain;
            channel->sixWire = configuration.sixWire;
        }
    }
    // A channel without a measurementType keeps its input and limit, though the call is counted.
    // Any type other than voltage or iepe selects the bridge input.
    void setInputMode(const std::string& id, tovrin::MeasurementType type, std::optional<double> range) override {
        ++inputWrites;
        auto* channel = find(id);
        if (!channel || !channel->measurementType) {
            return;
        }
        channel->measurementType->current = type;
        channel->input = type == tovrin::MeasurementType::voltage ? tovrin::InputKind::voltage
                         : type == tovrin::MeasurementType::iepe  ? tovrin::InputKind::iepe
                                                                  : tovrin::InputKind::bridge;
        // Without a range the earlier voltageLimit stays.
        if (range) {
            channel->voltageLimit = range;
        }
    }
    void setExcitationVoltage(const std::string&, double) override { ++inputWrites; }
    void setBridgeSensor(const std::string& id, const tovrin::BridgeSettings& settings,
                         std::optional<std::uint32_t> serial) override {
        ++inputWrites;
        if (auto* channel = find(id)) {
            channel->sensor.bridgeSettings = settings;
            // Without a serial the channel keeps its old one, whereas lastSensorSerial below
            // becomes empty.
            if (serial) {
                channel->sensor.serial = std::to_string(*serial);
            }
        }
        lastSensorSerial = serial;
    }
    // The points are dropped, so a later readCalibrationTable() still returns the test's `table`.
    void writeCalibration(const tovrin::CalibrationPoints&, std::uint32_t) override { ++tableWrites; }
    tovrin::vmt620::DeviceCalibrationTable readCalibrationTable() override {
        ++tableReads;
        return table;
    }
    bool supportsPortableCalibration() const override { return portableSupported; }
    std::optional<tovrin::vmt620::PortableCalibration> portableCalibration() const override { return record; }
    void savePortableCalibration(const tovrin::vmt620::PortableCalibration& saved) override {
        ++recordSaves;
        record = saved;
    }

    // The pointer leads into `list` and is invalid once the vector reallocates; with duplicate ids
    // the first wins.
    tovrin::ChannelDescriptor* find(const std::string& id) {
        for (auto& channel : list) {
            if (channel.id == id) {
                return &channel;
            }
        }
        return nullptr;
    }

    std::vector<tovrin::ChannelDescriptor> list;
    bool portableSupported = false;
    std::optional<tovrin::vmt620::PortableCalibration> record;
    tovrin::vmt620::DeviceCalibrationTable table;
    std::optional<std::uint32_t> lastSensorSerial;
    // Shared by four setters: one configureInput() and one setExcitationVoltage() give 2.
    int inputWrites = 0;
    int tableReads = 0;
    int tableWrites = 0;
    int recordSaves = 0;

private:
    // Static because it runs for the base initializer, before the members exist.
    static std::shared_ptr<SourceScript> releasedScript() {
        auto script = std::make_shared<SourceScript>();
        script->release();
        return script;
    }
};

} // namespace testsupport
