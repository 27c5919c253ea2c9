#include "engine/chunk_pool.h"

#include "engine/page_slab.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <new>

namespace tovrin {

namespace {

std::size_t roundedChunkBytes(std::size_t bytes) {
    return (bytes + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
}

} // namespace

ChunkPool& ChunkPool::forSize(std::size_t bytes) {
    // A handful of sizes at most (one per chunked queue type); never freed,
    // see above. Slabs only where huge pages back them: elsewhere the heap
    // serves growing queues better.
    static std::mutex registryMutex;
    static std::array<ChunkPool*, 16> pools{};
    const std::lock_guard lock(registryMutex);
    for (ChunkPool*& pool : pools) {
        if (pool == nullptr) {
            pool = new ChunkPool(bytes, page_slab::backedByHugePages());
        }
        if (pool->chunkBytes() == roundedChunkBytes(bytes)) {
            return *pool;
        }
    }
    throw std::bad_alloc();
}

ChunkPool::ChunkPool(std::size_t bytes, bool slabs)
    : bytes_(roundedChunkBytes(bytes)), perSlab_(slabs ? page_slab::kBytes / bytes_ : 0) {}

ChunkPool::~ChunkPool() {
    for (const Slab& slab : slabs_) {
        page_slab::release(slab.base);
    }
}

std::size_t ChunkPool::slabCount() const {
    const std::lock_guard lock(mutex_);
    return slabs_.size();
}

bool ChunkPool::slabBelow(const Slab& slab, const char* base) {
    return std::less<const char*>{}(slab.base, base);
}

bool ChunkPool::hasRoom(const Slab& slab) const {
    return slab.free != nullptr || slab.carved < perSlab_;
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
        // The slab that last had room, else the first with room: a queue
        // that drops a chunk and soon takes one finds it at once.
        if (roomHint_ < slabs_.size() && hasRoom(slabs_[roomHint_])) {
            return takeFrom(slabs_[roomHint_]);
        }
        for (std::size_t i = 0; i < slabs_.size(); ++i) {
            if (hasRoom(slabs_[i])) {
                roomHint_ = i;
                return takeFrom(slabs_[i]);
            }
        }
        if (void* block = page_slab::reserve()) {
            // Kept in address order, for give to find a chunk's slab.
            const auto at =
                std::lower_bound(slabs_.begin(), slabs_.end(), static_cast<char*>(block), &slabBelow);
            roomHint_ = static_cast<std::size_t>(at - slabs_.begin());
            return takeFrom(*slabs_.insert(at, Slab{static_cast<char*>(block)}));
        }
    }
    return ::operator new(bytes_);
}

void ChunkPool::give(void* chunk) {
    auto* const base = reinterpret_cast<char*>(reinterpret_cast<std::uintptr_t>(chunk) &
                                               ~(std::uintptr_t{page_slab::kBytes} - 1));
    {
        const std::lock_guard lock(mutex_);
        const auto slab = std::lower_bound(slabs_.begin(), slabs_.end(), base, &slabBelow);
        if (slab != slabs_.end() && slab->base == base) {
            if (--slab->used == 0) {
                page_slab::release(slab->base);
                slabs_.erase(slab);
                roomHint_ = 0;
            } else {
                *static_cast<void**>(chunk) = slab->free;
                slab->free = chunk;
                roomHint_ = static_cast<std::size_t>(slab - slabs_.begin());
            }
            return;
        }
    }
    ::operator delete(chunk); // a chunk taken from the heap
}

} // namespace tovrin
