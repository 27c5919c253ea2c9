#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tovrin::vmt620 {

using ResponseFrame = std::vector<std::uint8_t>;

// The largest chunk the splitter takes in one call (1 MiB).
inline constexpr std::size_t kMaxInputChunk = 0x100000;

// Appends chunk to the caller's receive buffer and cuts every complete frame
// off its front, in stream order; an incomplete frame stays in the buffer for
// the next call. Device frames carry no sync pattern, so a byte that is not a
// frame type means alignment is lost for good: the buffer is emptied, the
// frames cut in this call are dropped and std::runtime_error is thrown. A chunk
// above kMaxInputChunk is refused (std::invalid_argument) and the buffer kept.
std::vector<ResponseFrame> splitResponseFrames(std::vector<std::uint8_t>& buffer, const std::uint8_t* chunk,
                                               std::size_t size);

} // namespace tovrin::vmt620
