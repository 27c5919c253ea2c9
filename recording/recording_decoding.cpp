#include "recording/recording_decoding.h"

#include "core/little_endian.h"
#include "core/processor_features.h"
#include "recording/record_block_recycler.h"

#include <zstd.h>

#include <bit>
#include <algorithm>
#include <cstring>
#include <immintrin.h>
#include <limits>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace tovrin {
namespace {

constexpr std::size_t kFrameHeaderBytes = 5;
constexpr std::size_t kRecordHeadBytes = 35; // id length field and the fixed fields before the samples
constexpr std::size_t kGroupSamples = 16;
constexpr std::uint64_t kSignBitsOfDouble = 0x7FFFFFFFFFFFFFFFULL;
// Up to this many samples (an instrument frame is 32) a record decodes in one
// pass: the second pass of the long form would mostly wait for the first's stores.
constexpr std::size_t kOnePassSamples = 64;

[[noreturn]] void fail(const char* text) { throw std::runtime_error(text); }

std::size_t timingTailBytes(std::uint32_t version) {
    if (version <= 1) {
        return 0;
    }
    return version == 2 ? 13 : 21;
}

bool isSignedZero(std::uint64_t pattern) { return (pattern & kSignBitsOfDouble) == 0; }

// The planes of kinds 5 and 7: byte k of word i sits at k * count + i.
template <unsigned Width>
std::uint64_t planeWord(const std::uint8_t* area, std::size_t count, std::size_t i) {
    std::uint64_t word = 0;
    for (unsigned k = 0; k < Width; ++k) {
        word |= static_cast<std::uint64_t>(area[k * count + i]) << (8 * k);
    }
    return word;
}

// Words i to i + 7 of the planes at once: each plane's eight bytes loaded
// together and interleaved with the other planes' by SSE2, which every x86-64
// processor has. Reads eight bytes of every plane from i on, so past the last
// plane's end by i + 8 - count bytes where that is positive.
template <unsigned Width, typename Word>
void planeWordsOfEight(const std::uint8_t* area, std::size_t count, std::size_t i, Word* words) {
    static_assert(sizeof(Word) == Width && (Width == 4 || Width == 8));
    __m128i plane[Width];
    for (unsigned k = 0; k < Width; ++k) {
        plane[k] = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(area + k * count + i));
    }
    // Byte pairs of planes 0 and 1, 2 and 3 (and so on), then their pairs.
    const __m128i b01 = _mm_unpacklo_epi8(plane[0], plane[1]);
    const __m128i b23 = _mm_unpacklo_epi8(plane[2], plane[3]);
    const __m128i low03 = _mm_unpacklo_epi16(b01, b23);  // bytes 0-3 of words 0-3
    const __m128i high03 = _mm_unpackhi_epi16(b01, b23); // bytes 0-3 of words 4-7
    auto* out = reinterpret_cast<__m128i*>(words);
    if constexpr (Width == 4) {
        _mm_storeu_si128(out, low03);
        _mm_storeu_si128(out + 1, high03);
    } else {
        const __m128i b45 = _mm_unpacklo_epi8(plane[4], plane[5]);
        const __m128i b67 = _mm_unpacklo_epi8(plane[6], plane[7]);
        const __m128i low47 = _mm_unpacklo_epi16(b45, b67);
        const __m128i high47 = _mm_unpackhi_epi16(b45, b67);
        _mm_storeu_si128(out, _mm_unpacklo_epi32(low03, low47));
        _mm_storeu_si128(out + 1, _mm_unpackhi_epi32(low03, low47));
        _mm_storeu_si128(out + 2, _mm_unpacklo_epi32(high03, high47));
        _mm_storeu_si128(out + 3, _mm_unpackhi_epi32(high03, high47));
    }
}

// The words of a short record's planes handed to `take` in order, eight at a
// time wherever reading past the planes stays within the `slack` bytes the
// record holds after them (its timing), one by one elsewhere.
template <unsigned Width, typename Take>
void forEachPlaneWord(const std::uint8_t* area, std::size_t count, std::size_t slack, Take take) {
    using Word = std::conditional_t<Width == 4, std::uint32_t, std::uint64_t>;
    std::size_t i = 0;
    Word words[8];
    for (; i < count && i + 8 <= count + slack; i += 8) {
        planeWordsOfEight<Width>(area, count, i, words);
        const std::size_t n = std::min<std::size_t>(8, count - i);
        for (std::size_t j = 0; j < n; ++j) {
            take(words[j]);
        }
    }
    for (; i < count; ++i) {
        take(static_cast<Word>(planeWord<Width>(area, count, i)));
    }
}

