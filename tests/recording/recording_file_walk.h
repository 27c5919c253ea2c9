#pragma once

// An independent walk of a recording file for the tests: frames are split and
// their CRC checked by hand, compressed payloads go through zstd's own
// one-shot decompression, and sample records are decoded by a plain decoder
// written here, so that the writer is never judged by the reader alone.

#include "core/sample_block.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace walk {

struct Frame {
    std::uint8_t type = 0;
    std::uint64_t offset = 0;
    std::vector<std::uint8_t> payload;  // as stored
    std::vector<std::uint8_t> decoded;  // zstd-decoded for types 4, 6, 8; the payload otherwise
    bool checksumOk = false;
};

struct Record {
    std::uint64_t frameOffset = 0;
    std::uint32_t recordOffset = 0;
    tovrin::SampleBlock block;
};

struct Recording {
    std::string magic;
    std::vector<Frame> frames;
    std::vector<Record> records;
    bool truncatedTail = false; // bytes after the last whole frame
    std::optional<std::uint64_t> footerBlockCount;
    std::optional<std::uint64_t> footerDecodedSize;
    std::optional<std::uint64_t> footerTailOffset;
};

std::vector<std::uint8_t> readFile(const QString& path);
std::vector<std::uint8_t> zstdDecompress(const std::vector<std::uint8_t>& compressed);
std::uint32_t bitwiseCrc32(const std::uint8_t* bytes, std::size_t length);
Recording walkRecording(const std::vector<std::uint8_t>& file);
// One version-7 sample record (without kind and length).
tovrin::SampleBlock decodeRecord(const std::uint8_t* bytes, std::size_t length);
// Whether two blocks carry the same id, index, rate, flags, timing and bit-identical samples.
bool sameBlock(const tovrin::SampleBlock& a, const tovrin::SampleBlock& b, QString* why = nullptr);

} // namespace walk
