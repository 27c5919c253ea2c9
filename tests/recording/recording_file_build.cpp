/*
 * Builds recording files byte by byte, so that tests can set each field themselves, including
 * combinations that do not agree with each other. A sample block is first encoded as a plain,
 * packed or plane area, which record() wraps with the block's header and timing fields. Callers
 * can put a record into a page record or compress bytes before placing them in a frame.
 * fileBytes() then adds the signature and seals each frame with its length and checksum, and
 * splitFrames() takes such a file apart again. Integers are little-endian throughout, and the
 * functions share no state.
 */
#include "recording_file_build.h"

#include "recording_file_walk.h"

#include <QFile>

#include <zstd.h>

#include <bit>
#include <stdexcept>

namespace build {

// The casts keep the low eight bits, so 0x1234 is stored as 34 12.
void putU16(Bytes& out, std::uint16_t v) {
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(v >> 8));
}
void putU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
void putU64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}
// Stores the bit pattern, so negative zero and the payload of a NaN survive unchanged.
void putF64(Bytes& out, double v) { putU64(out, std::bit_cast<std::uint64_t>(v)); }

// The checksum covers type, length and payload, so it has to be computed before its own four bytes
// are appended. A frame is 9 bytes longer than its payload.
Bytes frameBytes(const Frame& frame) {
    Bytes out{frame.type};
    putU32(out, static_cast<std::uint32_t>(frame.payload.size()));
    out.insert(out.end(), frame.payload.begin(), frame.payload.end());
    putU32(out, walk::bitwiseCrc32(out.data(), out.size()));
    return out;
}

// The version is passed as a character, '7' and not 7, and completes the 8-byte signature.
Bytes fileBytes(char versionDigit, const std::vector<Frame>& frames) {
    Bytes out{'K', 'R', 'X', 'D', 'E', 'V', '0', std::uint8_t(versionDigit)};
    for (const Frame& frame : frames) {
        const Bytes bytes = frameBytes(frame);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}

// Expects a complete file as fileBytes() makes it, and passes over the checksums without comparing
// them. A first frame with 3 payload bytes starts at 8, has its payload at 13 to 15, and the next
// frame starts at 20.
std::vector<Frame> splitFrames(const Bytes& file) {
    std::vector<Frame> frames;
    std::size_t at = 8;
    while (at + 9 <= file.size()) {
        // The top byte is widened to unsigned before the shift, because it can reach bit 31, the
        // sign bit of an int.
        const std::uint32_t length = file[at + 1] | file[at + 2] << 8 | file[at + 3] << 16 | std::uint32_t(file[at + 4]) << 24;
        frames.push_back({file[at], Bytes(file.begin() + at + 5, file.begin() + at + 5 + length)});
        at += 9 + length;
    }
    return frames;
}

void writeFile(const QString& path, const Bytes& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("test cannot write " + path.toStdString());
    }
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

// The buffer starts at the worst-case size and is then cut to the length actually written.
Bytes zstd(const Bytes& bytes) {
    Bytes out(ZSTD_compressBound(bytes.size()));
    out.resize(ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 9));
    return out;
}

namespace {

// Turns samples into words that are small when neighbours are alike. Codes become zigzag
// differences: 5, 3 gives differences 5 and -2, stored as 10 and 3. Doubles are XORed with the
// pattern before them, so a repeated value gives 0.
std::vector<std::uint64_t> words(const tovrin::SampleBlock& block) {
    std::vector<std::uint64_t> out;
    if (block.holdsRawCodes()) {
        std::uint32_t previous = 0;
        for (std::int32_t code : std::get<0>(block.values)) {
            // Unsigned subtraction wraps, so even the step between the extreme codes is well
            // defined.
            const std::uint32_t d = std::uint32_t(code) - previous;
            previous = std::uint32_t(code);
            out.push_back(std::uint32_t((d << 1) ^ std::uint32_t(std::int32_t(d) >> 31)));
        }
    } else {
        std::uint64_t previous = 0;
        for (double value : std::get<1>(block.values)) {
            const auto pattern = std::bit_cast<std::uint64_t>(value);
            out.push_back(pattern ^ previous);
            previous = pattern;
        }
    }
    return out;
}

} // namespace

Bytes littleEndianArea(const tovrin::SampleBlock& block) {
    Bytes out;
    if (block.holdsRawCodes()) {
        for (std::int32_t code : std::get<0>(block.values)) putU32(out, std::uint32_t(code));
    } else {
        for (double value : std::get<1>(block.values)) putF64(out, value);
    }
    return out;
}

