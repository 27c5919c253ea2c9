/*
 * Collects sample blocks into pages of records and writes each page as one frame. take sends a
 * voltage block to takeVoltageBlock; any other block is held for its voltage block, merged into
 * its channel's newest entry or opened as a new one, and flush encodes the entries in order.
 * pageEstimate_ decides when a page is full. The deadline is compared only when a block is taken,
 * so the owner must call flush for a page that expires while idle and at the end. Entries refer to
 * each other by index in pending_, which holds until flush empties it.
 */
#include "recording/page_assembly.h"

#include "core/little_endian.h"
#include "core/voltage_companion.h"
#include "recording/record_continuation.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <variant>

namespace tovrin {
namespace {

constexpr std::string_view kVoltageSuffix = "/voltage";
constexpr auto kPageLifetime = std::chrono::seconds(1);

// What a block must satisfy to become a record: its dimensions, its rate and
// the timing of both ends. Throws the text the recording then fails with.
void checkRecordable(const SampleBlock& block) {
    const std::size_t n = block.channelId.size();
    const std::uint64_t m = block.sampleCount();
    if (n == 0 || n > kMaxChannelIdBytes || m == 0 || m > kMaxRecordSamples) {
        throw std::runtime_error("Invalid sample block dimensions");
    }
    // The results are dropped: these calls matter only for the exceptions they raise. m - 1 cannot
    // wrap, as m == 0 was refused above.
    sampleRateHz(block.rate);
    sampleTimestamp(block, 0);
    sampleTimestamp(block, m - 1);
}

} // namespace

PageAssembly::PageAssembly(std::ostream& output, std::function<void(std::uint64_t)> publishBlocksWritten)
    : output_(output), publishBlocksWritten_(std::move(publishBlocksWritten)) {}

void PageAssembly::take(SampleBlockPtr block, TimePoint now) {
    // Tested before the block joins, so that it starts a new page instead of extending an expired
    // one.
    if (!pending_.empty() && now >= deadline_) {
        flush();
    }
    const SampleBlock& b = *block;
    // A block that can never become a record fails the recording, but the
    // records taken before it reach the file first.
    try {
        checkRecordable(b);
    } catch (const std::exception&) {
        flush();
        throw;
    }
    const std::string_view id = b.channelId;
    if (id.size() >= kVoltageSuffix.size() && id.ends_with(kVoltageSuffix)) {
        takeVoltageBlock(std::move(block), now);
        return;
    }
    // A held block waits for one successor only. This one is no voltage block, so the held block
    // becomes an entry first, which keeps the order of arrival.
    releaseHeld(now);
    auto newest = std::find_if(pending_.rbegin(), pending_.rend(),
                               [&](const PendingBlock& entry) { return entry.current().channelId == b.channelId; });
    // Turns the reverse iterator into an index: with five entries and a match at index 3, rend -
    // newest is 4 and the index 3.
    if (newest != pending_.rend() &&
        holdForPair(block, static_cast<std::size_t>(pending_.rend() - newest) - 1)) {
        return;
    }
    if (newest == pending_.rend() || !canMerge(*newest, b)) {
        openEntry(std::move(block), false, now);
        return;
    }
    // Only the samples are charged, because the rest of the record was estimated when its entry
    // opened.
    const std::uint64_t added = b.sampleCount() * sampleWidth(b);
    if (pageEstimate_ + added > kPageBudget) {
        // flush empties pending_, so newest must not be used after it; the block opens the next
        // page instead.
        flush();
        openEntry(std::move(block), false, now);
        return;
    }
    merge(*newest, b);
    pageEstimate_ += added;
    if (pageEstimate_ >= kPageBudget) {
        flush();
    }
}

void PageAssembly::takeVoltageBlock(SampleBlockPtr block, TimePoint now) {
    const SampleBlock& b = *block;
    if (held_ && isVoltageCompanion(*held_->block, b) && completePair(b)) {
        return;
    }
    // When the pair could not be completed, the held block becomes an unsealed entry here, in time
    // for the search below to find it and seal it for this companion.
    releaseHeld(now);
    // A companion seals the entry of its main block, so a channel's records
    // and their companions' records alternate in the file as they arrived.
    std::optional<std::size_t> sealedEntry;
    for (std::size_t k = pending_.size(); k-- > 0;) {
        PendingBlock& entry = pending_[k];
        if (!entry.sealed && isVoltageCompanion(entry.current(), b)) {
            entry.sealed = true;
            sealedEntry = k;
            break;
        }
    }
    // openEntry may write the page before or after adding the entry. Either way the index found
    // above is stale, so the link is set only if the page count has not moved.
    const std::uint64_t pagesBefore = pagesWritten_;
    openEntry(std::move(block), true, now);
    if (sealedEntry && pagesWritten_ == pagesBefore) {
        pending_[*sealedEntry].companionEntry = pending_.size() - 1;
    }
}

// The next frame of a record pair is held rather than merged: its voltage
// block may not come (a verified frame records none) or may not continue the
// companion record, and the main record must not run ahead of its companion.
bool PageAssembly::holdForPair(const SampleBlockPtr& block, std::size_t newest) {
    const PendingBlock& entry = pending_[newest];
    if (!entry.companionEntry || !block->companion || !continues(entry, *block) ||
        !continues(pending_[*entry.companionEntry], *block->companion)) {
        return false;
    }
    // The held block is not in pageEstimate_ yet; it is counted when it is merged or becomes an
    // entry. The index stays valid because flush clears held_ along with pending_.
    held_ = HeldBlock{block, newest};
    return true;
}

bool PageAssembly::completePair(const SampleBlock& voltage) {
    PendingBlock& main = pending_[held_->mainEntry];
    PendingBlock& companion = pending_[*main.companionEntry];
    const SampleBlock& b = *held_->block;
    // Both blocks are budgeted together, so that either both records grow or neither does.
    // holdForPair has already tested the main entry, so only the companion is tested again,
    // against the block that really came.
    const std::uint64_t added = b.sampleCount() * sampleWidth(b) + voltage.sampleCount() * sampleWidth(voltage);
    if (!continues(companion, voltage) || pageEstimate_ + added > kPageBudget) {
        return false;
    }
    merge(main, b);
    merge(companion, voltage);
    // Must come before the flush below, which would otherwise add the held block again as an entry
    // of its own.
    held_.reset();
    pageEstimate_ += added;
    if (pageEstimate_ >= kPageBudget) {
        flush();
    }
    return true;
}

void PageAssembly::releaseHeld(TimePoint now) {
    if (held_) {
        // Taken out of held_ before openEntry, which may flush, and flush adds whatever held_
        // still contains.
        SampleBlockPtr block = std::move(held_->block);
        held_.reset();
        openEntry(std::move(block), false, now);
    }
}

bool PageAssembly::canMerge(const PendingBlock& entry, const SampleBlock& b) const {
    // Sealed entries, mains and companions alike, grow only through completePair.
    return !entry.sealed && continues(entry, b);
}

bool PageAssembly::continues(const PendingBlock& entry, const SampleBlock& b) const {
    const bool bHasCompanion = b.companion != nullptr;
    const std::uint32_t bCompanionFlags = bHasCompanion ? b.companion->flags : 0;
    if (bHasCompanion != entry.hasCompanion || bCompanionFlags != entry.companionFlags) {
        return false;
    }
    return continuesRecord(entry.current(), entry.lastTimestamp, b);
}

void PageAssembly::merge(PendingBlock& entry, const SampleBlock& b) {
    if (!entry.merged) {
        // The queued block stays unchanged: the first merge copies it into a record the entry
        // owns, and current() returns that copy from then on. Later merges append to it directly.
        entry.merged = std::make_shared<SampleBlock>(*entry.block);
        entry.merged->companion.reset();
        takeSpareStorage(entry.merged->values);
    }
    entry.lastTimestamp = appendToRecord(*entry.merged, b);
}

// Merged records grow to hundreds of kilobytes; their sample vectors are kept
// from page to page instead of being allocated and faulted in afresh.
void PageAssembly::takeSpareStorage(SampleValues& values) {
    std::visit(
        [&](auto& samples) {
            // The overload chosen by the vector's type picks the pool, so raw and real storage
            // stay apart.
            auto& pool = spares_.*sparePoolFor(samples);
            if (pool.empty()) {
                return;
            }
            auto storage = std::move(pool.back());
            pool.pop_back();
            // Copies into capacity that is already there; after the swap the small vector is freed
            // with storage.
            storage.assign(samples.begin(), samples.end());
            samples.swap(storage);
        },
        values);
}

void PageAssembly::keepSpareStorage(SampleValues&& values) {
    std::visit(
        [&](auto& samples) {
            auto& pool = spares_.*sparePoolFor(samples);
            // Past the bound the vector is left to die with its record, which limits what is kept
            // between pages. clear drops the samples but keeps the capacity.
            if (pool.size() < kMaxSpareVectors) {
                samples.clear();
                pool.push_back(std::move(samples));
            }
        },
        values);
}

void PageAssembly::openEntry(SampleBlockPtr block, bool sealed, TimePoint now) {
    const SampleBlock& b = *block;
    const std::uint64_t estimate = recordDecodedEstimate(b.channelId.size(), b.sampleCount(), sampleWidth(b));
    // An empty page takes a block of any size. One that alone exceeds the budget therefore gets a
    // page of its own, written by the check at the end.
    if (!pending_.empty() && pageEstimate_ + estimate > kPageBudget) {
        flush();
    }
    addEntry(std::move(block), sealed);
    // True for the first entry of a page, also right after the flush above; later entries do not
    // extend the deadline.
    if (pending_.size() == 1) {
        deadline_ = now + kPageLifetime;
    }
    if (pageEstimate_ >= kPageBudget) {
        flush();
    }
}

void PageAssembly::addEntry(SampleBlockPtr block, bool sealed) {
    const SampleBlock& b = *block;
    PendingBlock entry;
    entry.lastTimestamp = lastSampleTimestamp(b);
    // Noted in the entry because merge drops the companion from the merged copy, while continues
    // still has to compare these values.
    entry.hasCompanion = b.companion != nullptr;
    entry.companionFlags = entry.hasCompanion ? b.companion->flags : 0;
    entry.sealed = sealed;
    pageEstimate_ += recordDecodedEstimate(b.channelId.size(), b.sampleCount(), sampleWidth(b));
    entry.block = std::move(block);
    pending_.push_back(std::move(entry));
}

void PageAssembly::appendRecord(const SampleBlock& r, std::uint64_t frameOffset) {
    // Where the record's kind byte will stand in the uncompressed page.
    const std::size_t recordOffset = pageBuffer_.size();
    // Checked again because a merged record has dimensions and timing that take never saw.
    checkRecordable(r);
    const std::size_t n = r.channelId.size();
    const std::uint64_t m = r.sampleCount();
    const unsigned w = sampleWidth(r);
    // Leaves out the kind byte and the four length bytes, the 5 in the reserve below.
    const std::size_t recordLength = n + m * w + kRecordFixedBytes;

    // The page record (kind, length) is written straight into the page so that
    // the samples are copied once.
    pageBuffer_.reserve(pageBuffer_.size() + 5 + recordLength);
    le::appendU8(pageBuffer_, kPageRecordKind);
    le::appendU32(pageBuffer_, static_cast<std::uint32_t>(recordLength));
    le::appendU16(pageBuffer_, static_cast<std::uint16_t>(n));
    le::appendBytes(pageBuffer_, r.channelId.data(), n);
    le::appendU64(pageBuffer_, r.firstIndex);
    le::appendU64(pageBuffer_, r.rate.numerator);
    le::appendU64(pageBuffer_, r.rate.denominator);
    le::appendU32(pageBuffer_, r.flags);
    le::appendU8(pageBuffer_, r.holdsRawCodes() ? 0 : 1);
    le::appendU32(pageBuffer_, static_cast<std::uint32_t>(m));
    if (r.holdsRawCodes()) {
        encodePageSamples32(pageBuffer_, std::get<RawSamples>(r.values), kPageRecordKind);
    } else {
        encodePageSamples64(pageBuffer_, std::get<RealSamples>(r.values), kPageRecordKind);
    }
    // The bits tell which optional fields are set, while all three are written regardless, so the
    // layout is fixed. An anchor and a device time without a period give 3, and the period's eight
    // bytes are 0.
    std::uint8_t timing = 0;
    timing |= r.timeAnchor ? 1 : 0;
    timing |= r.deviceTimeMs ? 2 : 0;
    timing |= r.samplePeriod ? 4 : 0;
    le::appendU8(pageBuffer_, timing);
    le::appendU64(pageBuffer_, r.timeAnchor ? std::bit_cast<std::uint64_t>(*r.timeAnchor) : 0);
    le::appendU32(pageBuffer_, r.deviceTimeMs.value_or(0));
    le::appendU64(pageBuffer_, r.samplePeriod ? std::bit_cast<std::uint64_t>(*r.samplePeriod) : 0);

    decodedTotal_ += recordDecodedEstimate(n, m, w);
    if (!tailAbandoned_) {
        addTailEntry(r, frameOffset, recordOffset);
    }
}

void PageAssembly::addTailEntry(const SampleBlock& r, std::uint64_t frameOffset, std::size_t recordOffset) {
    const std::optional<std::uint16_t> channel = tailChannelOf(r);
    // Reaching either bound gives up the whole tail index instead of leaving out single records;
    // the records are still written to the page.
    if (tailEntries_.size() >= kMaxTailEntries || !channel) {
        abandonTail();
        return;
    }
    RecordedBlockInfo& info = tailEntries_.emplace_back();
    info.channel = *channel;
    info.frameOffset = frameOffset;
    info.recordOffset = static_cast<std::uint32_t>(recordOffset);
    info.firstIndex = r.firstIndex;
    info.count = static_cast<std::uint32_t>(r.sampleCount());
    info.flags = r.flags;
    info.timeAnchor = r.timeAnchor;
    info.samplePeriod = r.samplePeriod;
    if (!r.holdsRawCodes()) {
        blockStatistics64(info, std::get<RealSamples>(r.values));
    } // the statistics of codes are computed for the whole page at once (addCodeStatistics)
}

void PageAssembly::addCodeStatistics(std::size_t firstEntry) {
    statisticsEntries_.clear();
    statisticsSamples_.clear();
    for (std::size_t k = 0; k < pending_.size(); ++k) {
        const SampleBlock& record = pending_[k].current();
        if (record.holdsRawCodes()) {
            // appendRecord adds one tail entry per record in order, so with firstEntry 10 the
            // third record has entry 12. These pointers are taken after the page's last entry was
            // added, because a growing vector would move them.
            statisticsEntries_.push_back(&tailEntries_[firstEntry + k]);
            statisticsSamples_.emplace_back(std::get<RawSamples>(record.values));
        }
    }
    blockStatistics32(statisticsEntries_, statisticsSamples_);
}

// A channel keeps the rate and sample type of its first record, as the index
// stores them once per channel.
std::optional<std::uint16_t> PageAssembly::tailChannelOf(const SampleBlock& r) {
    const auto found = tailChannelNumbers_.find(r.channelId);
    if (found != tailChannelNumbers_.end()) {
        return found->second;
    }
    if (tailChannels_.size() >= kMaxTailChannels) {
        return std::nullopt;
    }
    // Taken before the push, so the number is the channel's position in tailChannels_, starting at
    // 0.
    const auto number = static_cast<std::uint16_t>(tailChannels_.size());
    tailChannels_.push_back(TailIndexChannel{r.channelId, r.rate, static_cast<std::uint8_t>(r.holdsRawCodes() ? 0 : 1)});
    tailChannelNumbers_.emplace(r.channelId, number);
    return number;
}

void PageAssembly::abandonTail() {
    // Nothing clears this again, so a partial index cannot resume later in the recording.
    tailAbandoned_ = true;
    tailEntries_ = {};
    tailChannels_ = {};
    tailChannelNumbers_ = {};
}

void PageAssembly::flush() {
    if (held_) {
        // Uses addEntry because openEntry could call flush again from inside flush.
        addEntry(std::move(held_->block), false);
        held_.reset();
    }
    if (pending_.empty()) {
        return;
    }
    // Asked before anything is written, so it is the offset at which this page's frame begins.
    const std::streamoff position = output_.good() ? static_cast<std::streamoff>(output_.tellp()) : -1;
    if (!output_.good() || position < 0) {
        throw std::runtime_error("Cannot query recording offset");
    }
    const auto frameOffset = static_cast<std::uint64_t>(position);
    pageBuffer_.clear();
    pageBuffer_.reserve(pageEstimate_);
    const std::size_t firstEntry = tailEntries_.size();
    for (const PendingBlock& entry : pending_) {
        appendRecord(entry.current(), frameOffset);
    }
    // appendRecord may have abandoned the tail in the loop above, and firstEntry would then point
    // past an emptied list.
    if (!tailAbandoned_) {
        addCodeStatistics(firstEntry);
    }
    const auto compressedSize = compressRecordingPayload(pageBuffer_, compressedBuffer_);
    if (!compressedSize) {
        throw std::runtime_error("Recording page compression failed");
    }
    // On equal size the raw page is written. The compressed buffer is reused, so the span limits
    // it to this page's bytes.
    if (*compressedSize < pageBuffer_.size()) {
        writeRecordingFrame(output_, RecordingFrameType::pageCompressed,
                            std::span<const std::uint8_t>(compressedBuffer_.data(), *compressedSize));
    } else {
        writeRecordingFrame(output_, RecordingFrameType::pageRaw, pageBuffer_);
    }
    output_.flush();
    if (!output_.good()) {
        throw std::runtime_error("Recording page flush failed");
    }
    // Counted only after the stream took the page, so a failed page is never published. These are
    // records: three blocks merged into one count once.
    blockCount_ += pending_.size();
    ++pagesWritten_;
    for (PendingBlock& entry : pending_) {
        // Only merged copies belong to the entry alone, so only their storage is reused.
        if (entry.merged) {
            keepSpareStorage(std::move(entry.merged->values));
        }
    }
    pending_.clear();
    pageBuffer_.clear();
    pageEstimate_ = 0;
    if (publishBlocksWritten_) {
        publishBlocksWritten_(blockCount_);
    }
}

} // namespace tovrin
