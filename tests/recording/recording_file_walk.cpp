/*
 * Takes a recording apart with decoding written out by hand. walkRecording gets the bytes that
 * readFile returns, steps from frame to frame, checks each CRC with bitwiseCrc32, inflates the
 * compressed payloads and passes the sample records found in pages to decodeRecord. A cut-off end
 * sets a flag and a wrong CRC is noted on its frame, while a bad zstd frame, a foreign record kind
 * or a wrong record length throws. sameBlock stands apart from the walk and compares two blocks
 * bit for bit. The functions share no state.
 */
#include "recording_file_walk.h"

#include <QFile>

#include <zstd.h>

#include <bit>
#include <cstring>
#include <stdexcept>

namespace walk {
namespace {

// Starts at the highest byte and shifts downwards, so the bytes 34 12 give 0x1234 whatever the
// byte order of the host. n may be at most 8, the width of the result.
std::uint64_t le(const std::uint8_t* p, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) {
        v = (v << 8) | p[i];
    }
    return v;
}

} // namespace

std::vector<std::uint8_t> readFile(const QString& path) {
    QFile file(path);
    // Throws so that an unreadable file can't pass for an empty one.
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("test cannot read " + path.toStdString());
    }
    const QByteArray bytes = file.readAll();
    return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> zstdDecompress(const std::vector<std::uint8_t>& compressed) {
    const unsigned long long size = ZSTD_getFrameContentSize(compressed.data(), compressed.size());
    // The output buffer is sized from the frame header, so a frame that doesn't state its size is
    // refused, as is one above 64 MiB (1 << 26), before the buffer is allocated.
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > (1ULL << 26)) {
        throw std::runtime_error("test: bad zstd frame");
    }
    std::vector<std::uint8_t> out(size);
    const std::size_t got = ZSTD_decompress(out.data(), out.size(), compressed.data(), compressed.size());
    if (ZSTD_isError(got) || got != size) {
        throw std::runtime_error("test: zstd decompression failed");
    }
    return out;
}

// Reflected CRC-32 worked bit by bit without a table. It starts from all ones and inverts the
// result, so the ASCII digits 123456789 give 0xCBF43926 and empty input gives 0.
std::uint32_t bitwiseCrc32(const std::uint8_t* bytes, std::size_t length) {
    std::uint32_t crc = 0xFFFFFFFFU;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1U) ? (crc >> 1) ^ 0xEDB88320U : crc >> 1;
        }
    }
    return ~crc;
}

tovrin::SampleBlock decodeRecord(const std::uint8_t* p, std::size_t length) {
    tovrin::SampleBlock block;
    const std::size_t n = le(p, 2);
    block.channelId.assign(reinterpret_cast<const char*>(p + 2), n);
    const std::uint8_t* q = p + 2 + n;
    block.firstIndex = le(q, 8);
    block.rate = {le(q + 8, 8), le(q + 16, 8)};
    block.flags = static_cast<std::uint32_t>(le(q + 24, 4));
    const std::uint8_t type = q[28];
    const std::size_t m = le(q + 29, 4);
    const std::uint8_t* area = q + 33;
    const std::size_t w = type == 0 ? 4 : 8;
    // The 56 is 2 bytes of id length, 33 of fixed fields and 21 of timing tail. A 3-byte id with
    // 10 raw codes needs 3 + 40 + 56 = 99 bytes.
    if (length != n + m * w + 56) {
        throw std::runtime_error("test: record length mismatch");
    }
    if (type == 0) {
        std::vector<std::int32_t> samples(m);
        std::uint32_t running = 0;
        for (std::size_t i = 0; i < m; ++i) {
            std::uint32_t word = 0;
            for (std::size_t k = 0; k < 4; ++k) {
                // Samples are stored as byte planes, lowest bytes first. With m = 10, sample 2
                // gathers its bytes from positions 2, 12, 22 and 32.
                word |= std::uint32_t(area[k * m + i]) << (8 * k);
            }
            // Undoes zigzag (1 is -1, 2 is 1, 3 is -2) and adds the difference to the previous
            // code: words 10 and 3 give codes 5 and 3. The sum is unsigned so that it wraps
            // without undefined behaviour.
            running += (word >> 1) ^ (0U - (word & 1U));
            samples[i] = static_cast<std::int32_t>(running);
        }
        block.values = std::move(samples);
    } else {
        std::vector<double> samples(m);
        std::uint64_t pattern = 0;
        for (std::size_t i = 0; i < m; ++i) {
            std::uint64_t word = 0;
            for (std::size_t k = 0; k < 8; ++k) {
                word |= std::uint64_t(area[k * m + i]) << (8 * k);
            }
            // Each word is the XOR with the previous sample's bits, so a repeated value is stored
            // as zero. The first word is the value itself, since the pattern starts at 0.
            pattern ^= word;
            samples[i] = std::bit_cast<double>(pattern);
        }
        block.values = std::move(samples);
    }
    const std::uint8_t* tail = area + m * w;
    const std::uint8_t timing = tail[0];
    // The three timing fields keep their places (1, 9 and 13) whether or not their flag is set, so
    // an absent one leaves the optional empty without moving the others.
    if (timing & 1) {
        block.timeAnchor = std::bit_cast<double>(le(tail + 1, 8));
    }
    if (timing & 2) {
        block.deviceTimeMs = static_cast<std::uint32_t>(le(tail + 9, 4));
    }
    if (timing & 4) {
        block.samplePeriod = std::bit_cast<double>(le(tail + 13, 8));
    }
    return block;
}