// Packs the words in groups of up to 16, each led by a byte with its bit width. A negative width
// picks the narrowest that fits each group; a width from 0 to 64 is forced on all groups, and bits
// above it are dropped.
Bytes packedArea(const tovrin::SampleBlock& block, int width) {
    const std::vector<std::uint64_t> values = words(block);
    Bytes out;
    for (std::size_t start = 0; start < values.size(); start += 16) {
        const std::size_t g = std::min<std::size_t>(16, values.size() - start);
        int w = width;
        if (w < 0) {
            w = 0;
            for (std::size_t j = 0; j < g; ++j) {
                // The word 10 has 60 leading zeros and needs 4 bits; a group of zeros keeps width
                // 0 and stores only its width byte.
                w = std::max(w, 64 - std::countl_zero(values[start + j]));
            }
        }
        out.push_back(std::uint8_t(w));
        // Rounded up to whole bytes with zero padding: 3 words of 4 bits take 2 bytes.
        Bytes bits((std::size_t(w) * g + 7) / 8, 0);
        for (std::size_t j = 0; j < g; ++j) {
            for (int b = 0; b < w; ++b) {
                if ((values[start + j] >> b) & 1U) {
                    // Bits run from the lowest up, across byte borders: at width 4, bit 1 of word
                    // 2 is bit 9, which is bit 1 of the second byte.
                    const std::size_t bit = j * std::size_t(w) + std::size_t(b);
                    bits[bit / 8] |= std::uint8_t(1U << (bit % 8));
                }
            }
        }
        out.insert(out.end(), bits.begin(), bits.end());
    }
    return out;
}

// Codes use the differences of words() whatever the kind; for doubles, kind 7 selects the XOR
// words and any other kind the second difference.
Bytes planeArea(const tovrin::SampleBlock& block, std::uint8_t kind) {
    std::vector<std::uint64_t> values;
    const bool codes = block.holdsRawCodes();
    if (codes || kind == 7) {
        values = words(block);
    } else {
        // Kind 5 stores the zigzag of the second difference of the patterns.
        std::uint64_t previous = 0;
        // Both start at 0, so the first word holds the whole first pattern. Patterns that grow by
        // a constant step give 0 from the third on.
        std::uint64_t previousDifference = 0;
        for (double value : std::get<1>(block.values)) {
            const auto pattern = std::bit_cast<std::uint64_t>(value);
            const std::uint64_t d = pattern - previous;
            const std::uint64_t e = d - previousDifference;
            values.push_back((e << 1) ^ std::uint64_t(std::int64_t(e) >> 63));
            previous = pattern;
            previousDifference = d;
        }
    }
    const std::size_t width = codes ? 4 : 8;
    const std::size_t m = values.size();
    Bytes out(width * m);
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t k = 0; k < width; ++k) {
            // Groups bytes by significance: with 3 words, bytes 0 to 2 are the lowest bytes of all
            // three, and bytes 3 to 5 the next ones.
            out[k * m + i] = std::uint8_t(values[i] >> (8 * k));
        }
    }
    return out;
}

// The version decides the tail: none in version 1, 13 bytes from version 2, 21 from version 3.
// Missing timing values are written as 0, so the length does not depend on them.
Bytes record(const tovrin::SampleBlock& block, std::uint32_t version, const Bytes& area, int timingFlags) {
    Bytes out;
    putU16(out, std::uint16_t(block.channelId.size()));
    out.insert(out.end(), block.channelId.begin(), block.channelId.end());
    putU64(out, block.firstIndex);
    putU64(out, block.rate.numerator);
    putU64(out, block.rate.denominator);
    putU32(out, block.flags);
    out.push_back(block.holdsRawCodes() ? 0 : 1);
    putU32(out, std::uint32_t(block.sampleCount()));
    out.insert(out.end(), area.begin(), area.end());
    if (version >= 2) {
        int flags = timingFlags;
        // A negative argument derives the flags from the block: an anchor and a period without a
        // device time give 5. Any other value is written as given, even if it contradicts the
        // block.
        if (flags < 0) {
            flags = (block.timeAnchor ? 1 : 0) | (block.deviceTimeMs ? 2 : 0) | (block.samplePeriod ? 4 : 0);
        }
        out.push_back(std::uint8_t(flags));
        putF64(out, block.timeAnchor.value_or(0.0));
        putU32(out, block.deviceTimeMs.value_or(0));
        if (version >= 3) {
            putF64(out, block.samplePeriod.value_or(0.0));
        }
    }
    return out;
}

Bytes pageRecord(std::uint8_t kind, const Bytes& recordBytes) {
    Bytes out{kind};
    putU32(out, std::uint32_t(recordBytes.size()));
    out.insert(out.end(), recordBytes.begin(), recordBytes.end());
    return out;
}

Frame metadataFrame(const std::string& text) { return {0, Bytes(text.begin(), text.end())}; }

// The payload grows with the version: 8 bytes, 16 from version 4 and 24 from version 7. Arguments
// the version has no room for are ignored.
Frame footerFrame(std::uint32_t version, std::uint64_t blocks, std::uint64_t decodedSize, std::uint64_t tailOffset) {
    Frame frame{255, {}};
    putU64(frame.payload, blocks);
    if (version >= 4) putU64(frame.payload, decodedSize);
    if (version >= 7) putU64(frame.payload, tailOffset);
    return frame;
}

} // namespace build
