#pragma once

#include <cstddef>

namespace tovrin {

// Large blocks of memory for storage that grows in many small pieces. Where
// the system allows, a block is backed by a huge page, so that growing into
// it costs one page fault instead of one per 4 KB; elsewhere it is plain
// aligned memory.
namespace page_slab {

inline constexpr std::size_t kBytes = std::size_t{2} << 20; // the size and alignment of a block

// Whether the system backs a block with huge pages. Where it does not, a
// block fills in a 4 KB page at a time like the heap, and mapping and
// unmapping blocks measured slower than the heap's own reuse.
bool backedByHugePages();

// A block of kBytes aligned to kBytes; nullptr when none can be had.
void* reserve();
// Gives back a block reserve() returned.
void release(void* block);

} // namespace page_slab

} // namespace tovrin