// decodePlanes32's long form in one pass, eight words a step: the planes
// gathered and the zigzag undone in lanes, the running sum taken across the
// eight by shifted adds and carried from step to step (wrapping as the scalar
// sum wraps). Returns how many words it wrote; the rest is left to the caller,
// whose running sum starts at the last one written.
__attribute__((target("avx2"))) std::size_t planes32Avx2(const std::uint8_t* area, std::size_t count,
                                                         std::uint32_t* words) {
    __m256i running = _mm256_setzero_si256();
    const __m256i last = _mm256_set1_epi32(7);
    const __m256i one = _mm256_set1_epi32(1);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i word = _mm256_setzero_si256();
        for (unsigned k = 0; k < 4; ++k) {
            std::uint64_t bytes;
            std::memcpy(&bytes, area + k * count + i, sizeof bytes);
            const __m256i plane = _mm256_cvtepu8_epi32(_mm_cvtsi64_si128(static_cast<long long>(bytes)));
            word = _mm256_or_si256(word, _mm256_sll_epi32(plane, _mm_cvtsi32_si128(static_cast<int>(8 * k))));
        }
        __m256i x = _mm256_xor_si256(_mm256_srli_epi32(word, 1),
                                     _mm256_sub_epi32(_mm256_setzero_si256(), _mm256_and_si256(word, one)));
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 4));
        x = _mm256_add_epi32(x, _mm256_slli_si256(x, 8));
        // Each half now holds its own running sum: the upper one takes the lower's total.
        const __m256i lowerTotal = _mm256_shuffle_epi32(x, 0xFF);
        x = _mm256_add_epi32(x, _mm256_permute2x128_si256(lowerTotal, lowerTotal, 0x08));
        x = _mm256_add_epi32(x, running);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(words + i), x);
        running = _mm256_permutevar8x32_epi32(x, last);
    }
    return i;
}

void decodePlanes32(const std::uint8_t* area, std::size_t count, std::size_t slack, std::vector<std::int32_t>& samples) {
    samples.resize(count);
    const std::uint8_t* p0 = area;
    const std::uint8_t* p1 = area + count;
    const std::uint8_t* p2 = area + 2 * count;
    const std::uint8_t* p3 = area + 3 * count;
    // Two passes: gathering the planes and undoing the zigzag has no
    // dependency between samples and vectorises; the running sum that follows
    // is one add per sample.
    auto* words = reinterpret_cast<std::uint32_t*>(samples.data());
    auto difference = [&](std::size_t i) {
        const std::uint32_t word = static_cast<std::uint32_t>(p0[i]) | static_cast<std::uint32_t>(p1[i]) << 8 |
                                   static_cast<std::uint32_t>(p2[i]) << 16 | static_cast<std::uint32_t>(p3[i]) << 24;
        return (word >> 1) ^ (0U - (word & 1U));
    };
    std::uint32_t running = 0;
    if (count <= kOnePassSamples) {
        std::size_t i = 0;
        forEachPlaneWord<4>(area, count, slack, [&](std::uint32_t word) {
            running += (word >> 1) ^ (0U - (word & 1U));
            words[i++] = running;
        });
        return;
    }
    if (processorHasAvx2()) {
        const std::size_t done = planes32Avx2(area, count, words);
        running = done == 0 ? 0 : words[done - 1];
        for (std::size_t i = done; i < count; ++i) {
            running += difference(i);
            words[i] = running;
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        words[i] = difference(i);
    }
    for (std::size_t i = 0; i < count; ++i) {
        running += words[i];
        words[i] = running;
    }
}

void decodePlanes64(const std::uint8_t* area, std::size_t count, std::size_t slack, std::uint8_t kind,
                    std::vector<double>& samples) {
    samples.resize(count);
    if (count <= kOnePassSamples && kind != kLegacyPageRecordKind) {
        std::uint64_t pattern = 0;
        std::size_t i = 0;
        forEachPlaneWord<8>(area, count, slack, [&](std::uint64_t word) {
            pattern ^= word;
            samples[i++] = std::bit_cast<double>(pattern);
        });
        return;
    }
    // As for codes: the words are gathered from the planes first, with no
    // dependency between samples, then the running XOR or sums follow.
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = std::bit_cast<double>(planeWord<8>(area, count, i));
    }
    std::uint64_t pattern = 0;
    if (kind == kLegacyPageRecordKind) {
        std::uint64_t difference = 0;
        for (double& sample : samples) {
            const auto word = std::bit_cast<std::uint64_t>(sample);
            difference += (word >> 1) ^ (0ULL - (word & 1ULL));
            pattern += difference;
            sample = std::bit_cast<double>(pattern);
        }
    } else {
        for (double& sample : samples) {
            pattern ^= std::bit_cast<std::uint64_t>(sample);
            sample = std::bit_cast<double>(pattern);
        }
    }
}

