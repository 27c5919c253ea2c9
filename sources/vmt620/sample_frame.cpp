/*
 * Decodes one streamed sample frame, raw or electrical, and counts the frames missing between two
 * sequence numbers. The parser keeps no state and refuses a frame whose count, header or validity
 * mask do not agree; continuity lives in the tracker the caller passes in, separately from
 * parsing.
 */
#include "sources/vmt620/sample_frame.h"

#include "sources/vmt620/response_type.h"
#include "sources/vmt620/wire_bytes.h"

#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr std::size_t kFrameLength = 140;
constexpr std::size_t kCodesOffset = 12;
constexpr std::size_t kElectricalOffset = 72;

// Bit 0 is a mark, not part of the count: codes 30 and 31 both mean 15 samples. Codes 0 and 1
// stand for a full raw frame of 32, which an electrical frame cannot hold and is refused for.
std::uint8_t sampleCount(std::uint8_t countCode) {
    return countCode <= 1 ? static_cast<std::uint8_t>(kRawSampleSlots) : static_cast<std::uint8_t>(countCode >> 1);
}

} // namespace

SampleFrame parseSampleFrame(std::span<const std::uint8_t> frame) {
    const bool electrical = !frame.empty() && frame[0] == typeByte(ResponseType::electricalSamples);
    requireFrameShape(frame, kFrameLength,
                      electrical ? typeByte(ResponseType::electricalSamples) : typeByte(ResponseType::rawSamples));
    const std::uint8_t count = sampleCount(frame[1]);
    if (count > kRawSampleSlots) {
        throw std::invalid_argument("Invalid VMT620 sample count");
    }
    if (electrical && (count > kElectricalSampleSlots || frame[134] > 1 || frame[135] != 1)) {
        throw std::invalid_argument("Invalid electrical sample header");
    }
    SampleFrame sample;
    sample.sequence = readU16(frame, 2);
    sample.deviceMs = readU32(frame, 4);
    sample.reserved = readU32(frame, 8);
    sample.countCode = frame[1];
    sample.count = count;
    sample.electrical = electrical;
    if (!electrical) {
        // Copies the 32 slots whatever the count, so entries from count on are not samples; in an
        // electrical frame they stay zero.
        for (std::size_t i = 0; i < kRawSampleSlots; ++i) {
            sample.codes[i] = readI32(frame, kCodesOffset + 4 * i);
        }
        return sample;
    }
    for (std::size_t i = 0; i < count; ++i) {
        sample.codes[i] = readI32(frame, kCodesOffset + 4 * i);
    }
    const std::uint16_t mask = readU16(frame, 132);
    const std::uint32_t tableSequence = readU32(frame, 136);
    // A set bit at or above the count would vouch for a value that is not there: with 3 samples,
    // mask 0b1001 leaves 1 after the shift and is refused.
    const bool maskBeyondCount = (mask >> count) != 0;
    if (maskBeyondCount || (mask != 0 && tableSequence == 0)) {
        throw std::invalid_argument("Invalid electrical validity mask/sequence");
    }
    sample.validityMask = mask;
    sample.tableSequence = tableSequence;
    sample.bank = frame[134];
    for (std::size_t i = 0; i < count; ++i) {
        sample.electricalValues[i] = readI32(frame, kElectricalOffset + 4 * i);
    }
    return sample;
}

std::uint32_t checkFrameSequence(FrameSequenceTracker& tracker, std::uint16_t sequence) {
    std::uint32_t lost = 0;
    if (tracker.hasLast) {
        // The cast keeps the difference modulo 65536, so a wrap is an ordinary step: from 65535 to
        // 1 is 2, one frame lost. From 10 back to 9 is 65535, which the next test takes as
        // reversed.
        const std::uint32_t step = static_cast<std::uint16_t>(sequence - tracker.lastSequence);
        if (step == 0 || step > 0x8000) {
            throw std::runtime_error("Duplicate or reversed sample frame sequence");
        }
        lost = step - 1;
    }
    tracker.lastSequence = sequence;
    tracker.hasLast = true;
    return lost;
}

} // namespace tovrin::vmt620
