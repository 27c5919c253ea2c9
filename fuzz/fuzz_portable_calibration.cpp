// Portable-calibration payloads as read back from an instrument: a payload
// that decodes must be exactly what its record encodes to.
#include "sources/vmt620/portable_calibration.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

using namespace tovrin::vmt620;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    PortableCalibrationPayload payload{};
    std::copy_n(data, std::min(size, payload.size()), payload.begin());
    try {
        const PortableCalibration record = decodePortableCalibration(payload);
        if (encodePortableCalibration(record) != payload) {
            std::abort();
        }
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