// Kind 2: groups of 16 samples, each a width byte and a little-endian bit
// stream of that many bits per value.
template <typename Sample>
void decodeGroups(const std::uint8_t* area, std::size_t areaLength, std::size_t count, std::vector<Sample>& samples) {
    constexpr bool isCode = std::is_same_v<Sample, std::int32_t>;
    constexpr unsigned maxWidth = isCode ? 32 : 64;
    samples.resize(count);
    std::uint64_t previous = 0; // running sum (codes) or previous pattern (values)
    std::size_t cursor = 0;
    for (std::size_t start = 0; start < count; start += kGroupSamples) {
        const std::size_t g = std::min(kGroupSamples, count - start);
        if (cursor >= areaLength) {
            fail("Truncated block payload");
        }
        const unsigned w = area[cursor++];
        const std::size_t groupBytes = (static_cast<std::size_t>(w) * g + 7) / 8;
        if (w > maxWidth || areaLength - cursor < groupBytes) {
            fail("Invalid compressed sample group");
        }
        const std::uint8_t* bits = area + cursor;
        const std::size_t usedBits = static_cast<std::size_t>(w) * g;
        if (usedBits % 8 != 0 && (bits[groupBytes - 1] >> (usedBits % 8)) != 0) {
            fail("Invalid compressed sample padding");
        }
        for (std::size_t j = 0; j < g; ++j) {
            std::uint64_t value = 0;
            for (unsigned b = 0; b < w; ++b) {
                const std::size_t bit = j * w + b;
                value |= static_cast<std::uint64_t>((bits[bit / 8] >> (bit % 8)) & 1U) << b;
            }
            if constexpr (isCode) {
                const auto word = static_cast<std::uint32_t>(value);
                previous = static_cast<std::uint32_t>(previous + ((word >> 1) ^ (0U - (word & 1U))));
                samples[start + j] = static_cast<std::int32_t>(static_cast<std::uint32_t>(previous));
            } else {
                previous ^= value;
                samples[start + j] = std::bit_cast<double>(previous);
            }
        }
        cursor += groupBytes;
    }
    if (cursor != areaLength) {
        fail("Unexpected compressed sample bytes");
    }
}

template <typename Sample>
void decodeLittleEndianSamples(const std::uint8_t* area, std::size_t count, std::vector<Sample>& samples) {
    samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if constexpr (std::is_same_v<Sample, std::int32_t>) {
            samples[i] = static_cast<std::int32_t>(le::loadU32(area + 4 * i));
        } else {
            samples[i] = std::bit_cast<double>(le::loadU64(area + 8 * i));
        }
    }
}

// The declared content size of a single zstd frame that fills exactly
// `length` bytes, or 0 when the payload is not such a frame.
std::uint64_t singleFrameContentSize(const std::uint8_t* payload, std::size_t length) {
    const unsigned long long declared = ZSTD_getFrameContentSize(payload, length);
    if (declared == ZSTD_CONTENTSIZE_ERROR || declared == ZSTD_CONTENTSIZE_UNKNOWN) {
        return 0;
    }
    const std::size_t compressed = ZSTD_findFrameCompressedSize(payload, length);
    if (ZSTD_isError(compressed) != 0 || compressed != length) {
        return 0;
    }
    return declared;
}

bool decompressExactly(const std::uint8_t* payload, std::size_t length, std::uint8_t* out, std::size_t size) {
    // One context per thread, kept: a scan decompresses a page at a time, and
    // a fresh context for each would be set up again every time.
    thread_local std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> context(ZSTD_createDCtx(), &ZSTD_freeDCtx);
    if (!context) {
        return false;
    }
    const std::size_t produced = ZSTD_decompressDCtx(context.get(), out, size, payload, length);
    return ZSTD_isError(produced) == 0 && produced == size;
}

