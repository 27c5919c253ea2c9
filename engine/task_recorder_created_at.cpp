/*
 * Builds the text of a recording's creation time and splices it into the metadata. A caller shifts
 * the present time back with wallTimeBefore, turns the result into text with formatUtcMilliseconds
 * and hands that to replaceCreatedAt. The metadata is scanned as plain text and not parsed as
 * JSON, so nesting plays no part and everything outside the replaced value stays as it was. The
 * functions keep no state between calls.
 */
#include "engine/task_recorder_created_at.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace tovrin {
namespace {

bool isAsciiSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Returns text.size() when nothing but white space is left, so a caller must check the bound
// before it reads text[i].
std::size_t skipSpace(std::string_view text, std::size_t i) {
    while (i < text.size() && isAsciiSpace(text[i])) {
        ++i;
    }
    return i;
}

struct ValueSpan {
    std::size_t begin; // first character inside the quotes
    std::size_t end;   // the closing quote
};

// The string value that follows a key ending just before `i`, if any.
std::optional<ValueSpan> stringValueAfterKey(std::string_view text, std::size_t i) {
    i = skipSpace(text, i);
    if (i >= text.size() || text[i] != ':') {
        return std::nullopt;
    }
    i = skipSpace(text, i + 1);
    if (i >= text.size() || text[i] != '"') {
        return std::nullopt;
    }
    const std::size_t begin = i + 1;
    for (std::size_t j = begin; j < text.size(); ++j) {
        if (text[j] == '\\') {
            ++j; // the escaped character cannot end the value
        } else if (text[j] == '"') {
            return ValueSpan{begin, j};
        }
    }
    // A string that is never closed counts as no value, so replaceCreatedAt passes over it.
    return std::nullopt;
}

} // namespace

std::string formatUtcMilliseconds(std::chrono::system_clock::time_point instant) {
    using namespace std::chrono;
    // floor rounds towards the past even before 1970, so the time of day taken below is never
    // negative.
    const auto milliseconds = floor<std::chrono::milliseconds>(instant);
    const auto day = floor<days>(milliseconds);
    const year_month_day date{day};
    const hh_mm_ss time{milliseconds - day};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", static_cast<int>(date.year()),
                  static_cast<int>(static_cast<unsigned>(date.month())),
                  static_cast<int>(static_cast<unsigned>(date.day())), static_cast<int>(time.hours().count()),
                  static_cast<int>(time.minutes().count()), static_cast<int>(time.seconds().count()),
                  static_cast<int>(time.subseconds().count()));
    return text;
}

std::chrono::system_clock::time_point wallTimeBefore(std::chrono::system_clock::time_point now,
                                                     double secondsBeforeNow) {
    // A century bounds the shift, so that the millisecond count stays an integer.
    constexpr double kLongestShiftMs = 100.0 * 366 * 86400 * 1000;
    double shiftMs =
        std::isfinite(secondsBeforeNow) && secondsBeforeNow > 0.0 ? secondsBeforeNow * 1000.0 : 0.0;
    // 1.2346 s becomes 1234.6 ms and then 1235 ms.
    shiftMs = std::min(std::round(shiftMs), kLongestShiftMs);
    return now - std::chrono::milliseconds(static_cast<std::int64_t>(shiftMs));
}

std::string replaceCreatedAt(std::string_view metadata, std::string_view createdAt) {
    constexpr std::string_view kKey = "\"createdAt\"";
    // In {"kind":"createdAt","createdAt":"x"} the first match is itself a value followed by a
    // comma, so the search moves on to the second.
    for (std::size_t at = metadata.find(kKey); at != std::string_view::npos;
         at = metadata.find(kKey, at + 1)) {
        if (const auto value = stringValueAfterKey(metadata, at + kKey.size())) {
            std::string result;
            result.reserve(metadata.size() + createdAt.size());
            // The span lies inside the quotes, so both quotes are kept. The new value goes in
            // unescaped and must not contain quotes or backslashes.
            result.append(metadata.substr(0, value->begin));
            result.append(createdAt);
            result.append(metadata.substr(value->end));
            return result;
        }
    }
    return std::string(metadata);
}

} // namespace tovrin
