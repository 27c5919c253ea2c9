#pragma once

// The writer thread's page state: collects queued blocks of all channels into
// one pending page, merges contiguous blocks of a channel into one sample
// record (a frame with its recorded voltage block into the record pair of the
// frames before it), and writes the page at about 1 MiB of estimated decoded size, one
// second after it opened, or at the end of the recording. It also gathers the
// tail-index summaries and the footer's totals.

#include "core/sample_block.h"
#include "recording/recording_format.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

namespace tovrin {

class PageAssembly {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // `publishBlocksWritten` receives the record count after every page.
    PageAssembly(std::ostream& output, std::function<void(std::uint64_t)> publishBlocksWritten);

    // Takes the next queued block; `now` is the time it was taken.
    void take(SampleBlockPtr block, TimePoint now);
    // Writes the pending page, if any.
    void flush();

    bool hasPending() const { return !pending_.empty(); }
    TimePoint deadline() const { return deadline_; }

    std::uint64_t blockCount() const { return blockCount_; }
    std::uint64_t decodedTotal() const { return decodedTotal_; }
    const std::vector<TailIndexChannel>& tailChannels() const { return tailChannels_; }
    const std::vector<RecordedBlockInfo>& tailEntries() const { return tailEntries_; }
    bool tailAbandoned() const { return tailAbandoned_; }

private:
    struct PendingBlock {
        SampleBlockPtr block;
        std::shared_ptr<SampleBlock> merged;
        double lastTimestamp = 0.0;
        bool hasCompanion = false;
        std::uint32_t companionFlags = 0;
        bool sealed = false;
        // Of a main entry sealed by its recorded companion: the companion's entry.
        std::optional<std::size_t> companionEntry;

        const SampleBlock& current() const { return merged ? *merged : *block; }
    };

    // A main block that may continue its channel's record pair, held until
    // its voltage block shows whether that continues the companion record too.
    struct HeldBlock {
        SampleBlockPtr block;
        std::size_t mainEntry = 0;
    };

    // Sample vectors of merged records, kept for the next page.
    struct SparePools {
        std::vector<RawSamples> raw;
        std::vector<RealSamples> real;
    };
    static constexpr std::size_t kMaxSpareVectors = 16;
    static constexpr auto sparePoolFor(const RawSamples&) { return &SparePools::raw; }
    static constexpr auto sparePoolFor(const RealSamples&) { return &SparePools::real; }
    void takeSpareStorage(SampleValues& values);
    void keepSpareStorage(SampleValues&& values);

    bool canMerge(const PendingBlock& entry, const SampleBlock& block) const;
    // canMerge without the seal, for the entries of a record pair.
    bool continues(const PendingBlock& entry, const SampleBlock& block) const;
    void merge(PendingBlock& entry, const SampleBlock& block);
    void openEntry(SampleBlockPtr block, bool sealed, TimePoint now);
    // openEntry without the page's budget and deadline.
    void addEntry(SampleBlockPtr block, bool sealed);
    void takeVoltageBlock(SampleBlockPtr block, TimePoint now);
    // Whether `block` was held to continue a record pair (see HeldBlock).
    bool holdForPair(const SampleBlockPtr& block, std::size_t newest);
    // Merges the held block and its voltage block into their pair when both
    // continue it and the page has room; answers whether it did.
    bool completePair(const SampleBlock& voltage);
    // The held block becomes an entry of its own.
    void releaseHeld(TimePoint now);
    void appendRecord(const SampleBlock& block, std::uint64_t frameOffset);
    void addTailEntry(const SampleBlock& record, std::uint64_t frameOffset, std::size_t recordOffset);
    // The record's channel number in the tail index; empty past the channel bound.
    std::optional<std::uint16_t> tailChannelOf(const SampleBlock& record);
    void abandonTail();
    // The statistics of the page's records of codes, whose entries start at firstEntry.
    void addCodeStatistics(std::size_t firstEntry);

    std::ostream& output_;
    std::function<void(std::uint64_t)> publishBlocksWritten_;
    std::vector<PendingBlock> pending_;
    std::optional<HeldBlock> held_;
    std::uint64_t pagesWritten_ = 0;
    std::vector<std::uint8_t> pageBuffer_;
    std::vector<std::uint8_t> compressedBuffer_; // reused from page to page
    SparePools spares_;
    std::uint64_t pageEstimate_ = 0;
    TimePoint deadline_{};
    std::uint64_t decodedTotal_ = 0;
    std::uint64_t blockCount_ = 0;
    std::vector<TailIndexChannel> tailChannels_;
    std::unordered_map<std::string, std::uint16_t> tailChannelNumbers_;
    std::vector<RecordedBlockInfo> tailEntries_;
    std::vector<RecordedBlockInfo*> statisticsEntries_;             // reused from page to page
    std::vector<std::span<const std::int32_t>> statisticsSamples_; // reused from page to page
    bool tailAbandoned_ = false;
};

} // namespace tovrin
