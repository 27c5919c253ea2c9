#pragma once

// Recordings of VMT620 instruments at 38,400 S/s as the engine writes them:
// 15-sample frames timed as the instrument source times them (anchor and
// measured period), each bridge channel scaled from its voltage by points,
// its voltage computed by the device from the chop table, pushed frame by
// frame through RecordingWriter with every voltage block recorded (merged by
// the writer, or one record pair per frame as recordings written before that
// merge hold them) or with the voltage blocks left out (verified).

#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "core/voltage_companion.h"
#include "paced_recording_writer.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

inline constexpr std::uint64_t kInstrumentRate = 38400;
inline constexpr std::size_t kInstrumentFrameSamples = 15;

// A bridge channel and its "/voltage" channel per instrument, in that order.
inline std::vector<tovrin::ChannelDescriptor> instrumentChannels(std::size_t instruments) {
    std::vector<tovrin::ChannelDescriptor> channels;
    for (std::size_t k = 0; k < instruments; ++k) {
        tovrin::ChannelDescriptor bridge;
        bridge.id = "VMT620-000" + std::to_string(k + 1) + "/bridge1";
        bridge.input = tovrin::InputKind::bridge;
        bridge.rate = {kInstrumentRate, 1};
        bridge.gain = 32;
        bridge.scale.revision = "bench-points";
        bridge.scale.valid = true;
        bridge.scale.voltageInput = true;
        bridge.scale.points = {{-100000.0, -5.0}, {0.0, 0.0}, {100000.0, 5.0}};
        bridge.bridgeLimitMvPerV = 2.0;
        tovrin::ChannelDescriptor voltage;
        voltage.id = bridge.id + tovrin::kVoltageChannelSuffix;
        voltage.input = tovrin::InputKind::voltage;
        voltage.rate = bridge.rate;
        voltage.gain = bridge.gain;
        voltage.calculated = true;
        voltage.deviceCalculated = true;
        voltage.deviceElectricalByChop = true;
        tovrin::DeviceElectricalTable table;
        table.rateMsps = static_cast<std::uint32_t>(kInstrumentRate * 1000);
        table.gain = bridge.gain;
        table.chop = true;
        table.points = {{-8000000.0, -250000.0}, {0.0, 10.0}, {8000000.0, 250020.0}};
        voltage.deviceElectrical = table;
        voltage.scale.revision = "bench-volts";
        voltage.scale.valid = true;
        voltage.scale.factor = 0.001; // nanovolts shown as microvolts, as the instrument source scales them
        channels.push_back(bridge);
        channels.push_back(voltage);
    }
    return channels;
}

enum class VoltageBlocks { recorded, recordedOnePairPerFrame, leftOut };

// `seconds` of every instrument: a slow signal with noise.
inline void writeInstrumentRecording(const std::string& path, std::size_t instruments, VoltageBlocks voltageBlocks,
                                     std::uint64_t seconds) {
    const std::vector<tovrin::ChannelDescriptor> channels = instrumentChannels(instruments);
    PacedRecordingWriter writer(path, "{\"schemaVersion\":5,\"channels\":[]}");
    std::uint32_t noise = 12345;
    const double period = 1.0 / double(kInstrumentRate);
    for (std::uint64_t first = 0; first < kInstrumentRate * seconds; first += kInstrumentFrameSamples) {
        for (std::size_t k = 0; k < instruments; ++k) {
            auto raw = std::make_shared<tovrin::SampleBlock>();
            raw->channelId = channels[2 * k].id;
            raw->firstIndex = first;
            raw->rate = {kInstrumentRate, 1};
            raw->timeAnchor = 5.0 + double(first) * period;
            raw->samplePeriod = period;
            raw->deviceTimeMs = static_cast<std::uint32_t>(first * 1000 / kInstrumentRate);
            std::vector<std::int32_t> codes(kInstrumentFrameSamples);
            for (std::size_t i = 0; i < kInstrumentFrameSamples; ++i) {
                noise = noise * 1664525u + 1013904223u;
                const double slow = 2.0e6 * std::sin(double(first + i) * period * 0.7 + double(k));
                codes[i] = static_cast<std::int32_t>(slow) + std::int32_t(noise >> 22) - 512;
            }
            raw->values = std::move(codes);
            tovrin::SampleBlockPtr volts =
                tovrin::deriveVoltageBlock(*raw, channels[2 * k], channels[2 * k + 1]);
            // A raw block pushed with its companion is written with its voltage block in one record.
            if (voltageBlocks != VoltageBlocks::recordedOnePairPerFrame) {
                raw->companion = volts;
            }
            writer.push(tovrin::SampleBlockPtr(raw));
            if (voltageBlocks != VoltageBlocks::leftOut) {
                writer.push(std::move(volts));
            }
        }
    }
    writer.finish();
}

} // namespace bench
