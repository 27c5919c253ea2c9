/*
 * Builds the 128-byte memory image that decodeTeds can read back. encodeTeds validates the
 * request, turns added force units into newtons, and rounds the ranges to the floats the sensor
 * will hold. It then runs the reader's own sensitivity calculation on those floats, so a request
 * that would not survive the round trip is refused before a byte is written. The template fields
 * are packed into one continuous body first and cut into pages afterwards, which keeps the bit
 * offsets equal to those in decodeTeds; the two must change together. Checksums come last, since
 * they cover the finished pages.
 */
#include "sources/vmt620/teds.h"
#include "sources/vmt620/teds_bits.h"
#include "sources/vmt620/teds_sensitivity.h"
#include "sources/vmt620/teds_force_units.h"

#include "core/units.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace tovrin::vmt620 {

namespace {

// 128 bytes less the 8 of Basic TEDS and four page checksums.
constexpr std::size_t kTemplateBytes = 116;
constexpr std::size_t kUserDataBit = 255;
// Character 95 starts at 255 + 94 * 7 = 913 and ends at bit 920, inside the 928 bits of the body;
// the next would start at 920 and is refused.
constexpr std::size_t kUserDataBitLimit = 915; // a character must start below this bit
constexpr std::size_t kMaxUserChars = 95;
using teds_bits::kCharBits;
constexpr const char* kRangeRefusal = "TEDS 量程上限必须大于下限";
constexpr const char* kSensitivityRefusal = "TEDS 灵敏度须在 ±0.000001 至 ±1000 mV/V 之间";

// The limits on ids and numbers keep each within its bit field, because teds_bits::write drops
// higher bits silently. Impedance, response time, excitation, period and location are not refused
// here but limited when they are written.
void validate(const TedsImageSpec& spec) {
    if (spec.manufacturerId < 17 || spec.manufacturerId > 16381) {
        throw std::invalid_argument("TEDS 厂商 ID 须在 17 至 16381 之间");
    }
    if (spec.modelNumber > 32767) {
        throw std::invalid_argument("TEDS 型号数字码须在 0 至 32767 之间");
    }
    const char letter = spec.versionLetter;
    if (letter != 0 && letter != ' ' && (letter < 'A' || letter > 'Z')) {
        throw std::invalid_argument("TEDS 版本字母须为空或 A–Z");
    }
    if (spec.versionNumber > 63) {
        throw std::invalid_argument("TEDS 版本号须在 0 至 63 之间");
    }
    if (spec.serialNumber > 16777215) {
        throw std::invalid_argument("TEDS 序列号须在 0 至 16777215 之间");
    }
    if (!deviceUnitInfo(spec.unitCode)) {
        throw std::invalid_argument("TEDS 物理单位码无效（须为 IEEE 1451.4 0..45 或设备扩展力单位 46..50）");
    }
    if (!std::isfinite(spec.physicalMin) || !std::isfinite(spec.physicalMax) || !(spec.physicalMin < spec.physicalMax)) {
        throw std::invalid_argument(kRangeRefusal);
    }
    if (!teds_sensitivity::isRequested(spec.sensitivityMvPerV)) {
        throw std::invalid_argument(kSensitivityRefusal);
    }
    if (spec.bridgeType > 2) {
        throw std::invalid_argument("TEDS 桥型无效");
    }
}

// A value as the 32-bit float the template stores. Values that IEEE rounding
// takes beyond the float range become infinities, without narrowing an
// out-of-range double (undefined behaviour).
float templateFloat(double value) {
    // The largest float is 2^128 - 2^104, so this is the midpoint to 2^128. A tie rounds to even,
    // which here means infinity, hence the >= below.
    constexpr double kOverflowBound = 0x1p128 - 0x1p103; // halfway past the largest float
    if (value >= kOverflowBound) {
        return std::numeric_limits<float>::infinity();
    }
    if (value <= -kOverflowBound) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(value);
}

// The step count n of a quantised field: 0 unless the quotient is positive
// and finite, limited to the field's largest value.
std::uint32_t steps(double quotient, std::uint32_t largest) {
    // Written as a negation so that NaN also gives 0.
    if (!(quotient > 0.0) || !std::isfinite(quotient)) {
        return 0;
    }
    const double rounded = std::round(quotient);
    // Rounding absorbs binary error: (350 - 0.1) / 0.1 may fall just beside 3499. The limit is
    // tested before the cast, as converting a double too large for the integer is undefined.
    return rounded >= largest ? largest : static_cast<std::uint32_t>(rounded);
}

std::uint32_t initialCode(char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<std::uint32_t>(c - 'A' + 1);
    }
    if (c >= 'a' && c <= 'z') {
        return static_cast<std::uint32_t>(c - 'a' + 1);
    }
    // Other characters become 0, which the decoder shows as a space.
    return 0;
}

