#include "engine/page_slab.h"

#include <cstdint>
#include <fstream>
#include <new>
#include <string>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tovrin::page_slab {

#if defined(__linux__)

bool backedByHugePages() {
    // Read once: the setting is the system's, not expected to change while
    // the application runs.
    static const bool backed = [] {
        std::ifstream setting("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string modes;
        std::getline(setting, modes);
        return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
    }();
    return backed;
}

void* reserve() {
    // Twice the size, trimmed to the aligned middle: huge pages need a
    // block aligned to their size.
    void* mapped = mmap(nullptr, 2 * kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        return nullptr;
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = (start + kBytes - 1) & ~(std::uintptr_t{kBytes} - 1);
    if (aligned > start) {
        munmap(mapped, aligned - start);
    }
    if (const std::uintptr_t tail = start + 2 * kBytes - (aligned + kBytes); tail > 0) {
        munmap(reinterpret_cast<void*>(aligned + kBytes), tail);
    }
    void* block = reinterpret_cast<void*>(aligned);
    // A hint: with it the first write fills in the whole block at once.
    // Filling it in ahead (MADV_POPULATE_WRITE) measured no faster where
    // huge pages are had, and costs memory where a block is little used.
#if defined(MADV_HUGEPAGE)
    madvise(block, kBytes, MADV_HUGEPAGE);
#endif
    return block;
}

void release(void* block) {
    munmap(block, kBytes);
}

#else

bool backedByHugePages() {
    return false;
}

void* reserve() {
    return ::operator new (kBytes, std::align_val_t{kBytes}, std::nothrow);
}

void release(void* block) {
    ::operator delete (block, std::align_val_t{kBytes});
}

#endif

} // namespace tovrin::page_slab
