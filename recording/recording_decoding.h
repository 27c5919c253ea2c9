#pragma once

// Reading the parts of a recording file of any format version 1 to 7: one
// frame with its checksum, one sample record of any kind, one page record,
// the zstd payloads and the tail index. Every length is checked against the
// bytes at hand before it is used or allocated.

#include "core/sample_block.h"
#include "recording/recording_format.h"

#include <bit>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <vector>

namespace tovrin {

// Reads the frame at the stream position into `buffer` (type, length and
// payload, without the checksum). `bytesAvailable` is what the file holds from
// that position on, so that a length beyond the file is known as truncated
// before anything is allocated for it. Returns an empty text on success, or
// "Missing final footer or truncated frame", "Frame length exceeds bound",
// "Truncated frame payload", "Truncated frame checksum", "Frame checksum mismatch".
std::string readRecordingFrame(std::istream& stream, std::vector<std::uint8_t>& buffer, std::uint64_t bytesAvailable);

[[noreturn]] void failTruncatedBlockPayload();

// The n-byte little-endian field at `cursor`, advancing it; "Truncated block
// payload" when it does not fit in `length`. Inline: a record has a dozen
// fields, and a scan reads millions of records.
inline std::uint64_t readLittleEndian(const std::uint8_t* bytes, std::size_t length, std::size_t& cursor, unsigned n) {
    if (cursor > length || length - cursor < n) {
        failTruncatedBlockPayload();
    }
    std::uint64_t value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // One load for the field: the byte by byte form is not merged into one.
        std::memcpy(&value, bytes + cursor, n);
    } else {
        for (unsigned i = 0; i < n; ++i) {
            value |= static_cast<std::uint64_t>(bytes[cursor + i]) << (8 * i);
        }
    }
    cursor += n;
    return value;
}

class RecordBlockRecycler;

// One sample record. `kind` is the frame type (1 or 2) of a legacy single
// sample frame, or the page-record kind (5 or 7). The block is a new one, or
// one the recycler hands out again where one is given.
SampleBlockPtr decodeSampleFrame(const std::uint8_t* bytes, std::size_t length, std::uint32_t version,
                                 std::uint8_t kind, RecordBlockRecycler* recycler = nullptr);

// The page record at `cursor` of a decoded page, advancing past it.
SampleBlockPtr readPageRecord(const std::uint8_t* bytes, std::size_t length, std::size_t& cursor,
                              std::uint32_t version, RecordBlockRecycler* recycler = nullptr);

// zstd payloads: each must be exactly one frame with a declared content size
// within its bound; metadata and pages must also have shrunk.
std::string decodeRecordingMetadata(const std::uint8_t* payload, std::size_t length);
void decodeRecordingPage(const std::uint8_t* payload, std::size_t length, std::vector<std::uint8_t>& page);
// The decoded tail index is parsed once and dropped, so its bytes are not
// zero-filled before zstd writes them.
struct DecodedTailIndex {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};
DecodedTailIndex decodeRecordingTailIndex(const std::uint8_t* payload, std::size_t length);

// The decoded tail-index content: the channel table and the block summaries
// in file order, read in place from the fixed layout of the entries.
TailIndexContent parseTailIndex(const std::uint8_t* bytes, std::size_t length);

} // namespace tovrin
