#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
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

// Length of the frame that starts at head, or 0 while too few of its bytes
// are buffered to know it. Throws std::runtime_error for a byte that is no
// frame type and for an oversized TEDS answer.
std::size_t responseFrameLength(const std::uint8_t* head, std::size_t available);

// The same cut, handing each frame to sink(head, length) as it is found
// instead of collecting copies, so that a reader can reuse frame storage.
// When the stream turns out misaligned, frames already handed over stay with
// the sink; the caller drops them if it must.
template <typename Sink>
void cutResponseFrames(std::vector<std::uint8_t>& buffer, const std::uint8_t* chunk, std::size_t size, Sink&& sink) {
    if (size > kMaxInputChunk) {
        throw std::invalid_argument("Input chunk exceeds decoder bound");
    }
    if (size > 0) {
        buffer.insert(buffer.end(), chunk, chunk + size);
    }
    std::size_t consumed = 0;
    try {
        while (consumed < buffer.size()) {
            const std::uint8_t* head = buffer.data() + consumed;
            const std::size_t available = buffer.size() - consumed;
            const std::size_t length = responseFrameLength(head, available);
            if (length == 0 || available < length) {
                break;
            }
            sink(head, length);
            consumed += length;
        }
    } catch (...) {
        buffer.clear();
        throw;
    }
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(consumed));
}

} // namespace tovrin::vmt620