// The timestamps of the first and the last sample must be valid. Without an
// anchor or a period the time is (index) / rate, finite and not negative for
// any index and any rate the record could have, so only the index sum can
// fail; sampleTimestamp's divisions are left to the other blocks.
void checkEndTimestamps(const SampleBlock& block, std::size_t count) {
    if (!block.timeAnchor && !block.samplePeriod && block.rate.numerator != 0 && block.rate.denominator != 0 &&
        block.firstIndex <= std::numeric_limits<std::uint64_t>::max() - (count - 1)) {
        return;
    }
    sampleTimestamp(block, 0);
    sampleTimestamp(block, count - 1);
}

} // namespace

std::string readRecordingFrame(std::istream& stream, std::vector<std::uint8_t>& buffer, std::uint64_t bytesAvailable) {
    std::uint8_t header[kFrameHeaderBytes];
    if (bytesAvailable < kFrameHeaderBytes || !stream.read(reinterpret_cast<char*>(header), kFrameHeaderBytes)) {
        return "Missing final footer or truncated frame";
    }
    const std::uint32_t length = le::loadU32(header + 1);
    if (length > kMaxFramePayload) {
        return "Frame length exceeds bound";
    }
    if (bytesAvailable - kFrameHeaderBytes < length) {
        return "Truncated frame payload";
    }
    // Resized, never cleared first: a reused buffer only zero-fills what it grows by.
    buffer.resize(kFrameHeaderBytes + length);
    std::memcpy(buffer.data(), header, kFrameHeaderBytes);
    if (length != 0 && !stream.read(reinterpret_cast<char*>(buffer.data() + kFrameHeaderBytes), length)) {
        return "Truncated frame payload";
    }
    std::uint8_t stored[4];
    if (bytesAvailable - kFrameHeaderBytes - length < 4 || !stream.read(reinterpret_cast<char*>(stored), 4)) {
        return "Truncated frame checksum";
    }
    if (le::loadU32(stored) != recordingCrc32(buffer.data(), buffer.size())) {
        return "Frame checksum mismatch";
    }
    return {};
}

void failTruncatedBlockPayload() { fail("Truncated block payload"); }

SampleBlockPtr decodeSampleFrame(const std::uint8_t* bytes, std::size_t length, std::uint32_t version,
                                 std::uint8_t kind, RecordBlockRecycler* recycler) {
    std::size_t cursor = 0;
    if (length < 2) {
        fail("Truncated block payload");
    }
    const auto idLength = static_cast<std::size_t>(readLittleEndian(bytes, length, cursor, 2));
    if (idLength == 0 || idLength > kMaxChannelIdBytes || length - 2 < idLength) {
        fail("Invalid channel ID length");
    }
    const auto* id = reinterpret_cast<const char*>(bytes + cursor);
    cursor += idLength;
    const std::uint64_t firstIndex = readLittleEndian(bytes, length, cursor, 8);
    SampleRate rate;
    rate.numerator = readLittleEndian(bytes, length, cursor, 8);
    rate.denominator = readLittleEndian(bytes, length, cursor, 8);
    if (rate.numerator == 0 || rate.denominator == 0) {
        sampleRateHz(rate); // throws the invalid rate's error; a valid rate needs no division here
    }
    const auto flags = static_cast<std::uint32_t>(readLittleEndian(bytes, length, cursor, 4));
    const auto sampleType = static_cast<std::uint8_t>(readLittleEndian(bytes, length, cursor, 1));
    const auto count = static_cast<std::size_t>(readLittleEndian(bytes, length, cursor, 4));
    const std::size_t tail = timingTailBytes(version);
    if (sampleType > 1 || count == 0 || count > kMaxRecordSamples || length < idLength + kRecordHeadBytes + tail) {
        fail("Invalid sample payload length");
    }
    const std::size_t area = length - idLength - kRecordHeadBytes - tail;
    const std::size_t unpacked = count * (sampleType == 0 ? 4 : 8);
    const bool packed = kind == RecordingFrameType::singlePackedSamples;
    if (packed ? !(area < unpacked && version >= 4) : area != unpacked) {
        fail("Invalid sample payload length");
    }
    std::shared_ptr<SampleBlock> filled;
    if (recycler != nullptr) {
        filled = recycler->take(sampleType == 0);
    } else {
        filled = std::make_shared<SampleBlock>();
        if (sampleType != 0) {
            filled->values = RealSamples();
        }
    }
    SampleBlock& block = *filled;
    block.channelId.assign(id, idLength);
    block.firstIndex = firstIndex;
    block.rate = rate;
    block.flags = flags;
    const std::uint8_t* samples = bytes + cursor;
    // The block's samples are of the record's sample type: codes or values.
    std::visit(
        [&](auto& decoded) {
            if (packed) {
                decodeGroups(samples, area, count, decoded);
            } else if (kind == RecordingFrameType::singleSamples) {
                decodeLittleEndianSamples(samples, count, decoded);
            } else if constexpr (std::is_same_v<std::decay_t<decltype(decoded)>, RawSamples>) {
                decodePlanes32(samples, count, tail, decoded);
            } else {
                decodePlanes64(samples, count, tail, kind, decoded);
            }
        },
        block.values);
    cursor += area;
    if (version >= 2) {
        const auto timing = static_cast<std::uint8_t>(readLittleEndian(bytes, length, cursor, 1));
        const std::uint64_t anchor = readLittleEndian(bytes, length, cursor, 8);
        const auto deviceTime = static_cast<std::uint32_t>(readLittleEndian(bytes, length, cursor, 4));
        if (timing > (version == 2 ? 3 : 7)) {
            fail("Invalid sample timing flags");
        }
        if (((timing & 1) == 0 && !isSignedZero(anchor)) || ((timing & 2) == 0 && deviceTime != 0)) {
            fail("Invalid sample timing flags");
        }
        if ((timing & 1) != 0) {
            block.timeAnchor = std::bit_cast<double>(anchor);
        }
        if ((timing & 2) != 0) {
            block.deviceTimeMs = deviceTime;
        }
        if (version >= 3) {
            const std::uint64_t period = readLittleEndian(bytes, length, cursor, 8);
            if ((timing & 4) != 0 && (timing & 1) == 0) {
                fail("Sample period requires a time anchor");
            }
            if ((timing & 4) != 0) {
                block.samplePeriod = std::bit_cast<double>(period);
            } else if (!isSignedZero(period)) {
                fail("Unexpected sample period");
            }
        }
    }
    checkEndTimestamps(block, count);
    return filled;
}

