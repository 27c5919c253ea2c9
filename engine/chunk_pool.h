#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

namespace tovrin {

// Chunks of one size carved from page slabs (page_slab.h) shared by every
// chunked queue of the process, so that a live state growing its minute of
// history fills in memory a slab at a time instead of one page fault per
// 4 KB. A chunk given back is reused by the next take; a slab goes back to
// the system as soon as its last chunk has been given back, so nothing is
// held once the states that used it are gone. Thread-safe.
class ChunkPool {
public:
    // Smaller chunks come from the heap: a partly used slab per size would
    // outweigh them.
    static constexpr std::size_t kSmallestPooled = std::size_t{16} << 10;

    // The process's pool for chunks of `bytes` (at least kSmallestPooled).
    // Pools live as long as the process, so a queue destroyed at exit can
    // still give its chunks back.
    static ChunkPool& forSize(std::size_t bytes);

    // A pool without slabs takes every chunk from the heap.
    explicit ChunkPool(std::size_t bytes, bool slabs = true);
    ~ChunkPool();
    ChunkPool(const ChunkPool&) = delete;
    ChunkPool& operator=(const ChunkPool&) = delete;

    // Uninitialised storage of the pool's size, aligned as operator new
    // aligns; from the heap when no slab can be had.
    void* take();
    void give(void* chunk);

    std::size_t chunkBytes() const { return bytes_; }
    bool usesSlabs() const { return perSlab_ > 0; }
    std::size_t slabCount() const;

private:
    struct Slab {
        char* base = nullptr;
        void* free = nullptr;   // chunks given back, each holding the next one's address
        std::size_t used = 0;   // chunks handed out and not given back
        std::size_t carved = 0; // chunks ever handed out from the front of the slab
    };

    static bool slabBelow(const Slab& slab, const char* base);
    bool hasRoom(const Slab& slab) const;
    void* takeFrom(Slab& slab);

    const std::size_t bytes_;
    const std::size_t perSlab_;
    mutable std::mutex mutex_;
    std::vector<Slab> slabs_;  // by address
    std::size_t roomHint_ = 0; // a slab that had room when last seen
};

} // namespace tovrin
