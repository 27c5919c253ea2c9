#pragma once

#include <algorithm>
#include <vector>

namespace tovrin {

// Whether a list holds a value. The lists searched are short (channel ids,
// plot windows), where a linear search is the quickest.
template <typename T, typename U>
bool contains(const std::vector<T>& values, const U& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

} // namespace tovrin
