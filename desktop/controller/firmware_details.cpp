/*
 * Maps firmware versions to instrument properties by comparing number triples in order, so 0.17.10
 * ranks above 0.17.9.
 */
#include "desktop/controller/firmware_details.h"

#include <tuple>

namespace tovrin::desktop {

namespace {

auto ordered(FirmwareVersion version) {
    return std::make_tuple(version.major, version.minor, version.patch);
}

bool within(FirmwareVersion version, FirmwareVersion first, FirmwareVersion last) {
    return ordered(version) >= ordered(first) && ordered(version) <= ordered(last);
}

} // namespace

std::uint32_t calibrationPointLimit(FirmwareVersion version) {
    // 0.17.7 itself still gives 10, while 0.17.8 and 0.18.0 give 11.
    return ordered(version) > ordered({0, 17, 7}) ? 11 : 10;
}

QString rawCodeBasis(FirmwareVersion version) {
    if (within(version, {0, 17, 9}, {0, 17, 9})) {
        return QStringLiteral("adc-reset-offset-v1");
    }
    // Both ends are included; 0.17.20 and 1.1.0 lie outside and get the empty basis.
    if (within(version, {0, 17, 10}, {0, 17, 19}) || within(version, {1, 0, 0}, {1, 0, 99})) {
        return QStringLiteral("adc-reset-offset-v1/low-sinc1-chop-v1");
    }
    return {};
}

} // namespace tovrin::desktop
