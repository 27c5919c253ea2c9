#pragma once

// Recordings of VMT620 instruments at 38,400 S/s as the engine writes them:
// 15-sample frames timed as the instrument source times them (anchor and
// measured period), each bridge channel scaled on its voltage companion by
// the nameplate's electrical scale, its voltage computed by the device from
// its table for the fast rates (a point at code 0, as the instrument's tables have), with
// the metadata document the program writes for such channels; pushed frame by
// frame through RecordingWriter with every voltage block recorded (merged by
// the writer, or one record pair per frame as recordings written before that
// merge hold them) or with the voltage blocks left out (verified). The signal
// swings through zero, so some of its runs of codes cross the table's middle
// point as a loaded sensor's do.

#include "core/calibration.h"
#include "core/channel_descriptor.h"
#include "core/sample_block.h"
#include "core/voltage_companion.h"
#include "desktop/controller/recording_metadata_writer.h"
#include "paced_recording_writer.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace bench {

inline constexpr std::uint64_t kInstrumentRate = 38400;
inline constexpr std::size_t kInstrumentFrameSamples = 15;

// A bridge channel and its "/voltage" channel per instrument, in that order,
// as the instrument source describes them.
inline std::vector<tovrin::ChannelDescriptor> instrumentChannels(std::size_t instruments) {
    std::vector<tovrin::ChannelDescriptor> channels;
    for (std::size_t k = 0; k < instruments; ++k) {
        tovrin::ChannelDescriptor bridge;
        bridge.deviceId = "vmt620/VMT620-000" + std::to_string(k + 1);
        bridge.id = bridge.deviceId + "/ch1";
        bridge.name = "AI1";
        bridge.deviceName = "VMT620 · /dev/ttyACM" + std::to_string(k) + " · SN 000" + std::to_string(k + 1);
        bridge.groupId = bridge.deviceId + "/adc";
        bridge.clockId = bridge.deviceId + "/clock";
        bridge.input = tovrin::InputKind::bridge;
        bridge.rate = {kInstrumentRate, 1};
        bridge.gain = 32;
        bridge.sensor = {"bench-load-cell", "手动配置传感器", "1001", "kN", tovrin::BridgeSettings{47, 2.0, 50.0, true},
                         0, std::nullopt};
        bridge.bridgeExcitationVolts = 5.0;
        bridge.bridgeLimitMvPerV = 2.0;
        bridge.scale = tovrin::electricalScale({bridge.rate, bridge.gain, bridge.sixWire}, bridge.sensor, 5.0);
        tovrin::ChannelDescriptor voltage = bridge;
        voltage.id = bridge.id + tovrin::kVoltageChannelSuffix;
        voltage.name = "固件校准电压";
        voltage.calculated = true;
        voltage.deviceCalculated = true;
        voltage.deviceElectricalByChop = true;
        voltage.sensor = {"firmware-electrical", "设备电气标定", "A1", "µV", std::nullopt, 0, std::nullopt};
        voltage.bridgeExcitationVolts.reset();
        voltage.bridgeLimitMvPerV.reset();
        voltage.scale = {};
        voltage.scale.revision = "firmware-electrical-v1/7";
        voltage.scale.factor = 0.001; // nanovolts shown as microvolts
        voltage.scale.valid = true;
        // Codes and microvolts as the instrument's bank gives them (code × 256
        // and nanovolts as integers), slightly bent as a real converter is.
        tovrin::DeviceElectricalTable table;
        table.sequence = 7;
        table.profile = 1;
        table.rateMsps = static_cast<std::uint32_t>(kInstrumentRate * 1000);
        table.gain = bridge.gain;
        table.chop = false; // the bank of the fast rates, made without chopping
        table.points = {{-8388608.0, -156251.125},
                        {-4194304.0, -78124.5},
                        {0.0, 0.375},
                        {4194304.0, 78125.25},
                        {8388607.0, 156249.875}};
        voltage.deviceElectrical = table;
        channels.push_back(bridge);
        channels.push_back(voltage);
    }
    return channels;
}

// The metadata document the program writes when recording these channels.
inline std::string instrumentMetadata(const std::vector<tovrin::ChannelDescriptor>& channels) {
    tovrin::desktop::RecordingMetadataInputs inputs;
    inputs.softwareVersion = QStringLiteral("bench");
    inputs.realDevices = true;
    inputs.deviceInfo = QStringLiteral("VMT620 · 固件 0.17.12");
    inputs.createdAt = QDateTime(QDate(2026, 1, 5), QTime(9, 0), QTimeZone::utc());
    inputs.channels = channels;
    return tovrin::desktop::composeRecordingMetadata(inputs).toStdString();
}

enum class VoltageBlocks { recorded, recordedOnePairPerFrame, leftOut };

// `seconds` of every instrument: a slow swing through zero with noise.
inline void writeInstrumentRecording(const std::string& path, std::size_t instruments, VoltageBlocks voltageBlocks,
                                     std::uint64_t seconds) {
    const std::vector<tovrin::ChannelDescriptor> channels = instrumentChannels(instruments);
    PacedRecordingWriter writer(path, instrumentMetadata(channels));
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
