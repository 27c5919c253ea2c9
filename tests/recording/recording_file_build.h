#pragma once

// Hand-built recording files for the reader tests: frames with their CRC,
// sample records of every version and kind (including the legacy forms that
// no writer produces any more), pages and footers.

#include "core/sample_block.h"

#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace build {

using Bytes = std::vector<std::uint8_t>;

struct Frame {
    std::uint8_t type = 0;
    Bytes payload;
};

void putU16(Bytes& out, std::uint16_t v);
void putU32(Bytes& out, std::uint32_t v);
void putU64(Bytes& out, std::uint64_t v);
void putF64(Bytes& out, double v);

Bytes frameBytes(const Frame& frame);
// Magic with the version digit, then the frames.
Bytes fileBytes(char versionDigit, const std::vector<Frame>& frames);
// The frames of a file (after the magic), for editing a written file.
std::vector<Frame> splitFrames(const Bytes& file);
void writeFile(const QString& path, const Bytes& bytes);

Bytes zstd(const Bytes& bytes);

// Sample area encodings by record kind.
Bytes littleEndianArea(const tovrin::SampleBlock& block);         // kind 1
Bytes packedArea(const tovrin::SampleBlock& block, int width = -1); // kind 2; -1: smallest width per group
Bytes planeArea(const tovrin::SampleBlock& block, std::uint8_t kind); // kinds 5 and 7

// A sample record with the timing tail of `version` and the given area.
// `timingFlags` -1 derives them from the block's optionals.
Bytes record(const tovrin::SampleBlock& block, std::uint32_t version, const Bytes& area, int timingFlags = -1);
Bytes pageRecord(std::uint8_t kind, const Bytes& record);

Frame metadataFrame(const std::string& text = "{\"schemaVersion\":1}");
Frame footerFrame(std::uint32_t version, std::uint64_t blocks, std::uint64_t decodedSize, std::uint64_t tailOffset = 0);

} // namespace build
