/*
 * Scales an input block to engineering values once and gives the same result to later requests for
 * that block and channel. ScaledBlockCache::get finds an entry or has ScaledBlock::fill make one
 * through a BlockSampleReader. Sample times and the clock check wait until they are asked for and
 * are then remembered until the entry is filled again. clear ends the batch but keeps the entries,
 * so their vectors are reused.
 */
#include "core/scaled_block.h"

#include "core/block_sample_reader.h"

#include <algorithm>
#include <cmath>
#include <variant>

namespace tovrin {

void ScaledBlock::fill(const SampleBlockPtr& source, const ChannelDescriptor& input) {
    block = source;
    channel = &input;
    // Entries are refilled with other blocks, so the times and the checked range of the previous
    // one must not carry over.
    timed_ = false;
    clockChecked_ = false;
    const SampleBlock& b = *source;
    const ChannelScale& scale = input.scale;
    const std::uint64_t n = b.sampleCount();
    readable = n;
    // With 100 samples and a companion of 80, readable becomes 80; a missing companion does not
    // shorten it.
    if (scale.voltageInput && b.companion && b.companion->sampleCount() < n) {
        readable = b.companion->sampleCount();
    }
    const BlockSampleReader reader(b, input);
    values.resize(static_cast<std::size_t>(readable));
    inputInvalid.clear();
    if (scale.voltageInput) {
        inputInvalid.resize(static_cast<std::size_t>(readable));
        for (std::uint64_t i = 0; i < readable; ++i) {
            const double x = reader.scaleInput(i);
            // Judged on the input before scaling. For other scales inputInvalid stays empty and
            // must not be indexed.
            inputInvalid[i] = std::isfinite(x) ? 0 : 1;
            values[i] = reader.engineeringValue(x);
        }
    } else if (std::holds_alternative<RawSamples>(b.values)) {
        // A whole code is always finite, so the reader's columns hold its
        // engineering value as it is; they choose the scale's kind once per
        // column instead of once per sample.
        SampleColumns columns;
        for (std::uint64_t from = 0; from < readable; from += SampleColumns::kLength) {
            const std::uint64_t count = std::min(SampleColumns::kLength, readable - from);
            reader.readColumns(from, count, columns);
            std::copy_n(columns.value, count, values.data() + from);
        }
    } else {
        for (std::uint64_t i = 0; i < readable; ++i) {
            values[i] = reader.engineeringValue(reader.scaleInput(i));
        }
    }
    mayBeOverRange = reader.anyOverRange(0, readable);
}

const double* ScaledBlock::sampleTimes() const {
    if (!timed_) {
        const BlockClock clock = BlockClock::unchecked(*block);
        const std::uint64_t n = block->sampleCount();
        // Covers the whole block, not just the readable part. The returned pointer leads into
        // times_, so it must not be kept past a refill.
        times_.resize(static_cast<std::size_t>(n));
        clock.timesOf(0, n, times_.data());
        timed_ = true;
    }
    return times_.data();
}

void ScaledBlock::checkClock(std::uint64_t first, std::uint64_t last) const {
    // One range is remembered, the latest: after checks of 0 to 9 and then 20 to 29, asking for 3
    // to 5 checks again.
    if (clockChecked_ && first >= checkedFirst_ && last <= checkedLast_) {
        return;
    }
    // Constructing the clock is the check. If it throws, the lines below do not run and the bad
    // range is not recorded as good.
    [[maybe_unused]] const BlockClock checked(*block, first, last);
    clockChecked_ = true;
    checkedFirst_ = first;
    checkedLast_ = last;
}

const ScaledBlock& ScaledBlockCache::get(const SampleBlockPtr& block, const ChannelDescriptor& channel) {
    for (const ScaledBlock* entry : inUse_) {
        // The channel is matched by address, so its descriptor must stay in place and unchanged
        // until clear.
        if (entry->block == block && entry->channel == &channel) {
            return *entry;
        }
    }
    // Entries beyond inUse_.size() are left from earlier batches and are used up before the deque
    // grows.
    if (inUse_.size() == entries_.size()) {
        entries_.emplace_back();
    }
    ScaledBlock& entry = entries_[inUse_.size()];
    entry.block.reset(); // a fill that throws must leave nothing to match
    entry.fill(block, channel);
    // Listed only after a successful fill, so after a throw the next miss takes the same entry
    // again.
    inUse_.push_back(&entry);
    return entry;
}

void ScaledBlockCache::clear() {
    for (ScaledBlock* entry : inUse_) {
        entry->block.reset();
    }
    inUse_.clear();
}

} // namespace tovrin
