#pragma once

#include <string>
#include <string_view>

namespace tovrin {

// Lower-cases ASCII letters only, so that Chinese and other UTF-8 names
// compare exactly while Latin names compare case-insensitively.
inline std::string lowerAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

} // namespace tovrin
