#pragma once

// The creation time a triggered recording's metadata states: the wall time
// of the first instant of its window, which lies before the trigger was seen.

#include <chrono>
#include <string>
#include <string_view>

namespace tovrin {

// "YYYY-MM-DDTHH:MM:SS.mmmZ" in UTC, milliseconds truncated.
std::string formatUtcMilliseconds(std::chrono::system_clock::time_point instant);

// `now` moved back by `secondsBeforeNow` (negative and non-finite values count
// as 0), rounded to whole milliseconds.
std::chrono::system_clock::time_point wallTimeBefore(std::chrono::system_clock::time_point now,
                                                     double secondsBeforeNow);

// The text with the value of its first "createdAt" member replaced: the first
// occurrence of the quoted key followed by optional white space, a colon,
// optional white space and a string value. Occurrences without such a value
// are passed over; escaped characters inside the value are skipped. Without
// any occurrence the text is returned unchanged.
std::string replaceCreatedAt(std::string_view metadata, std::string_view createdAt);

} // namespace tovrin
