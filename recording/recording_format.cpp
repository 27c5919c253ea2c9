/*
 * Turns recording data into file bytes. Metadata, tail index and footer go out through
 * writeRecordingFrame, which bounds the payload and adds the checksum, while the sample encoders
 * only append to a buffer supplied by the caller. Both compression functions share one zstd
 * context per thread. writeRecordingEnd comes last, because the tail index must be in place before
 * the footer can name its offset.
 */
#include "recording/recording_format.h"

#include "core/crc32.h"
#include "core/little_endian.h"

#include <zstd.h>

#include <bit>
#include <memory>
#include <stdexcept>

namespace tovrin {
namespace {

constexpr int kZstdLevel = 9;

} // namespace

std::uint32_t recordingCrc32(const std::uint8_t* bytes, std::size_t length) { return crc32(bytes, length); }

void appendRecordingFrameHeader(std::vector<std::uint8_t>& buffer, std::uint8_t type,
                                std::span<const std::uint8_t> bytes) {
    le::appendU8(buffer, type);
    le::appendU32(buffer, static_cast<std::uint32_t>(bytes.size()));
    le::appendBytes(buffer, bytes.data(), bytes.size());
}

void writeRecordingFrame(std::ostream& stream, std::uint8_t type, std::span<const std::uint8_t> payload) {
    if (payload.size() > kMaxFramePayload) {
        throw std::runtime_error("Recording frame exceeds format bound");
    }
    // Header, payload and checksum go out as they are: copying a page into a
    // frame buffer first would cost a fresh megabyte for every page.
    std::vector<std::uint8_t> header;
    header.reserve(5);
    le::appendU8(header, type);
    le::appendU32(header, static_cast<std::uint32_t>(payload.size()));
    // The CRC of the five header bytes seeds the CRC of the payload, so the result is the checksum
    // of both as one run, without joining them in memory.
    const std::uint32_t checksum = crc32(payload.data(), payload.size(), crc32(header.data(), header.size()));
    std::vector<std::uint8_t> trailer;
    trailer.reserve(4);
    le::appendU32(trailer, checksum);
    stream.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    stream.write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    stream.write(reinterpret_cast<const char*>(trailer.data()), static_cast<std::streamsize>(trailer.size()));
    if (!stream.good()) {
        throw std::runtime_error("Recording write failed");
    }
}

// Stores each sample as the zigzagged difference from its predecessor, split into four planes of m
// bytes, lowest byte first. Samples 100 and 97 give the words 200 and 5, so plane 0 holds 200, 5
// and the other planes hold zeros, which compress well.
void encodePageSamples32(std::vector<std::uint8_t>& target, std::span<const std::int32_t> samples,
                         std::uint8_t /*kind: the int32 form is the same in kinds 5 and 7*/) {
    const std::size_t m = samples.size();
    const std::size_t at = target.size();
    target.resize(at + 4 * m);
    if (m == 0) {
        return;
    }
    std::uint8_t* plane0 = target.data() + at;
    std::uint8_t* plane1 = plane0 + m;
    std::uint8_t* plane2 = plane1 + m;
    std::uint8_t* plane3 = plane2 + m;
    const std::int32_t* s = samples.data();
    // Each difference is taken from the samples themselves rather than from
    // a value carried from the last step, so the loop has no dependency
    // between steps and vectorises.
    auto put = [&](std::size_t i, std::uint32_t d) {
        // Zigzag moves the sign into bit 0, so small differences of either sign leave the upper
        // bytes zero: 3 becomes 6 and -3 becomes 5.
        const std::uint32_t word = (d << 1) ^ static_cast<std::uint32_t>(static_cast<std::int32_t>(d) >> 31);
        plane0[i] = static_cast<std::uint8_t>(word);
        plane1[i] = static_cast<std::uint8_t>(word >> 8);
        plane2[i] = static_cast<std::uint8_t>(word >> 16);
        plane3[i] = static_cast<std::uint8_t>(word >> 24);
    };
    put(0, static_cast<std::uint32_t>(s[0]));
    for (std::size_t i = 1; i < m; ++i) {
        // Unsigned subtraction wraps modulo 2^32, so even a step from the lowest to the highest
        // int32 has a defined difference that a decoder can undo.
        put(i, static_cast<std::uint32_t>(s[i]) - static_cast<std::uint32_t>(s[i - 1]));
    }
}

// Works on the bit patterns of the doubles, which keeps NaN payloads and negative zero exactly.
// The layout is eight planes of m bytes: with three samples, byte 7 of sample 1 lands at 7 * 3 + 1
// = 22.
void encodePageSamples64(std::vector<std::uint8_t>& target, std::span<const double> samples, std::uint8_t kind) {
    const std::size_t m = samples.size();
    const std::size_t at = target.size();
    target.resize(at + 8 * m);
    std::uint8_t* area = target.data() + at;
    std::uint64_t previousPattern = 0;
    std::uint64_t previousDifference = 0;
    for (std::size_t i = 0; i < m; ++i) {
        const auto pattern = std::bit_cast<std::uint64_t>(samples[i]);
        std::uint64_t word = 0;
        if (kind == kLegacyPageRecordKind) {
            // Patterns 10, 13 and 16 have differences 10, 3, 3 and second differences 10, -7, 0,
            // stored zigzagged as 20, 13, 0. An even slope thus turns into zeros from the third
            // sample on.
            const std::uint64_t d = pattern - previousPattern;
            const std::uint64_t e = d - previousDifference;
            word = (e << 1) ^ static_cast<std::uint64_t>(static_cast<std::int64_t>(e) >> 63);
            previousDifference = d;
        } else {
            // A repeated value gives a zero word. The first sample is stored as it is, since
            // previousPattern starts at 0.
            word = pattern ^ previousPattern;
        }
        previousPattern = pattern;
        for (std::size_t k = 0; k < 8; ++k) {
            area[k * m + i] = static_cast<std::uint8_t>(word >> (8 * k));
        }
    }
}

std::optional<std::size_t> compressRecordingPayload(std::span<const std::uint8_t> bytes,
                                                    std::vector<std::uint8_t>& scratch) {
    // One context per thread: a writer compresses a page a second, and a fresh
    // level-9 context for each would cost more than the compression of a
    // small page.
    thread_local std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> context(ZSTD_createCCtx(), &ZSTD_freeCCtx);
    if (!context) {
        return std::nullopt;
    }
    // The bound is the largest output zstd can need, so the call below can't fail for lack of
    // room. scratch only grows here, and bytes past the returned size are leftovers.
    const std::size_t bound = ZSTD_compressBound(bytes.size());
    if (scratch.size() < bound) {
        scratch.resize(bound);
    }
    const std::size_t size =
        ZSTD_compressCCtx(context.get(), scratch.data(), scratch.size(), bytes.data(), bytes.size(), kZstdLevel);
    if (ZSTD_isError(size) != 0) {
        return std::nullopt;
    }
    return size;
}

std::optional<std::vector<std::uint8_t>> compressRecordingPayload(std::span<const std::uint8_t> bytes) {
    std::vector<std::uint8_t> compressed;
    const auto size = compressRecordingPayload(bytes, compressed);
    if (!size) {
        return std::nullopt;
    }
    compressed.resize(*size);
    return compressed;
}

std::optional<std::vector<std::uint8_t>> buildRecordingTailIndex(const std::vector<TailIndexChannel>& channels,
                                                                 const std::vector<RecordedBlockInfo>& entries) {
    // Even 150000 entries of 107 bytes take 16050000 of the 16777216 bytes allowed, so the size
    // check in the loop can only fail with a large channel table.
    if (entries.empty() || entries.size() > kMaxTailEntries || channels.size() > kMaxTailChannels) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> out;
    out.reserve(8 + entries.size() * kTailEntryBytes);
    le::appendU32(out, static_cast<std::uint32_t>(channels.size()));
    for (const TailIndexChannel& channel : channels) {
        le::appendU16(out, static_cast<std::uint16_t>(channel.id.size()));
        le::appendBytes(out, channel.id.data(), channel.id.size());
        le::appendU64(out, channel.rate.numerator);
        le::appendU64(out, channel.rate.denominator);
        le::appendU8(out, channel.sampleType);
    }
    le::appendU32(out, static_cast<std::uint32_t>(entries.size()));
    for (const RecordedBlockInfo& entry : entries) {
        if (entry.channel >= channels.size()) {
            return std::nullopt;
        }
        std::uint8_t flags = 0;
        flags |= entry.timeAnchor ? TailEntryFlags::timeAnchor : 0;
        flags |= entry.samplePeriod ? TailEntryFlags::samplePeriod : 0;
        flags |= entry.nonFinite ? TailEntryFlags::nonFinite : 0;
        flags |= entry.overRange ? TailEntryFlags::overRange : 0;
        le::appendU16(out, entry.channel);
        le::appendU64(out, entry.frameOffset);
        le::appendU32(out, entry.recordOffset);
        le::appendU64(out, entry.firstIndex);
        le::appendU32(out, entry.count);
        le::appendU32(out, entry.flags);
        le::appendU8(out, flags);
        // An absent value still takes its eight bytes, which keeps the entry at a fixed 107. Its
        // flag bit is what tells it from a stored 0.0, whose pattern is also zero.
        le::appendU64(out, entry.timeAnchor ? std::bit_cast<std::uint64_t>(*entry.timeAnchor) : 0);
        le::appendU64(out, entry.samplePeriod ? std::bit_cast<std::uint64_t>(*entry.samplePeriod) : 0);
        le::appendF64(out, entry.first);
        le::appendF64(out, entry.last);
        le::appendF64(out, entry.min);
        le::appendU32(out, entry.minIndex);
        le::appendF64(out, entry.max);
        le::appendU32(out, entry.maxIndex);
        le::appendF64(out, entry.mean);
        le::appendF64(out, entry.m2);
        le::appendU32(out, entry.finiteCount);
        if (out.size() > kMaxTailIndexBytes) {
            return std::nullopt;
        }
    }
    return out;
}

void writeRecordingMetadata(std::ostream& stream, const std::string& metadata) {
    const std::span<const std::uint8_t> text(reinterpret_cast<const std::uint8_t*>(metadata.data()), metadata.size());
    const auto compressed = compressRecordingPayload(text);
    // Failure to compress isn't an error here: the text form is written instead. Empty metadata
    // also goes out as text, as nothing is smaller than zero bytes.
    if (compressed && !compressed->empty() && compressed->size() < text.size()) {
        writeRecordingFrame(stream, RecordingFrameType::metadataCompressed, *compressed);
    } else {
        writeRecordingFrame(stream, RecordingFrameType::metadataText, text);
    }
}

void writeRecordingEnd(std::ostream& stream, const std::vector<TailIndexChannel>& channels,
                       const std::vector<RecordedBlockInfo>& entries, bool withTailIndex, std::uint64_t blockCount,
                       std::uint64_t decodedSize) {
    // 0 stands for no tail index; no frame can start there, because the magic does.
    std::uint64_t tailOffset = 0;
    if (withTailIndex) {
        const auto content = buildRecordingTailIndex(channels, entries);
        const auto compressed = content ? compressRecordingPayload(*content) : std::nullopt;
        if (compressed && !compressed->empty() && compressed->size() <= kMaxFramePayload && stream.good()) {
            // Taken before the write, as the footer must name the frame's first byte. It counts
            // from the start of the stream, so the recording has to begin there. On failure tellp
            // answers -1 and the index is left out.
            const std::streamoff position = stream.tellp();
            if (position >= 1) {
                tailOffset = static_cast<std::uint64_t>(position);
                writeRecordingFrame(stream, RecordingFrameType::tailIndex, *compressed);
            }
        }
    }
    std::vector<std::uint8_t> footer;
    footer.reserve(kFooterPayloadBytes);
    // scan() recomputes both totals and rejects a file where they differ, so decodedSize has to be
    // the sum of recordDecodedEstimate over the blocks, not a size on disk.
    le::appendU64(footer, blockCount);
    le::appendU64(footer, decodedSize);
    le::appendU64(footer, tailOffset);
    writeRecordingFrame(stream, RecordingFrameType::footer, footer);
}

} // namespace tovrin
