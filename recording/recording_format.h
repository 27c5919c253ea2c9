#pragma once

// The building blocks of the ".tov" recording file that the writer and the
// reader must agree on bit for bit: frames with their CRC-32, the byte-plane
// sample encodings, the per-record statistics of the tail index, and the
// tail index and footer themselves.

#include "core/sample_block.h"
#include "core/sample_rate.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

namespace tovrin {

inline constexpr char kRecordingMagic[] = "KRXDEV07"; // the last character is the format version digit
inline constexpr std::size_t kRecordingMagicSize = 8;

namespace RecordingFrameType {
inline constexpr std::uint8_t metadataText = 0;
inline constexpr std::uint8_t singleSamples = 1;       // versions 1 to 4
inline constexpr std::uint8_t singlePackedSamples = 2; // version 4
inline constexpr std::uint8_t pageRaw = 3;
inline constexpr std::uint8_t pageCompressed = 4;
inline constexpr std::uint8_t metadataCompressed = 6;
inline constexpr std::uint8_t tailIndex = 8;
inline constexpr std::uint8_t footer = 255;
} // namespace RecordingFrameType

inline constexpr std::uint8_t kPageRecordKind = 7;       // written by this writer
inline constexpr std::uint8_t kLegacyPageRecordKind = 5; // f64 second differences, read only

inline constexpr std::uint32_t kMaxFramePayload = 0x400000;
inline constexpr std::size_t kFrameOverhead = 9; // type, length, checksum
inline constexpr std::size_t kMaxMetadataBytes = 0x100000;
inline constexpr std::size_t kMaxChannelIdBytes = 256;
inline constexpr std::uint32_t kMaxRecordSamples = 0x40000;
inline constexpr std::uint64_t kPageBudget = 0x100000;
inline constexpr std::size_t kMaxTailEntries = 150000;
inline constexpr std::size_t kMaxTailChannels = 0xFFFF;
inline constexpr std::size_t kMaxTailIndexBytes = 0x1000000;
inline constexpr std::size_t kTailEntryBytes = 107;
inline constexpr std::size_t kFooterPayloadBytes = 24;
inline constexpr std::size_t kFooterFrameBytes = kFooterPayloadBytes + kFrameOverhead;
inline constexpr std::size_t kRecordFixedBytes = 56;        // sample record without id and sample area
inline constexpr std::size_t kRecordEstimateOverhead = 65;  // decoded-size estimate without id and samples

// Entry flag bits of a tail-index block entry.
namespace TailEntryFlags {
inline constexpr std::uint8_t timeAnchor = 1;
inline constexpr std::uint8_t samplePeriod = 2;
inline constexpr std::uint8_t nonFinite = 4;
inline constexpr std::uint8_t overRange = 8;
} // namespace TailEntryFlags

// A channel of the tail index. Entries name their channel by its position in
// the index's channel table: the id, rate and sample type are stored once.
struct TailIndexChannel {
    std::string id;
    SampleRate rate;
    std::uint8_t sampleType = 0; // 0 int32 codes, 1 f64 values
};

// The summary of one sample record as the tail index stores it. It owns no
// memory, so that an index of many entries is one allocation.
struct RecordedBlockInfo {
    // Ordered by size, so that the many entries of a large index pad little.
    std::uint64_t frameOffset = 0;
    std::uint64_t firstIndex = 0;
    std::optional<double> timeAnchor;
    std::optional<double> samplePeriod;
    double first = 0.0;
    double last = 0.0;
    double min = 0.0;
    double max = 0.0;
    double mean = 0.0;
    double m2 = 0.0;
    std::uint32_t recordOffset = 0;
    std::uint32_t count = 0;
    std::uint32_t flags = 0;
    std::uint32_t minIndex = 0;
    std::uint32_t maxIndex = 0;
    std::uint32_t finiteCount = 0;
    std::uint16_t channel = 0; // position in the channel table
    bool nonFinite = false;
    bool overRange = false;
};

// The content of a tail index: the channel table and the entries in file order.
struct TailIndexContent {
    std::vector<TailIndexChannel> channels;
    std::vector<RecordedBlockInfo> entries;
    // The range of the entries' frame offsets, gathered while reading them.
    std::uint64_t lowestFrameOffset = 0;
    std::uint64_t highestFrameOffset = 0;
};

// Bytes per stored sample of a block: 32-bit raw codes or 64-bit values.
inline unsigned sampleWidth(const SampleBlock& block) { return block.holdsRawCodes() ? 4U : 8U; }

// Decoded-size estimate of a record: the footer's and the reader's budget unit.
inline std::uint64_t recordDecodedEstimate(std::size_t idLength, std::uint64_t count, unsigned width) {
    return idLength + count * width + kRecordEstimateOverhead;
}

// The frame checksum: the standard CRC-32 (core/crc32.h) over a byte range.
std::uint32_t recordingCrc32(const std::uint8_t* bytes, std::size_t length);

// Appends the type byte, the u32 length of `bytes` and the bytes.
void appendRecordingFrameHeader(std::vector<std::uint8_t>& buffer, std::uint8_t type,
                                std::span<const std::uint8_t> bytes);

// Writes one complete frame: header, payload, CRC-32.
// Throws runtime_error "Recording frame exceeds format bound" (nothing
// written) or "Recording write failed".
void writeRecordingFrame(std::ostream& stream, std::uint8_t type, std::span<const std::uint8_t> payload);

// Append the byte-plane sample area of a record of the given kind (7, or the
// legacy 5 whose f64 form stores zigzag second differences).
void encodePageSamples32(std::vector<std::uint8_t>& target, std::span<const std::int32_t> samples, std::uint8_t kind);
void encodePageSamples64(std::vector<std::uint8_t>& target, std::span<const double> samples, std::uint8_t kind);

// Fill first, last, min/max with indices, mean, M2, finite count and the
// non-finite and over-range flags from the samples of one record.
void blockStatistics32(RecordedBlockInfo& entry, std::span<const std::int32_t> samples);
void blockStatistics64(RecordedBlockInfo& entry, std::span<const double> samples);
// The same for several records of codes at once, bit for bit as one at a time.
void blockStatistics32(std::span<RecordedBlockInfo* const> entries,
                       std::span<const std::span<const std::int32_t>> samples);

// zstd level 9 into one frame that records its content size. Empty when zstd
// reports an error.
std::optional<std::vector<std::uint8_t>> compressRecordingPayload(std::span<const std::uint8_t> bytes);
// The same into the front of `scratch`, which keeps its capacity from call to
// call (a writer compresses a page a second); answers the compressed size.
std::optional<std::size_t> compressRecordingPayload(std::span<const std::uint8_t> bytes,
                                                    std::vector<std::uint8_t>& scratch);

// The decoded tail-index content for the channels and the entries that refer
// to them, or empty when it cannot be stored (no entries, too many, more than
// 0xFFFF channels, a reference outside the table, above 16 MiB).
std::optional<std::vector<std::uint8_t>> buildRecordingTailIndex(const std::vector<TailIndexChannel>& channels,
                                                                 const std::vector<RecordedBlockInfo>& entries);

// Writes the metadata frame: zstd form (type 6) when strictly smaller, text otherwise (type 0).
void writeRecordingMetadata(std::ostream& stream, const std::string& metadata);

// Writes the tail index (unless `withTailIndex` is false or it must be
// omitted) and then the footer with the counts.
void writeRecordingEnd(std::ostream& stream, const std::vector<TailIndexChannel>& channels,
                       const std::vector<RecordedBlockInfo>& entries, bool withTailIndex, std::uint64_t blockCount,
                       std::uint64_t decodedSize);

} // namespace tovrin
