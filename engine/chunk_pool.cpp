#include "engine/chunk_pool.h"

#include "engine/page_slab.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>

namespace tovrin {

ChunkPool& ChunkPool::forSize(std::size_t bytes) {
    // A handful of sizes at most (one per chunked queue type); never freed,
    // see above.
    static std::mutex registryMutex;
    static std::array<ChunkPool*, 16> pools{};
    const std::lock_guard lock(registryMutex);
    for (ChunkPool*& pool : pools) {
        if (pool == nullptr) {
            pool = new ChunkPool(bytes);
        }
        if (pool->chunkBytes() == bytes) {
            return *pool;
        }
    }
    throw std::bad_alloc();
}

ChunkPool::ChunkPool(std::size_t bytes)
    : bytes_((bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t)),
      perSlab_(page_slab::kBytes / bytes_) {}

ChunkPool::~ChunkPool() {
    for (const Slab& slab : slabs_) {
        page_slab::release(slab.base);
    }
}

std::size_t ChunkPool::slabCount() const {
    const std::lock_guard lock(mutex_);
    return slabs_.size();
}

void* ChunkPool::takeFrom(Slab& slab) {
    ++slab.used;
    if (slab.free != nullptr) {
        void* chunk = slab.free;
        slab.free = *static_cast<void**>(chunk);
        return chunk;
    }
    return slab.base + bytes_ * slab.carved++;
}

void* ChunkPool::take() {
    if (perSlab_ > 0) {
        const std::lock_guard lock(mutex_);
        // The first slab with room: chunks gather in the oldest slabs, so
        // that the newer ones empty and go when the history shrinks.
        for (Slab& slab : slabs_) {
            if (slab.free != nullptr || slab.carved < perSlab_) {
                return takeFrom(slab);
            }
        }
        if (void* block = page_slab::reserve()) {
            slabs_.push_back(Slab{static_cast<char*>(block)});
            return takeFrom(slabs_.back());
        }
    }
    return ::operator new(bytes_);
}

void ChunkPool::give(void* chunk) {
    const auto base = reinterpret_cast<std::uintptr_t>(chunk) & ~(std::uintptr_t{page_slab::kBytes} - 1);
    {
        const std::lock_guard lock(mutex_);
        const auto slab = std::find_if(slabs_.begin(), slabs_.end(), [&](const Slab& s) {
            return reinterpret_cast<std::uintptr_t>(s.base) == base;
        });
        if (slab != slabs_.end()) {
            if (--slab->used == 0) {
                page_slab::release(slab->base);
                slabs_.erase(slab);
            } else {
                *static_cast<void**>(chunk) = slab->free;
                slab->free = chunk;
            }
            return;
        }
    }
    ::operator delete(chunk); // a chunk taken from the heap
}

} // namespace tovrin
