#pragma once

#include "core/series_point.h"
#include "engine/acquisition_snapshot.h"
#include "engine/channel_live_state.h"
#include "engine/ring_queue.h"

#include <cstdint>
#include <vector>

namespace tovrin {

// The display buckets of one series over a channel's millisecond buckets:
// each display bucket (a "slot") covers the milliseconds whose key divided
// by the width is the same, from the window's first millisecond bucket on.
// The slots between the first one (which the window's start may cut) and the
// open one at the end are closed and never change: what each contributes
// (its envelope points, or its statistics) is kept from one update to the
// next. An update drops the kept slots the window has left, adds those that
// closed since, and computes the first and the open slot. A fresh
// DisplaySlots gives the same points as a kept one.
class DisplaySlots {
public:
    // Brings the slots up to date for a window that starts with the
    // millisecond bucket `first` of live, in slots of widthMs; envelope
    // points or statistics as asked.
    // withEnds false keeps the closed slots up to date only, leaving the
    // first and the open slot (and so every point) out until an update
    // with them.
    void update(const ChannelLiveState& live, std::uint64_t first, std::int64_t widthMs, bool statistics,
                bool withEnds = true);

    // Calls visit for the envelope points in time order (the newest sample
    // excepted), or for each slot's statistics point.
    template <typename Visit>
    void forEachEnvelopePoint(Visit&& visit) const {
        if (!hasPoints_) {
            return;
        }
        visit(firstPoint_);
        for (const SeriesPoint& point : headPoints_) {
            visit(point);
        }
        for (std::size_t i = 0; i < points_.size(); ++i) {
            visit(points_[i]);
        }
        for (const SeriesPoint& point : tailPoints_) {
            visit(point);
        }
    }
    template <typename Visit>
    void forEachStatisticsPoint(DisplayMode mode, Visit&& visit) const {
        if (hasHead_) {
            visit(headStatistics_.point(mode));
        }
        for (std::size_t i = 0; i < statistics_.size(); ++i) {
            visit(statistics_[i].point(mode));
        }
        if (hasTail_) {
            visit(tailStatistics_.point(mode));
        }
    }

    // How many slots are kept (for tests and benchmarks).
    std::size_t keptSlots() const { return marks_.size(); }

private:
    // What a run of millisecond buckets holds.
    struct Aggregate {
        std::uint64_t start = 0; // positions [start, end)
        std::uint64_t end = 0;
        std::uint64_t minimum = 0;
        std::uint64_t maximum = 0;
        double sum = 0.0;
        double sumSquares = 0.0;
    };
    // A closed slot's statistics.
    struct SlotStatistics {
        double lastTime = 0.0;
        double sum = 0.0;
        double sumSquares = 0.0;
        double minimum = 0.0;
        double maximum = 0.0;
        std::uint64_t count = 0;
        bool gap = false;
        bool alarm = false;

        SeriesPoint point(DisplayMode mode) const;
    };
    // Which slot a kept one is and how many envelope points it gave.
    struct SlotMark {
        std::int64_t slot = 0;
        std::uint32_t points = 0;
    };

    void forgetKept();
    void dropFront();
    // Keeps the closed slot `number` of buckets [from, to).
    void keep(const ChannelLiveState& live, std::uint64_t from, std::uint64_t to, std::int64_t number,
              SampleTimes::Cursor& cursor);
    std::int64_t slotOf(std::int64_t key) const;
    // One past the last bucket of the slot that bucket `from` is in (whose
    // number goes to slot); endBucket when that slot is still open.
    std::uint64_t slotEnd(const ChannelLiveState& live, std::uint64_t from, SampleTimes::Cursor& cursor,
                          std::int64_t& slot) const;
    static Aggregate aggregate(const ChannelLiveState& live, std::uint64_t from, std::uint64_t to,
                               SampleTimes::Cursor& cursor);
    // The slot's envelope points (one or two), appended to out.
    static void envelopePoints(const ChannelLiveState& live, const Aggregate& slot, std::vector<SeriesPoint>& out,
                               SampleTimes::Cursor& cursor);
    static SlotStatistics statisticsOf(const ChannelLiveState& live, const Aggregate& slot);

    // What the kept slots were made for.
    bool valid_ = false;
    std::uint64_t generation_ = 0;
    std::int64_t widthMs_ = 1;
    bool statisticsMode_ = false;
    std::uint64_t first_ = 0; // the window's first bucket at the last update

    std::uint64_t nextBucket_ = 0; // the first bucket after the kept slots
    RingQueue<SlotMark> marks_;
    RingQueue<SeriesPoint> points_;        // envelope points of the kept slots
    RingQueue<SlotStatistics> statistics_; // statistics of the kept slots

    // Of the latest update: the window's first point, its first slot and
    // its open slot.
    bool hasPoints_ = false;
    SeriesPoint firstPoint_;
    std::vector<SeriesPoint> headPoints_;
    std::vector<SeriesPoint> tailPoints_;
    bool hasHead_ = false;
    SlotStatistics headStatistics_;
    bool hasTail_ = false;
    SlotStatistics tailStatistics_;
    std::vector<SeriesPoint> scratch_;
};

} // namespace tovrin