// Printable 7-bit characters other than the entry separators, without
// surrounding spaces.
std::string userValue(const std::string& text) {
    std::string kept;
    for (const char c : text) {
        // The unsigned value puts bytes above 127 out of range even where char is signed. Dropping
        // ';' and '=' keeps a value from breaking up its entry: "A;B" is stored as "AB".
        const auto code = static_cast<unsigned char>(c);
        if (code >= 32 && code <= 126 && c != ';' && c != '=') {
            kept.push_back(c);
        }
    }
    const auto first = kept.find_first_not_of(' ');
    if (first == std::string::npos) {
        return {};
    }
    return kept.substr(first, kept.find_last_not_of(' ') - first + 1);
}

std::string userText(const TedsImageSpec& spec, std::string_view forceUnitSymbol) {
    const std::pair<const char*, std::string> entries[] = {
        {"MFR", userValue(spec.manufacturerText)},
        {"MODEL", userValue(spec.modelText)},
        {"TYPE", userValue(spec.typeText)},
        {"UNIT", std::string(forceUnitSymbol)},
    };
    std::string text;
    for (const auto& [key, value] : entries) {
        // An empty value would leave "KEY=", which the decoder ignores, so the entry is left out
        // and its characters saved. A maker "ABC" and a kN range give "MFR=ABC;UNIT=kN".
        if (value.empty()) {
            continue;
        }
        if (!text.empty()) {
            text.push_back(';');
        }
        text += key;
        text.push_back('=');
        text += value;
    }
    return text;
}

void writeBasicTeds(std::span<std::uint8_t> basic, const TedsImageSpec& spec) {
    const char letter = spec.versionLetter;
    // The low five bits of an ASCII capital are its place in the alphabet: 'A' gives 1 and 'Z' 26.
    const std::uint32_t letterCode = letter == 0 || letter == ' ' ? 0 : static_cast<std::uint32_t>(letter) & 0x1FU;
    teds_bits::write(basic, 0, 14, spec.manufacturerId);
    teds_bits::write(basic, 14, 15, spec.modelNumber);
    teds_bits::write(basic, 29, 5, letterCode);
    teds_bits::write(basic, 34, 6, spec.versionNumber);
    teds_bits::write(basic, 40, 24, spec.serialNumber);
}

// Starts at byte 1 because byte 0 receives the result. A sum ending in 0x34 gives 0xCC, and one
// ending in 0x00 gives 0 after the cast.
std::uint8_t pageChecksum(const std::uint8_t* page) {
    unsigned sum = 0;
    for (std::size_t i = 1; i < 32; ++i) {
        sum += page[i];
    }
    return static_cast<std::uint8_t>(0x100U - (sum & 0xFFU));
}

} // namespace

