/*
 * Turns the raw bytes of a sensor's memory into a TedsRecord, or finds just the template id in
 * them. decodeTeds first has templateData strip the leading identification bytes and the page
 * checksums, which leaves one continuous bit stream that starts at the template selector. The
 * unit, ranges and sensitivity in that stream are mandatory, and a bad one rejects the image; the
 * bridge, calibration and user text blocks are read as far as the bits last. The user text comes
 * last because its UNIT entry may rescale the ranges already decoded. The functions share no state
 * and report an unusable image by an empty result or 0.
 */
#include "sources/vmt620/civil_date.h"
#include "sources/vmt620/teds.h"
#include "sources/vmt620/teds_bits.h"
#include "sources/vmt620/teds_sensitivity.h"

#include "core/units.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace tovrin::vmt620 {

namespace {

constexpr std::size_t kPageSize = 32;
constexpr std::size_t kBasicBits = 146;      // through the maximum electrical value
constexpr std::size_t kBridgeBlockEnd = 199; // through the maximum excitation
// 16 date bits, three initials of 5 bits, 12 period bits and 11 location bits.
constexpr std::size_t kCalibrationBits = 54; // date, initials, period, location
using teds_bits::kCharBits;
constexpr std::int64_t kTedsEpochYear = 1998;

bool isStandardTemplateId(unsigned id) {
    return id >= 25 && id <= 43;
}

// A template id whose selector sits at byte at and continues into the next
// byte; none when the selector bits are not 0.
std::optional<unsigned> templateIdAt(const std::uint8_t* bytes, std::size_t at) {
    // The low two bits are the selector, the other six the low part of the id, and two bits of the
    // next byte its high part. Id 33 is stored as 0x84 followed by a byte whose low two bits are
    // 0. Byte at + 1 is read unchecked, so the caller must ensure it exists.
    if ((bytes[at] & 3U) != 0) {
        return std::nullopt;
    }
    return (bytes[at] >> 2) | ((bytes[at + 1] & 3U) << 6);
}

// A page's checksum byte is chosen to bring the sum of the whole page to a multiple of 256, so the
// test needs no knowledge of where that byte lies.
bool sumsToZero(const std::uint8_t* bytes, std::size_t size) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; ++i) {
        sum += bytes[i];
    }
    return (sum & 0xFFU) == 0;
}

// The template data of an image, or empty when neither form carries a
// template-33 header.
std::vector<std::uint8_t> templateData(const std::uint8_t* bytes, std::size_t size) {
    std::vector<std::uint8_t> data;
    // Paged form: eight identification bytes, the checksum at byte 8, the template from byte 9.
    // The size test must come first, as the sum reads 32 bytes.
    if (size >= kPageSize && sumsToZero(bytes, kPageSize) && templateIdAt(bytes, 9) == kBridgeTemplate) {
        data.assign(bytes + 9, bytes + kPageSize);
        for (std::size_t page = kPageSize; page < size; page += kPageSize) {
            // A short last page cannot be checked and is taken whole.
            const bool complete = size - page >= kPageSize;
            const std::size_t end = complete ? page + kPageSize : size;
            // A page that fails its checksum is read whole: the sensor may have
            // been written without checksums beyond the first page.
            const bool skipChecksum = complete && sumsToZero(bytes + page, kPageSize);
            // With four good pages, 128 bytes become 23 + 3 * 31 = 116. A checksum byte left in
            // would shift every later field by 8 bits.
            data.insert(data.end(), bytes + page + (skipChecksum ? 1 : 0), bytes + end);
        }
        return data;
    }
    // Without a valid first page, the template is looked for right after the eight identification
    // bytes, then one byte further; the bytes are taken as they lie.
    if (templateIdAt(bytes, 8) == kBridgeTemplate) {
        data.assign(bytes + 8, bytes + size);
    } else if (templateIdAt(bytes, 9) == kBridgeTemplate) {
        data.assign(bytes + 9, bytes + size);
    }
    return data;
}

std::string trimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return std::string(text.substr(first, last - first + 1));
}

void dropTrailingSpaces(std::string& text) {
    while (!text.empty() && text.back() == ' ') {
        text.pop_back();
    }
}

