#pragma once

#include <cstddef>

namespace tovrin {

// Asks the processor to bring the cache lines of [first, first + bytes)
// into its cache ahead of a read or a write. It reads and changes nothing.
//
// Each line's hint is an instruction of its own: the compiler deletes a
// loop that holds nothing but its built-in prefetch, which it counts as
// doing nothing.
inline void prefetchBytes(const void* first, std::size_t bytes) {
    if (bytes == 0) {
        return;
    }
    const char* const start = static_cast<const char*>(first);
    const auto line = [](const char* address) {
#if defined(__x86_64__) || defined(__i386__)
        __asm__ volatile("prefetcht0 %0" : : "m"(*address));
#else
        __builtin_prefetch(address);
#endif
    };
    for (std::size_t at = 0; at < bytes; at += 64) {
        line(start + at);
    }
    line(start + bytes - 1); // the last line, where a step passed over it
}

} // namespace tovrin