std::vector<std::uint8_t> encodeTeds(const TedsImageSpec& spec) {
    validate(spec);

    double minimum = spec.physicalMin;
    double maximum = spec.physicalMax;
    std::uint8_t unitCode = spec.unitCode;
    std::string_view forceUnitSymbol;
    // A range up to 50 kN is stored as 50000 N, with "kN" kept for the UNIT entry, from which the
    // decoder restores the original unit.
    if (const auto forceUnit = forceUnitByCode(spec.unitCode)) {
        minimum *= forceUnit->newtonsPerUnit;
        maximum *= forceUnit->newtonsPerUnit;
        unitCode = kUnitNewton;
        forceUnitSymbol = forceUnit->symbol;
    }
    // The range as the sensor will store it must still be a range, or the
    // image could never be read back.
    const float storedMinimum = templateFloat(minimum);
    const float storedMaximum = templateFloat(maximum);
    if (!std::isfinite(storedMinimum) || !std::isfinite(storedMaximum) || !(storedMinimum < storedMaximum)) {
        throw std::invalid_argument(kRangeRefusal);
    }
    // Cannot be zero: the stored ends differ, so minimum and maximum are not both 0.
    const double fullScale = std::max(std::abs(minimum), std::abs(maximum));
    const double voltsPerVolt = spec.sensitivityMvPerV / 1000.0;
    // The end with the larger magnitude gets the full sensitivity. For -50 to 100 at 2 mV/V the
    // stored values are -0.001 and 0.002.
    const float storedElectricalMin = templateFloat(voltsPerVolt * (minimum / fullScale));
    const float storedElectricalMax = templateFloat(voltsPerVolt * (maximum / fullScale));
    // A reader derives the sensitivity from the stored spans. A range too
    // narrow for single precision loses them, like a range whose ends round
    // to one float; refuse both, and what the reader's band would refuse.
    const double derived =
        teds_sensitivity::derivedMvPerV(storedMinimum, storedMaximum, storedElectricalMin, storedElectricalMax);
    if (!teds_sensitivity::readsBack(spec.sensitivityMvPerV, derived)) {
        throw std::invalid_argument(kRangeRefusal);
    }
    if (!teds_sensitivity::isStored(derived)) {
        throw std::invalid_argument(kSensitivityRefusal);
    }

    // Zero-filled, so the bits after a short user text form the 0 character that ends it for the
    // decoder.
    std::array<std::uint8_t, kTemplateBytes> body{};
    teds_bits::write(body, 0, 2, 0);
    teds_bits::write(body, 2, 8, 33);
    teds_bits::write(body, 10, 6, unitCode);
    teds_bits::writeFloat(body, 16, storedMinimum);
    teds_bits::writeFloat(body, 48, storedMaximum);
    teds_bits::write(body, 80, 2, 2);
    teds_bits::writeFloat(body, 82, storedElectricalMin);
    teds_bits::writeFloat(body, 114, storedElectricalMax);
    teds_bits::write(body, 146, 2, spec.bridgeType);
    teds_bits::write(body, 148, 18, steps((spec.bridgeImpedanceOhms - 0.1) / 0.1, 262143));
    // The inverse of 1.3 to the power n microseconds. Times below 1 µs count as 1 µs, which gives
    // n = 0; 1 ms gives 26.3, stored as 26 and read back as about 0.92 ms.
    teds_bits::write(body, 166, 6,
                     steps(std::log(std::max(spec.responseTimeSeconds, 1e-6) / 1e-6) / std::log(1.3), 63));
    teds_bits::write(body, 172, 9, steps((spec.excitationNominalVolts - 0.1) / 0.1, 511));
    teds_bits::write(body, 181, 9, steps((spec.excitationMinVolts - 0.1) / 0.1, 511));
    teds_bits::write(body, 190, 9, steps((spec.excitationMaxVolts - 0.1) / 0.1, 511));
    teds_bits::write(body, 199, 16, spec.calibrationDays);
    for (std::size_t i = 0; i < 3; ++i) {
        // Missing initials are stored as 0, and those after the third are ignored.
        const std::uint32_t code = i < spec.calibrationInitials.size() ? initialCode(spec.calibrationInitials[i]) : 0;
        teds_bits::write(body, 215 + 5 * i, 5, code);
    }
    // Limited to what 12 and 11 bits hold; an unlimited 4096 would be stored as 0.
    teds_bits::write(body, 230, 12, std::min<std::uint32_t>(spec.calibrationPeriodDays, 4095));
    teds_bits::write(body, 242, 11, std::min<std::uint32_t>(spec.measurementLocationId, 2047));
    // The decoder looks for user text when it finds 3 here. It is written even when there is no
    // text, and the zero bits behind it then read as empty.
    teds_bits::write(body, 253, 2, 3);

    const std::string text = userText(spec, forceUnitSymbol);
    std::size_t bit = kUserDataBit;
    // Longer text is cut without an error.
    for (std::size_t i = 0; i < text.size() && i < kMaxUserChars && bit < kUserDataBitLimit; ++i) {
        teds_bits::write(body, bit, kCharBits, static_cast<std::uint8_t>(text[i]));
        bit += kCharBits;
    }

    std::vector<std::uint8_t> image(kTedsImageSize, 0);
    writeBasicTeds(std::span(image).first(8), spec);
    // 23 + 31 + 31 + 31 bytes use up the body. Bytes 8, 32, 64 and 96 are left free for the
    // checksums, so body byte 23 lands at 33, not 32.
    std::copy(body.begin(), body.begin() + 23, image.begin() + 9);
    std::copy(body.begin() + 23, body.begin() + 54, image.begin() + 33);
    std::copy(body.begin() + 54, body.begin() + 85, image.begin() + 65);
    std::copy(body.begin() + 85, body.end(), image.begin() + 97);
    // Page 0's checksum sits at byte 8, behind the Basic TEDS.
    unsigned firstSum = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        firstSum += i == 8 ? 0U : image[i];
    }
    image[8] = static_cast<std::uint8_t>(0x100U - (firstSum & 0xFFU));
    // The later pages keep their checksum in their first byte, the one templateData skips when the
    // page sums to zero.
    for (std::size_t page = 32; page < kTedsImageSize; page += 32) {
        image[page] = pageChecksum(image.data() + page);
    }
    return image;
}

} // namespace tovrin::vmt620
