/*
 * Decodes one bank of the electrical calibration from its frame and, as a separate step, checks
 * that two decoded banks can serve as a pair. Parsing verifies the checksum, the header ranges and
 * the agreement of presence, sequence and count, but accepts an absent bank and does not judge
 * gain, rate or point values. Those conditions belong to validateElectricalBanks, so a caller that
 * needs usable values has to run both.
 */
#include "sources/vmt620/electrical_table.h"

#include "sources/vmt620/device_crc32.h"
#include "sources/vmt620/response_type.h"
#include "sources/vmt620/wire_bytes.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

constexpr std::size_t kFrameLength = 116;
constexpr std::size_t kCrcOffset = 112;
constexpr std::size_t kElectricalPointsOffset = 24;
// Eleven points of 8 bytes from offset 24 end at 24 + 88 = 112, exactly where the checksum begins,
// so this limit also keeps point reads out of the checksum.
constexpr std::size_t kMaxPoints = 11;
constexpr std::uint8_t kMaxCommitState = 3;
constexpr std::uint32_t kChopRateLimitMsps = 50000;
// 8388607 x 256, the top signed 24-bit code in the table's scale; one code more would overflow a
// signed 32-bit value.
constexpr std::int32_t kMaxScaledCode = 0x7FFFFF00;
constexpr std::int32_t kMaxNanovolts = 250000000;

bool isDeviceRate(std::uint32_t rateMsps) {
    return std::find(std::begin(kDeviceRatesMsps), std::end(kDeviceRatesMsps), rateMsps) !=
           std::end(kDeviceRatesMsps);
}

// Checks one bank against the position it was passed in. An absent bank parses without points and
// therefore fails the two-point minimum here.
void validateBank(const ElectricalTableBank& table, std::uint8_t bank) {
    const bool chopped = bank == 0;
    // The limit itself belongs to bank 0: 50000 is accepted there only, and the next device rate,
    // 60000, in bank 1 only.
    const bool rateFits = isDeviceRate(table.rateMsps) &&
                          (chopped ? table.rateMsps <= kChopRateLimitMsps : table.rateMsps > kChopRateLimitMsps);
    const bool conditions = table.bank == bank && table.chop == chopped && table.gain == 32 && table.profile == 1 &&
                            table.reserved == 0 && table.points.size() >= 2 &&
                            table.points.size() <= kMaxPoints && rateFits;
    if (!conditions) {
        throw std::invalid_argument("Invalid electrical bank conditions");
    }
    for (std::size_t i = 0; i < table.points.size(); ++i) {
        const auto& [code, nanovolts] = table.points[i];
        // The code needs no lower limit: the smallest 32-bit value is already -8388608 x 256.
        bool valid = code <= kMaxScaledCode && nanovolts >= -kMaxNanovolts && nanovolts <= kMaxNanovolts;
        // Both columns must rise strictly, so no two points share a code and a line between
        // neighbours has neither zero width nor zero slope.
        if (i > 0) {
            valid = valid && code > table.points[i - 1].first && nanovolts > table.points[i - 1].second;
        }
        if (!valid) {
            throw std::invalid_argument("Invalid electrical bank points");
        }
    }
}

} // namespace

ElectricalTableBank parseElectricalTable(std::span<const std::uint8_t> frame) {
    requireFrameShape(frame, kFrameLength, typeByte(ResponseType::electricalTable));
    // Checked before any field is used. Damage in transit gives std::runtime_error, while an
    // intact frame with impossible contents gives std::invalid_argument below.
    if (deviceCrc32(frame.data(), kCrcOffset) != readU32(frame, kCrcOffset)) {
        throw std::runtime_error("Electrical table CRC mismatch");
    }
    const std::uint8_t bank = frame[1];
    const std::uint8_t present = frame[2];
    const std::uint8_t count = frame[3];
    const std::uint8_t commitState = frame[19];
    if (bank > 1 || present > 1 || count > kMaxPoints || commitState > kMaxCommitState) {
        throw std::invalid_argument("Invalid electrical table header");
    }
    const std::uint32_t sequence = readU32(frame, 4);
    // A present bank needs a non-zero sequence and at least two points; an absent one must have
    // zero for both.
    const bool consistent = present != 0 ? (sequence != 0 && count >= 2) : (sequence == 0 && count == 0);
    if (!consistent) {
        throw std::invalid_argument("Electrical table presence/count mismatch");
    }
    ElectricalTableBank table;
    table.present = present != 0;
    table.bank = bank;
    table.commitState = commitState;
    table.chop = frame[18] != 0;
    table.gain = readU16(frame, 16);
    table.sequence = sequence;
    table.rateMsps = readU32(frame, 8);
    table.profile = readU32(frame, 12);
    table.reserved = readU32(frame, 20);
    table.points.reserve(count);
    for (std::size_t j = 0; j < count; ++j) {
        const std::size_t at = kElectricalPointsOffset + 8 * j;
        table.points.emplace_back(readI32(frame, at), readI32(frame, at + 4));
    }
    return table;
}

void validateElectricalBanks(const ElectricalTableBank& bank0, const ElectricalTableBank& bank1) {
    validateBank(bank0, 0);
    validateBank(bank1, 1);
}

} // namespace tovrin::vmt620
