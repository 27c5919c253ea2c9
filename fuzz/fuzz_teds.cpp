// TEDS images and 0x84 answers as they come from a sensor's memory.
#include "sources/vmt620/teds.h"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

using namespace tovrin::vmt620;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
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
    return 0;
}