Recording walkRecording(const std::vector<std::uint8_t>& file) {
    Recording result;
    if (file.size() < 8) {
        throw std::runtime_error("test: no magic");
    }
    result.magic.assign(file.begin(), file.begin() + 8);
    std::size_t at = 8;
    while (at < file.size()) {
        // A frame takes 9 bytes beyond its payload: type 1, length 4, CRC 4. Fewer bytes than that
        // can't hold even an empty frame.
        if (file.size() - at < 9) {
            result.truncatedTail = true;
            break;
        }
        const std::size_t length = le(&file[at + 1], 4);
        if (file.size() - at - 9 < length) {
            result.truncatedTail = true;
            break;
        }
        Frame frame;
        frame.type = file[at];
        frame.offset = at;
        frame.payload.assign(file.begin() + at + 5, file.begin() + at + 5 + length);
        // The CRC covers type and length as well as the payload. A mismatch is recorded here and
        // the walk goes on.
        frame.checksumOk = le(&file[at + 5 + length], 4) == bitwiseCrc32(&file[at], 5 + length);
        frame.decoded = (frame.type == 4 || frame.type == 6 || frame.type == 8) ? zstdDecompress(frame.payload)
                                                                                  : frame.payload;
        if (frame.type == 3 || frame.type == 4) {
            std::size_t cursor = 0;
            while (cursor < frame.decoded.size()) {
                if (frame.decoded[cursor] != 7) {
                    throw std::runtime_error("test: record kind is not 7");
                }
                const std::size_t recordLength = le(&frame.decoded[cursor + 1], 4);
                // The stored offset is that of the kind byte within the decoded page, not within
                // the file or the compressed payload.
                result.records.push_back(
                    {frame.offset, static_cast<std::uint32_t>(cursor), decodeRecord(&frame.decoded[cursor + 5], recordLength)});
                cursor += 5 + recordLength;
            }
        }
        // A footer of another size leaves the three footer optionals empty.
        if (frame.type == 255 && frame.payload.size() == 24) {
            result.footerBlockCount = le(&frame.payload[0], 8);
            result.footerDecodedSize = le(&frame.payload[8], 8);
            result.footerTailOffset = le(&frame.payload[16], 8);
        }
        result.frames.push_back(std::move(frame));
        at += 9 + length;
    }
    return result;
}

bool sameBlock(const tovrin::SampleBlock& a, const tovrin::SampleBlock& b, QString* why) {
    auto fail = [&](const char* what) {
        if (why) {
            *why = QString::fromLatin1(what) + " differs for " + QString::fromStdString(a.channelId);
        }
        return false;
    };
    if (a.channelId != b.channelId) return fail("channel id");
    if (a.firstIndex != b.firstIndex) return fail("first index");
    if (a.rate.numerator != b.rate.numerator || a.rate.denominator != b.rate.denominator) return fail("rate");
    if (a.flags != b.flags) return fail("flags");
    // Must come before the std::get calls below, which throw when the variant holds the other
    // sample type.
    if (a.values.index() != b.values.index()) return fail("sample type");
    if (a.deviceTimeMs != b.deviceTimeMs) return fail("device time");
    // Compares bits, not numbers: equal NaN patterns match, while 0.0 and -0.0 differ.
    auto samePattern = [](const std::optional<double>& x, const std::optional<double>& y) {
        return x.has_value() == y.has_value() &&
               (!x || std::bit_cast<std::uint64_t>(*x) == std::bit_cast<std::uint64_t>(*y));
    };
    if (!samePattern(a.timeAnchor, b.timeAnchor)) return fail("time anchor");
    if (!samePattern(a.samplePeriod, b.samplePeriod)) return fail("sample period");
    if (a.holdsRawCodes()) {
        if (std::get<0>(a.values) != std::get<0>(b.values)) return fail("codes");
    } else {
        const auto& x = std::get<1>(a.values);
        const auto& y = std::get<1>(b.values);
        if (x.size() != y.size() || (!x.empty() && std::memcmp(x.data(), y.data(), x.size() * 8) != 0)) {
            return fail("value patterns");
        }
    }
    return true;
}

} // namespace walk
