#pragma once

// The heap bytes a benchmark's program holds, counted by replacing the global
// allocation functions. Include in one benchmark program only (it defines them).

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace benchheap {

inline std::atomic<std::int64_t> liveHeapBytes{0};

inline void* countedAllocation(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    liveHeapBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
    return p;
}

inline void countedRelease(void* p) noexcept {
    if (p != nullptr) {
        liveHeapBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(p)), std::memory_order_relaxed);
        std::free(p);
    }
}

} // namespace benchheap

void* operator new(std::size_t size) { return benchheap::countedAllocation(size); }
void* operator new[](std::size_t size) { return benchheap::countedAllocation(size); }
void operator delete(void* p) noexcept { benchheap::countedRelease(p); }
void operator delete[](void* p) noexcept { benchheap::countedRelease(p); }
void operator delete(void* p, std::size_t) noexcept { benchheap::countedRelease(p); }
void operator delete[](void* p, std::size_t) noexcept { benchheap::countedRelease(p); }
