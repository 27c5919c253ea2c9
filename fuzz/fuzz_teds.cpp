// TEDS images and 0x84 answers as they come from a sensor's memory, and the
// encoder fed with the same bytes read as a nameplate: an image it accepts
// must read back.
#include "sources/vmt620/teds.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

using namespace tovrin::vmt620;

namespace {

void checkDecoding(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t id = tedsTemplateId(data, size);
    if (id != 0 && (id < 25 || id > 43)) {
        std::abort();
    }
    if (const std::optional<TedsRecord> record = decodeTeds(data, size)) {
        const bool sound = record->valid && record->physicalMin < record->physicalMax && record->fullScale > 0 &&
                           std::isfinite(record->sensitivityMvPerV) && record->unitCode <= 50;
        if (!sound) {
            std::abort();
        }
    }
    try {
        const TedsReadResult result = parseTedsResponse(std::span(data, size));
        if (!result.received || result.image.size() > 64) {
            std::abort();
        }
    } catch (const std::invalid_argument&) {
    }
}

template <typename T>
T take(const std::uint8_t*& data, std::size_t& size) {
    T value{};
    const std::size_t n = std::min(sizeof(T), size);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

void checkEncoding(const std::uint8_t* data, std::size_t size) {
    TedsImageSpec spec;
    spec.manufacturerId = take<std::uint16_t>(data, size);
    spec.modelNumber = take<std::uint16_t>(data, size) & 0x7FFF;
    spec.versionLetter = take<char>(data, size);
    spec.versionNumber = take<std::uint8_t>(data, size);
    spec.serialNumber = take<std::uint32_t>(data, size) & 0xFFFFFF;
    spec.unitCode = take<std::uint8_t>(data, size);
    spec.physicalMin = take<double>(data, size);
    spec.physicalMax = take<double>(data, size);
    spec.sensitivityMvPerV = take<double>(data, size);
    spec.bridgeType = take<std::uint8_t>(data, size);
    spec.bridgeImpedanceOhms = take<double>(data, size);
    spec.responseTimeSeconds = take<double>(data, size);
    spec.excitationNominalVolts = take<double>(data, size);
    spec.calibrationDays = take<std::uint16_t>(data, size);
    spec.calibrationPeriodDays = take<std::uint16_t>(data, size);
    spec.measurementLocationId = take<std::uint16_t>(data, size);
    spec.manufacturerText.assign(reinterpret_cast<const char*>(data), size);
    std::vector<std::uint8_t> image;
    try {
        image = encodeTeds(spec);
    } catch (const std::invalid_argument&) {
        return;
    }
    if (image.size() != kTedsImageSize) {
        std::abort();
    }
    const std::optional<TedsRecord> record = decodeTeds(image.data(), image.size());
    // An accepted image reads back, with the sensitivity it was given.
    if (!record || !(std::abs(record->sensitivityMvPerV / spec.sensitivityMvPerV - 1.0) <= 1e-4)) {
        std::abort();
    }
    // The unit travels in the user text after the manufacturer entry and may
    // be cut off; the range then stays in newtons.
    const bool unitKept = record->unitCode == spec.unitCode || (record->unitCode == 4 && spec.unitCode >= 46);
    if (!unitKept || record->calibrationDays != spec.calibrationDays || int(record->bridgeType) != spec.bridgeType) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkDecoding(data, size);
    checkEncoding(data, size);
    return 0;
}
