#pragma once

#include <cstdint>

namespace tovrin::vmt620 {

// A day of the proleptic Gregorian calendar.
struct CivilDate {
    std::int64_t year = 1970;
    unsigned month = 1; // 1 to 12
    unsigned day = 1;   // 1 to 31
};

// Days since 1970-01-01 (negative before it).
std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day);

// The day that lies days after 1970-01-01.
CivilDate civilFromDays(std::int64_t days);

} // namespace tovrin::vmt620