SampleBlockPtr readPageRecord(const std::uint8_t* bytes, std::size_t length, std::size_t& cursor,
                              std::uint32_t version, RecordBlockRecycler* recycler) {
    const auto kind = static_cast<std::uint8_t>(readLittleEndian(bytes, length, cursor, 1));
    const auto recordLength = static_cast<std::size_t>(readLittleEndian(bytes, length, cursor, 4));
    const bool knownKind = kind == kLegacyPageRecordKind || (kind == kPageRecordKind && version >= 6);
    if (length - cursor < recordLength || !knownKind) {
        fail("Invalid sample frame in recording page");
    }
    SampleBlockPtr block = decodeSampleFrame(bytes + cursor, recordLength, version, kind, recycler);
    cursor += recordLength;
    return block;
}

std::string decodeRecordingMetadata(const std::uint8_t* payload, std::size_t length) {
    const std::uint64_t declared = singleFrameContentSize(payload, length);
    if (declared <= length || declared < 1 || declared > kMaxMetadataBytes) {
        fail("Invalid compressed recording metadata");
    }
    std::string text(declared, '\0');
    if (!decompressExactly(payload, length, reinterpret_cast<std::uint8_t*>(text.data()), text.size())) {
        fail("Invalid compressed recording metadata");
    }
    return text;
}

void decodeRecordingPage(const std::uint8_t* payload, std::size_t length, std::vector<std::uint8_t>& page) {
    const std::uint64_t declared = singleFrameContentSize(payload, length);
    if (declared <= length || declared < 1 || declared > kMaxFramePayload) {
        fail("Invalid compressed recording page");
    }
    page.resize(declared);
    if (!decompressExactly(payload, length, page.data(), page.size())) {
        page.clear();
        fail("Invalid compressed recording page");
    }
}

DecodedTailIndex decodeRecordingTailIndex(const std::uint8_t* payload, std::size_t length) {
    const std::uint64_t declared = singleFrameContentSize(payload, length);
    if (declared < 1 || declared > kMaxTailIndexBytes) {
        fail("Invalid compressed recording tail index");
    }
    DecodedTailIndex content;
    content.bytes.reset(new std::uint8_t[declared]); // left uninitialised: zstd fills all of it
    content.size = declared;
    if (!decompressExactly(payload, length, content.bytes.get(), content.size)) {
        fail("Invalid compressed recording tail index");
    }
    return content;
}

