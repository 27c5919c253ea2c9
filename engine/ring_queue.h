#pragma once

#include "engine/cache_prefetch.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <utility>

namespace tovrin {

// A double-ended queue in one growing ring of storage. Unlike std::deque it
// keeps its storage when elements leave, so a queue that slides along a time
// window (points in at the back, out at the front) stops allocating once it
// has grown to the window's size. T must be default-constructible and
// copyable or movable; removed slots keep their old value until reused.
template <typename T>
class RingQueue {
public:
    class const_iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using pointer = const T*;
        using reference = const T&;

        const_iterator() = default;
        const_iterator(const RingQueue* queue, std::size_t position) : queue_(queue), position_(position) {}

        reference operator*() const { return (*queue_)[position_]; }
        pointer operator->() const { return &(*queue_)[position_]; }
        reference operator[](difference_type n) const { return (*queue_)[position_ + n]; }
        const_iterator& operator++() { ++position_; return *this; }
        const_iterator operator++(int) { auto old = *this; ++position_; return old; }
        const_iterator& operator--() { --position_; return *this; }
        const_iterator operator--(int) { auto old = *this; --position_; return old; }
        const_iterator& operator+=(difference_type n) { position_ += n; return *this; }
        const_iterator& operator-=(difference_type n) { position_ -= n; return *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.position_) - static_cast<difference_type>(b.position_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.position_ == b.position_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.position_ <=> b.position_; }

    private:
        const RingQueue* queue_ = nullptr;
        std::size_t position_ = 0;
    };

    RingQueue() = default;
    RingQueue(const RingQueue& other) { *this = other; }
    RingQueue(RingQueue&& other) noexcept { swap(other); }
    RingQueue& operator=(const RingQueue& other) {
        if (this != &other) {
            clear();
            reserve(other.size_);
            for (std::size_t i = 0; i < other.size_; ++i) {
                push_back(other[i]);
            }
        }
        return *this;
    }
    RingQueue& operator=(RingQueue&& other) noexcept {
        RingQueue moved(std::move(other));
        swap(moved);
        return *this;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::size_t capacity() const { return capacity_; }

    // Element i counted from the front.
    const T& operator[](std::size_t i) const { return slots_[slot(i)]; }
    T& operator[](std::size_t i) { return slots_[slot(i)]; }
    const T& front() const { return slots_[head_]; }
    T& front() { return slots_[head_]; }
    const T& back() const { return slots_[slot(size_ - 1)]; }
    T& back() { return slots_[slot(size_ - 1)]; }

    // Brings elements [0, count) counted from the front into the cache
    // ahead of a read (see prefetchBytes).
    void prefetchFront(std::size_t count) const {
        count = count < size_ ? count : size_;
        if (count == 0) {
            return;
        }
        const std::size_t first = count < capacity_ - head_ ? count : capacity_ - head_;
        prefetchBytes(&slots_[head_], first * sizeof(T));
        prefetchBytes(&slots_[0], (count - first) * sizeof(T)); // past the end of the storage
    }

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size_); }

    void push_back(T value) {
        if (size_ == capacity_) {
            reserve(capacity_ < 16 ? 16 : capacity_ + capacity_ / 2);
        }
        slots_[slot(size_)] = std::move(value);
        ++size_;
    }
    void pop_front() {
        head_ = head_ + 1 == capacity_ ? 0 : head_ + 1;
        --size_;
    }
    void pop_back() { --size_; }
    // Empties the queue and keeps its storage.
    void clear() {
        head_ = 0;
        size_ = 0;
    }
    // Gives the storage back as well.
    void release() {
        RingQueue empty;
        swap(empty);
    }

    void reserve(std::size_t capacity) {
        if (capacity <= capacity_) {
            return;
        }
        auto grown = std::make_unique<T[]>(capacity);
        for (std::size_t i = 0; i < size_; ++i) {
            grown[i] = std::move((*this)[i]);
        }
        slots_ = std::move(grown);
        capacity_ = capacity;
        head_ = 0;
    }

    void swap(RingQueue& other) noexcept {
        std::swap(slots_, other.slots_);
        std::swap(capacity_, other.capacity_);
        std::swap(head_, other.head_);
        std::swap(size_, other.size_);
    }

private:
    std::size_t slot(std::size_t i) const {
        const std::size_t s = head_ + i;
        return s >= capacity_ ? s - capacity_ : s;
    }

    std::unique_ptr<T[]> slots_;
    std::size_t capacity_ = 0;
    std::size_t head_ = 0;
    std::size_t size_ = 0;
};

} // namespace tovrin
