#pragma once

// Streaming sources on the scripted instrument: sample frames to stream, the
// opcodes a step sent, and a source started at a chosen rate.

#include "source_fixture.h"

#include "core/sample_block.h"

#include <QList>

#include <cstdint>
#include <memory>
#include <vector>

namespace vmt620_test {

// 32 raw codes (0x82), counted as full.
inline testsupport::FakeSampleFrame rawFrame(std::uint16_t sequence, std::uint32_t deviceMs,
                                             std::uint8_t countCode = 0) {
    testsupport::FakeSampleFrame frame;
    frame.sequence = sequence;
    frame.deviceMs = deviceMs;
    frame.countCode = countCode;
    for (int i = 0; i < 32; ++i) {
        frame.codes.push_back(1000 * sequence + i);
    }
    return frame;
}

// An electrical frame (0x8D) of count samples, every value valid, bank and
// table sequence as the default instrument expects at fast rates.
inline testsupport::FakeSampleFrame electricalFrame(std::uint16_t sequence, std::uint32_t deviceMs,
                                                    std::size_t count = 15) {
    testsupport::FakeSampleFrame frame;
    frame.electrical = true;
    frame.sequence = sequence;
    frame.deviceMs = deviceMs;
    frame.countCode = static_cast<std::uint8_t>(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        frame.codes.push_back(static_cast<std::int32_t>(100 * i));
        frame.electricalValues.push_back(static_cast<std::int32_t>(2000 * i));
    }
    frame.validityMask = static_cast<std::uint16_t>((1U << count) - 1);
    frame.tableSequence = 7;
    frame.bank = 1;
    return frame;
}

inline QList<int> opcodesFrom(const testsupport::FakeInstrument& instrument, std::size_t first) {
    QList<int> list;
    const auto all = instrument.opcodes();
    for (std::size_t i = first; i < all.size(); ++i) {
        list.append(all[i]);
    }
    return list;
}

inline std::vector<double> realValues(const tovrin::SampleBlock& block) {
    return std::get<tovrin::RealSamples>(block.values);
}

inline std::vector<std::int32_t> rawValues(const tovrin::SampleBlock& block) {
    return std::get<tovrin::RawSamples>(block.values);
}

// A connected source of the given firmware at rateMsps, not yet started.
struct StreamingBench : SourceBench {
    StreamingBench(std::uint8_t major, std::uint8_t minor, std::uint8_t patch, std::uint32_t rateMsps) {
        firmware(major, minor, patch);
        instrument->state.configuration.rateMsps = rateMsps;
        source = connect();
        connected = instrument->commands().size();
    }
    // Starts and streams the frames, all delivered at the first read.
    void startWith(const std::vector<testsupport::FakeSampleFrame>& frames) {
        instrument->stream(frames, frames.size());
        source->start();
    }
    std::unique_ptr<tovrin::vmt620::Source> source;
    std::size_t connected = 0;
};

} // namespace vmt620_test
