#pragma once

#include "engine/cache_prefetch.h"
#include "engine/chunk_pool.h"
#include "engine/ring_queue.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>

namespace tovrin {

// A queue of elements addressed by their running position (0 for the first
// element ever appended), kept in fixed chunks of 2^ChunkBits elements. The
// storage follows the elements held to within one chunk at either end, so a
// queue that slides along a time window neither grows by doubling nor
// allocates once it has reached the window's size: a chunk that falls out
// at the front is reused at the back.
//
// Chunks are not cleared: an element is written before it is read. Large
// chunks come from the shared ChunkPool, so that growing the queue fills in
// memory a slab at a time.
template <typename T, unsigned ChunkBits>
class ChunkRing {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "chunks are copied as bytes and given back without destroying their elements");

public:
    static constexpr std::uint64_t kChunkSize = std::uint64_t{1} << ChunkBits;
    static constexpr std::size_t kChunkBytes = static_cast<std::size_t>(kChunkSize) * sizeof(T);

    ChunkRing() = default;
    ChunkRing(const ChunkRing& other) { *this = other; }
    ChunkRing& operator=(const ChunkRing& other) {
        if (this == &other) {
            return *this;
        }
        clear();
        front_ = other.front_;
        end_ = other.end_;
        firstChunk_ = other.firstChunk_;
        for (std::size_t c = 0; c < other.chunks_.size(); ++c) {
            Chunk chunk = newChunk();
            std::memcpy(chunk.get(), other.chunks_[c].get(), kChunkBytes);
            chunks_.push_back(std::move(chunk));
        }
        backChunk_ = chunks_.empty() ? nullptr : chunks_.back().get();
        chunkLimit_ = other.chunkLimit_;
        return *this;
    }
    ChunkRing(ChunkRing&& other) noexcept { swap(other); }
    ChunkRing& operator=(ChunkRing&& other) noexcept {
        ChunkRing moved(std::move(other));
        swap(moved);
        return *this;
    }
    void swap(ChunkRing& other) noexcept {
        chunks_.swap(other.chunks_);
        std::swap(spare_, other.spare_);
        std::swap(backChunk_, other.backChunk_);
        std::swap(chunkLimit_, other.chunkLimit_);
        std::swap(firstChunk_, other.firstChunk_);
        std::swap(front_, other.front_);
        std::swap(end_, other.end_);
    }

    // Position of the oldest element held, and one past the newest.
    std::uint64_t frontPosition() const { return front_; }
    std::uint64_t endPosition() const { return end_; }
    std::uint64_t size() const { return end_ - front_; }
    bool empty() const { return end_ == front_; }

    const T& operator[](std::uint64_t position) const {
        return chunks_[static_cast<std::size_t>((position >> ChunkBits) - firstChunk_)][position & (kChunkSize - 1)];
    }
    T& operator[](std::uint64_t position) {
        return chunks_[static_cast<std::size_t>((position >> ChunkBits) - firstChunk_)][position & (kChunkSize - 1)];
    }
    // Calls visit(pointer, count) for the stretches of [from, to) that lie
    // in one chunk each, in order.
    template <typename Visit>
    void forEachSpan(std::uint64_t from, std::uint64_t to, Visit&& visit) const {
        while (from < to) {
            const std::uint64_t chunkEnd = ((from >> ChunkBits) + 1) << ChunkBits;
            const std::uint64_t stop = std::min(chunkEnd, to);
            visit(&(*this)[from], static_cast<std::size_t>(stop - from));
            from = stop;
        }
    }

    // Bring into the cache ahead of a read or a write (see prefetchBytes): the
    // elements of [from, to) held (positions not held are passed over), and
    // the slots of the next `count` elements appended, as far as the chunk
    // that takes them reaches.
    void prefetch(std::uint64_t from, std::uint64_t to) const {
        forEachSpan(std::max(from, front_), std::min(to, end_),
                    [](const T* first, std::size_t count) { prefetchBytes(first, count * sizeof(T)); });
    }
    void prefetchAppend(std::uint64_t count) const {
        if (backChunk_ != nullptr && end_ < chunkLimit_) {
            const std::uint64_t room = std::min(count, chunkLimit_ - end_);
            prefetchBytes(&backChunk_[end_ & (kChunkSize - 1)], static_cast<std::size_t>(room) * sizeof(T));
        }
    }