TailIndexContent parseTailIndex(const std::uint8_t* bytes, std::size_t length) {
    TailIndexContent content;
    std::size_t cursor = 0;
    const std::uint64_t channelCount = readLittleEndian(bytes, length, cursor, 4);
    if (channelCount >= 0x10000) {
        fail("Invalid tail index channel count");
    }
    for (std::uint64_t c = 0; c < channelCount; ++c) {
        TailIndexChannel channel;
        const auto idLength = static_cast<std::size_t>(readLittleEndian(bytes, length, cursor, 2));
        if (idLength == 0 || idLength > kMaxChannelIdBytes || length - cursor < idLength) {
            fail("Invalid tail index channel ID");
        }
        channel.id.assign(reinterpret_cast<const char*>(bytes + cursor), idLength);
        cursor += idLength;
        channel.rate.numerator = readLittleEndian(bytes, length, cursor, 8);
        channel.rate.denominator = readLittleEndian(bytes, length, cursor, 8);
        sampleRateHz(channel.rate);
        channel.sampleType = static_cast<std::uint8_t>(readLittleEndian(bytes, length, cursor, 1));
        if (channel.sampleType > 1) {
            fail("Invalid tail index sample type");
        }
        content.channels.push_back(std::move(channel));
    }
    const std::uint64_t entryCount = readLittleEndian(bytes, length, cursor, 4);
    if (entryCount > kMaxTailEntries) {
        fail("Invalid tail index entry count");
    }
    // Entries have a fixed layout, so each is read at fixed offsets from its
    // start; the whole entries that the bytes hold are checked in order first,
    // as a field-by-field reader would meet their faults.
    const std::size_t whole = std::min<std::uint64_t>(entryCount, (length - cursor) / kTailEntryBytes);
    content.entries.reserve(whole);
    const std::size_t channels = content.channels.size();
    const std::uint8_t* e = bytes + cursor;
    std::uint64_t lowest = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t highest = 0;
    for (std::size_t k = 0; k < whole; ++k) {
        RecordedBlockInfo info;
        const std::size_t channel = le::loadU16(e);
        info.channel = static_cast<std::uint16_t>(channel);
        info.frameOffset = le::loadU64(e + 2);
        info.recordOffset = le::loadU32(e + 10);
        info.firstIndex = le::loadU64(e + 14);
        info.count = le::loadU32(e + 22);
        info.flags = le::loadU32(e + 26);
        const std::uint8_t flags = e[30];
        const double anchor = std::bit_cast<double>(le::loadU64(e + 31));
        const double period = std::bit_cast<double>(le::loadU64(e + 39));
        info.first = std::bit_cast<double>(le::loadU64(e + 47));
        info.last = std::bit_cast<double>(le::loadU64(e + 55));
        info.min = std::bit_cast<double>(le::loadU64(e + 63));
        info.minIndex = le::loadU32(e + 71);
        info.max = std::bit_cast<double>(le::loadU64(e + 75));
        info.maxIndex = le::loadU32(e + 83);
        info.mean = std::bit_cast<double>(le::loadU64(e + 87));
        info.m2 = std::bit_cast<double>(le::loadU64(e + 95));
        info.finiteCount = le::loadU32(e + 103);
        e += kTailEntryBytes;
        if (channel >= channels) {
            fail("Invalid tail index channel reference");
        }
        if (flags > 15) {
            fail("Invalid tail index flags");
        }
        const bool indicesInside = info.minIndex < info.count && info.maxIndex < info.count;
        if (info.count == 0 || info.count > kMaxRecordSamples || info.finiteCount > info.count ||
            (info.finiteCount != 0 && !indicesInside)) {
            fail("Invalid tail index entry bounds");
        }
        if ((flags & TailEntryFlags::timeAnchor) != 0) {
            info.timeAnchor = anchor;
        }
        if ((flags & TailEntryFlags::samplePeriod) != 0) {
            info.samplePeriod = period;
        }
        info.nonFinite = (flags & TailEntryFlags::nonFinite) != 0;
        info.overRange = (flags & TailEntryFlags::overRange) != 0;
        lowest = std::min(lowest, info.frameOffset);
        highest = std::max(highest, info.frameOffset);
        content.entries.push_back(info);
    }
    cursor += whole * kTailEntryBytes;
    if (whole != entryCount) {
        fail("Truncated block payload");
    }
    if (cursor != length) {
        fail("Unexpected trailing tail index bytes");
    }
    if (!content.entries.empty()) {
        content.lowestFrameOffset = lowest;
        content.highestFrameOffset = highest;
    }
    return content;
}

} // namespace tovrin