std::string upperCase(std::string text) {
    for (char& c : text) {
        // The cast matters: std::toupper is undefined for a negative char other than EOF.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string readUserText(std::span<const std::uint8_t> data, std::size_t bit) {
    const std::size_t bitCount = data.size() * 8;
    std::string text;
    // bit must not lie beyond bitCount, or the unsigned difference wraps; decodeTeds checks that
    // before the call.
    while (bitCount - bit >= kCharBits) {
        const std::uint32_t c = teds_bits::read(data, bit, kCharBits);
        bit += kCharBits;
        // 0 and 127 end the text, while other control characters are skipped and reading goes on.
        if (c == 0 || c == 127) {
            break;
        }
        if (c >= 32) {
            text.push_back(static_cast<char>(c));
        }
    }
    dropTrailingSpaces(text);
    return text;
}

// Applies the KEY=value entries of the user text; returns the UNIT symbol.
std::string applyUserEntries(TedsRecord& record) {
    std::string unitSymbol;
    std::string_view rest = record.userText;
    while (true) {
        const auto separator = rest.find(';');
        // For the last entry separator is npos, and substr then takes the whole rest.
        const std::string_view entry = rest.substr(0, separator);
        const auto equals = entry.find('=');
        // Entries such as "=x" or "UNIT=" are skipped. The first '=' splits, so a value may
        // contain another, and a repeated key overwrites the earlier value. "MFR=ABC;UNIT=kN" sets
        // the manufacturer and returns "kN".
        if (equals != std::string_view::npos && equals != 0 && equals + 1 != entry.size()) {
            const std::string key = upperCase(trimSpaces(entry.substr(0, equals)));
            const std::string value = trimSpaces(entry.substr(equals + 1));
            if (!value.empty()) {
                if (key == "MFR") {
                    record.manufacturerText = value;
                } else if (key == "MODEL") {
                    record.modelText = value;
                } else if (key == "TYPE") {
                    record.typeText = value;
                } else if (key == "UNIT") {
                    unitSymbol = value;
                }
            }
        }
        if (separator == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(separator + 1);
    }
    return unitSymbol;
}

// Day 0 is 1 January 1998, so 365 gives 1999-01-01.
std::string calibrationDateText(std::uint16_t days) {
    const CivilDate date = civilFromDays(daysFromCivil(kTedsEpochYear, 1, 1) + days);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year), date.month, date.day);
    return text;
}

// Codes 1 to 26 are A to Z; the caller filters out larger ones.
char initialOf(std::uint32_t code) {
    return code == 0 ? ' ' : static_cast<char>('A' + code - 1);
}

} // namespace

std::uint8_t tedsTemplateId(const std::uint8_t* bytes, std::size_t size) {
    if (size < 10) {
        return 0;
    }
    if (const auto id = templateIdAt(bytes, 8); id && isStandardTemplateId(*id)) {
        return static_cast<std::uint8_t>(*id);
    }
    // The second try reads bytes 9 and 10, so it needs at least 11 bytes.
    if (size == 10) {
        return 0;
    }
    if (const auto id = templateIdAt(bytes, 9); id && isStandardTemplateId(*id)) {
        return static_cast<std::uint8_t>(*id);
    }
    return 0;
}

