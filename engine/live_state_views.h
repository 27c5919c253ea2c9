#pragma once

// Read-only views of a channel's live state that give its points and
// buckets by value: the state keeps them compactly (channel_live_state.h).

#include "core/series_point.h"
#include "engine/sample_bucket.h"

#include <cstddef>
#include <cstdint>

namespace tovrin {

class ChannelLiveState;

// The finite samples of the last minute, oldest first.
class LiveHistory {
public:
    explicit LiveHistory(const ChannelLiveState* state) : state_(state) {}
    LiveHistory(const LiveHistory&) = delete;
    LiveHistory& operator=(const LiveHistory&) = delete;

    std::size_t size() const;
    bool empty() const; // size() == 0, without finding the oldest point
    SeriesPoint operator[](std::size_t i) const;
    SeriesPoint front() const { return (*this)[0]; }
    SeriesPoint back() const;

private:
    const ChannelLiveState* state_;
};

// The smallest or largest point of the 10 s statistics window.
class LiveWindowExtreme {
public:
    LiveWindowExtreme(const ChannelLiveState* state, bool largest) : state_(state), largest_(largest) {}
    LiveWindowExtreme(const LiveWindowExtreme&) = delete;
    LiveWindowExtreme& operator=(const LiveWindowExtreme&) = delete;

    bool empty() const;
    // A point holding the window's smallest (or largest) value.
    SeriesPoint front() const;

private:
    const ChannelLiveState* state_;
    bool largest_;
};

// One bucket per millisecond that holds samples, back to a little over a
// minute; the newest is still open.
class LiveFineBuckets {
public:
    explicit LiveFineBuckets(const ChannelLiveState* state) : state_(state) {}
    LiveFineBuckets(const LiveFineBuckets&) = delete;
    LiveFineBuckets& operator=(const LiveFineBuckets&) = delete;

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    SampleBucket operator[](std::size_t i) const;
    SampleBucket front() const { return (*this)[0]; }
    SampleBucket back() const { return (*this)[size() - 1]; }

private:
    const ChannelLiveState* state_;
};

} // namespace tovrin