    // The newest element, which is always in the chunk that took it.
    const T& back() const { return backChunk_[(end_ - 1) & (kChunkSize - 1)]; }
    T& back() { return backChunk_[(end_ - 1) & (kChunkSize - 1)]; }

    void push_back(const T& value) {
        if (end_ == chunkLimit_) {
            addChunk();
        }
        backChunk_[end_ & (kChunkSize - 1)] = value;
        ++end_;
    }
    // push_back of each of [first, first + count), a chunk's part at a time.
    void append(const T* first, std::size_t count) {
        while (count > 0) {
            if (end_ == chunkLimit_) {
                addChunk();
            }
            const std::size_t part = static_cast<std::size_t>(std::min<std::uint64_t>(count, chunkLimit_ - end_));
            std::memcpy(&backChunk_[end_ & (kChunkSize - 1)], first, part * sizeof(T));
            end_ += part;
            first += part;
            count -= part;
        }
    }

    // Forgets the elements before position (at most up to the end); chunks
    // that hold none of the rest are kept for reuse.
    void dropBefore(std::uint64_t position) {
        front_ = std::clamp(position, front_, end_);
        while (!chunks_.empty() && ((firstChunk_ + 1) << ChunkBits) <= front_ && chunks_.size() > 1) {
            spare_ = std::move(chunks_.front());
            chunks_.pop_front();
            ++firstChunk_;
        }
    }

    // Empties the queue; the next element gets position `position` (not
    // before the end), so positions taken before stay distinct from later ones.
    void restartAt(std::uint64_t position) {
        while (!chunks_.empty()) {
            spare_ = std::move(chunks_.front());
            chunks_.pop_front();
        }
        end_ = std::max(position, end_);
        front_ = end_;
        firstChunk_ = end_ >> ChunkBits;
        backChunk_ = nullptr;
        chunkLimit_ = end_;
    }
    void clear() { restartAt(end_); }

    // Bytes of element storage allocated, the spare chunk included.
    std::uint64_t allocatedBytes() const {
        const std::uint64_t chunks = chunks_.size() + (spare_ ? 1 : 0);
        return chunks * kChunkBytes + chunks_.capacity() * sizeof(Chunk);
    }

private:
    struct GiveBack {
        void operator()(T* chunk) const {
            if constexpr (kChunkBytes >= ChunkPool::kSmallestPooled) {
                ChunkPool::forSize(kChunkBytes).give(chunk);
            } else {
                ::operator delete(chunk);
            }
        }
    };
    using Chunk = std::unique_ptr<T[], GiveBack>;

    // A chunk whose elements are default-initialised: no clearing for
    // plain numbers.
    static Chunk newChunk() {
        void* storage = nullptr;
        if constexpr (kChunkBytes >= ChunkPool::kSmallestPooled) {
            storage = ChunkPool::forSize(kChunkBytes).take();
        } else {
            storage = ::operator new(kChunkBytes);
        }
        T* first = static_cast<T*>(storage);
        std::uninitialized_default_construct_n(first, kChunkSize);
        return Chunk(first);
    }

    // A chunk for the element at end_.
    void addChunk() {
        if (chunks_.empty()) {
            firstChunk_ = end_ >> ChunkBits;
        }
        chunks_.push_back(spare_ ? std::move(spare_) : newChunk());
        backChunk_ = chunks_.back().get();
        chunkLimit_ = ((end_ >> ChunkBits) + 1) << ChunkBits;
    }

    RingQueue<Chunk> chunks_;
    Chunk spare_;
    T* backChunk_ = nullptr;      // the chunk that takes the next element
    std::uint64_t chunkLimit_ = 0; // the position at which that chunk is full
    std::uint64_t firstChunk_ = 0; // chunk number (position >> ChunkBits) of chunks_.front()
    std::uint64_t front_ = 0;
    std::uint64_t end_ = 0;
};

} // namespace tovrin