std::optional<TedsRecord> decodeTeds(const std::uint8_t* bytes, std::size_t size) {
    // Also guards templateData, which reads up to byte 10 without checking the size itself.
    if (size <= 25) {
        return std::nullopt;
    }
    const std::vector<std::uint8_t> data = templateData(bytes, size);
    const std::size_t bitCount = data.size() * 8;
    // Empty data has no bits and stops at the first test, before the reads that would run past its
    // end.
    if (bitCount < kBasicBits || teds_bits::read(data, 0, 2) != 0 || teds_bits::read(data, 2, 8) != kBridgeTemplate) {
        return std::nullopt;
    }
    TedsRecord record;
    const std::uint32_t unitCode = teds_bits::read(data, 10, 6);
    // The 6-bit field can hold up to 63. The instrument's added force units are not accepted here;
    // they arrive through the UNIT entry.
    if (unitCode > 45 || !unitInfo(unitCode)) {
        return std::nullopt;
    }
    record.unitCode = static_cast<std::uint8_t>(unitCode);

    const float physicalMin = teds_bits::readFloat(data, 16);
    const float physicalMax = teds_bits::readFloat(data, 48);
    if (!std::isfinite(physicalMin) || !std::isfinite(physicalMax) || !(physicalMin < physicalMax) ||
        teds_bits::read(data, 80, 2) != 2) {
        return std::nullopt;
    }
    const float electricalMin = teds_bits::readFloat(data, 82);
    const float electricalMax = teds_bits::readFloat(data, 114);
    record.physicalMin = physicalMin;
    record.physicalMax = physicalMax;
    // Stored as volts per volt: 0.002 becomes 2 mV/V. Infinities and NaN survive the scaling and
    // are caught below.
    record.electricalMinMvPerV = static_cast<double>(electricalMin) * 1000.0;
    record.electricalMaxMvPerV = static_cast<double>(electricalMax) * 1000.0;
    record.fullScale = std::max(std::abs(record.physicalMin), std::abs(record.physicalMax));
    if (!std::isfinite(record.electricalMinMvPerV) || !std::isfinite(record.electricalMaxMvPerV) ||
        !(record.fullScale > 0.0)) {
        return std::nullopt;
    }
    // The image has no sensitivity field; the value follows from the two stored ranges.
    record.sensitivityMvPerV =
        teds_sensitivity::derivedMvPerV(physicalMin, physicalMax, electricalMin, electricalMax);
    if (!teds_sensitivity::isStored(record.sensitivityMvPerV)) {
        return std::nullopt;
    }

    // Marks where the next optional block starts. Without the bridge block it stays at 146, and
    // the calibration block would then need 200 bits, more than such data has.
    std::size_t bit = kBasicBits;
    if (bitCount >= kBridgeBlockEnd) {
        record.bridgeType = static_cast<std::uint8_t>(teds_bits::read(data, 146, 2));
        // Linear fields count steps of 0.1 from 0.1: 3499 is 350 ohms and 49 is 5 V. The response
        // time is 1.3 to the power n in microseconds, so 10 gives about 13.8.
        record.bridgeImpedanceOhms = 0.1 + 0.1 * teds_bits::read(data, 148, 18);
        record.responseTimeSeconds = std::pow(1.3, teds_bits::read(data, 166, 6)) * 1e-6;
        record.excitationNominalVolts = 0.1 + 0.1 * teds_bits::read(data, 172, 9);
        record.excitationMinVolts = 0.1 + 0.1 * teds_bits::read(data, 181, 9);
        record.excitationMaxVolts = 0.1 + 0.1 * teds_bits::read(data, 190, 9);
        bit = kBridgeBlockEnd;
    }
    if (bitCount - bit >= kCalibrationBits) {
        const auto days = static_cast<std::uint16_t>(teds_bits::read(data, bit, 16));
        if (days != 0) {
            record.calibrationDays = days;
            record.calibrationDate = calibrationDateText(days);
        }
        for (std::size_t i = 0; i < 3; ++i) {
            const std::uint32_t code = teds_bits::read(data, bit + 16 + 5 * i, 5);
            // Code 0 keeps its place as a space, so 1, 0, 2 reads "A B"; codes 27 to 31 are left
            // out.
            if (code <= 26) {
                record.calibrationInitials.push_back(initialOf(code));
            }
        }
        dropTrailingSpaces(record.calibrationInitials);
        record.calibrationPeriodDays = static_cast<std::uint16_t>(teds_bits::read(data, bit + 31, 12));
        record.measurementLocationId = static_cast<std::uint16_t>(teds_bits::read(data, bit + 43, 11));
        bit += kCalibrationBits;
    }
    if (bitCount - bit >= 2 && teds_bits::read(data, bit, 2) == 3) {
        record.userText = readUserText(data, bit + 2);
        const std::string unitSymbol = applyUserEntries(record);
        // The stored range is in newtons, so 50000 with UNIT=kN becomes 50. The mV/V values do not
        // depend on the unit and stay; an unknown symbol leaves newtons.
        if (!unitSymbol.empty() && record.unitCode == kUnitNewton) {
            if (const auto forceUnit = tedsForceUnit(unitSymbol)) {
                record.unitCode = forceUnit->unitCode;
                record.physicalMin /= forceUnit->newtonsPerUnit;
                record.physicalMax /= forceUnit->newtonsPerUnit;
                record.fullScale /= forceUnit->newtonsPerUnit;
            }
        }
    }
    record.valid = true;
    return record;
}

} // namespace tovrin::vmt620
