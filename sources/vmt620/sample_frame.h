#pragma once

// Sample frames streamed while acquiring, and the continuity of their
// 16-bit frame sequence.

#include <array>
#include <cstdint>
#include <span>

namespace tovrin::vmt620 {

inline constexpr std::size_t kRawSampleSlots = 32;
inline constexpr std::size_t kElectricalSampleSlots = 15;

struct SampleFrame {
    std::uint16_t sequence = 0;
    std::uint32_t deviceMs = 0;
    std::uint32_t reserved = 0;
    std::uint8_t countCode = 0; // bit 0: the instrument marks every sample invalid
    std::array<std::int32_t, kRawSampleSlots> codes{};
    std::uint8_t count = 0;
    bool electrical = false; // an 0x8D frame with electrical values
    std::array<std::int32_t, kElectricalSampleSlots> electricalValues{}; // nanovolts
    std::uint16_t validityMask = 0; // bit i: electrical value i is valid
    std::uint32_t tableSequence = 0;
    std::uint8_t bank = 0;
};

// 0x82 or 0x8D, 140 bytes.
SampleFrame parseSampleFrame(std::span<const std::uint8_t> frame);

// Whether the instrument marked every sample of the frame invalid.
constexpr bool samplesMarkedInvalid(const SampleFrame& frame) {
    return (frame.countCode & 1U) != 0;
}

struct FrameSequenceTracker {
    std::uint16_t lastSequence = 0;
    bool hasLast = false;
};

// The number of frames lost since the previous one. A repeated frame or one
// from the past throws std::runtime_error and leaves the tracker unchanged.
std::uint32_t checkFrameSequence(FrameSequenceTracker& tracker, std::uint16_t sequence);

} // namespace tovrin::vmt620
