#pragma once

#include "core/sample_block.h"

#include <array>
#include <cstddef>
#include <memory>

namespace tovrin {

// The blocks a scan decoded lately, filled again with later records once
// nobody but the recycler holds them. A scan of a recording written frame by
// frame decodes twenty thousand short records a second of recording; reusing
// a few blocks spares allocating a block, its id and its samples for each.
// A block still held anywhere else is never touched: when every kept block
// is held, a new one is made and the oldest is forgotten (its holders keep it
// as long as they like). Used by the scanning thread; holders elsewhere may
// let go of a block on any thread.
class RecordBlockRecycler {
public:
    // A block to fill: every field empty but its id and its samples, its
    // values raw codes or real samples as asked. The samples keep the count
    // and values of their last record: the decoder resizes them and writes
    // every one, so that storage of the same size is not zero-filled first.
    std::shared_ptr<SampleBlock> take(bool rawCodes);

    // Whether the one reference the caller has, and the recycler's own, are
    // all there are of the block: then the caller may still change it.
    bool onlyHeldBy(const SampleBlockPtr& caller) const;

private:
    // Per kind of samples, so that a block keeps the storage of its kind: the
    // scan holds a block and its companion, the joiner the first block of
    // each open run, and a few more are free for the next records.
    static constexpr std::size_t kKept = 8;
    struct Ring {
        std::array<std::shared_ptr<SampleBlock>, kKept> kept;
        std::size_t next = 0; // where to look first, and what to replace when all are held
    };
    std::array<Ring, 2> rings_; // raw codes, real samples
};

} // namespace tovrin
