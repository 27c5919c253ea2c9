// A device for the configuration tests: it runs like the scripted source,
// reports the channel list the test keeps in `list`, applies its writes to
// that list (or lets the test do so through `afterWrite`), can fail its
// writes, and counts what reached it.
#pragma once

#include "scripted_source.h"

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

class DeviceFake final : public ScriptedSource {
public:
    DeviceFake(std::vector<tovrin::ChannelDescriptor> channels, std::shared_ptr<SourceScript> script)
        : ScriptedSource({}, std::move(script)), list(std::move(channels)) {}

    std::vector<tovrin::ChannelDescriptor> channels() const override { return list; }

    void configureInput(const std::string& id, const tovrin::InputConfiguration& configuration) override {
        write([&] {
            if (auto* channel = find(id)) {
                channel->rate = configuration.rate;
                channel->gain = configuration.gain;
                channel->sixWire = configuration.sixWire;
            }
        });
    }
    void setInputMode(const std::string& id, tovrin::MeasurementType type, std::optional<double> range) override {
        write([&] {
            if (auto* channel = find(id); channel && channel->measurementType) {
                channel->measurementType->current = type;
                if (range) {
                    channel->voltageLimit = range;
                }
            }
        });
    }
    void setExcitationVoltage(const std::string&, double) override { write([] {}); }
    void setBridgeSensor(const std::string& id, const tovrin::BridgeSettings& settings,
                         std::optional<std::uint32_t>) override {
        write([&] {
            if (auto* channel = find(id)) {
                channel->sensor.bridgeSettings = settings;
            }
        });
    }
    void writeCalibration(const tovrin::CalibrationPoints&, std::uint32_t) override { write([] {}); }
    tovrin::CalibrationPoints readCalibrationPoints() override {
        ++deviceCalls;
        return {{0.0, 0.0}};
    }
    tovrin::vmt620::DeviceCalibrationTable readCalibrationTable() override {
        ++deviceCalls;
        return {};
    }
    tovrin::vmt620::TedsReadResult readTeds() override {
        ++deviceCalls;
        tovrin::vmt620::TedsReadResult result;
        result.received = true;
        return result;
    }

    tovrin::ChannelDescriptor* find(const std::string& id) {
        for (auto& channel : list) {
            if (channel.id == id) {
                return &channel;
            }
        }
        return nullptr;
    }

    std::vector<tovrin::ChannelDescriptor> list;
    std::optional<std::string> failWrites; // every write fails with this text, after taking effect
    std::function<void(DeviceFake&)> afterWrite;
    int deviceCalls = 0; // writes and reads that reached the device

private:
    template <typename Apply>
    void write(Apply&& apply) {
        ++deviceCalls;
        apply();
        if (afterWrite) {
            afterWrite(*this);
        }
        if (failWrites) {
            throw std::runtime_error(*failWrites);
        }
    }
};

} // namespace testsupport
