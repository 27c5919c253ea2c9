// Arbitrary bytes as a recording file: the full scan, the tail-index fast
// path, the budget test and block reads at the places the scan, the tail index
// and the input itself name must fail cleanly, never crash, hang or allocate
// without bound.
#include "core/crc32.h"
#include "fuzz_scratch_file.h"
#include "recording/recording_reader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

fuzzcheck::ScratchFile& scratch() {
    static fuzzcheck::ScratchFile file("fuzz_recording_reader");
    return file;
}

// A copy of the input whose frame checksums are recomputed, so that the
// mutations reach the decoders behind the checksum test.
std::vector<std::uint8_t> withRepairedChecksums(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    std::size_t at = 8;
    while (at + 9 <= bytes.size()) {
        const std::uint64_t length = std::uint64_t(bytes[at + 1]) | std::uint64_t(bytes[at + 2]) << 8 |
                                     std::uint64_t(bytes[at + 3]) << 16 | std::uint64_t(bytes[at + 4]) << 24;
        if (length > bytes.size() - at - 9) {
            break;
        }
        const std::uint32_t crc = tovrin::crc32(bytes.data() + at, 5 + length);
        for (int i = 0; i < 4; ++i) {
            bytes[at + 5 + length + i] = std::uint8_t(crc >> (8 * i));
        }
        at += 9 + length;
    }
    return bytes;
}

template <typename Action>
void quietly(Action&& action) {
    try {
        action();
    } catch (const std::exception&) {
    }
}

void exercise(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratch().write(data, size);
    quietly([&] {
        tovrin::RecordingReader reader(path);
        std::vector<tovrin::RecordingLocation> places;
        tovrin::ScanControl control;
        std::size_t frames = 0;
        control.cancelled = [&] { return ++frames > 4096; };
        quietly([&] {
            reader.scan(
                [&](const std::string&, const tovrin::RecordingLocation& place, tovrin::SampleBlockPtr) {
                    if (places.size() < 16) {
                        places.push_back(place);
                    }
                },
                std::uint64_t(1) << 28, control);
        });
        quietly([&] { reader.scan({}, 1 << 20, {}); });
        if (const auto tail = reader.loadTailIndex()) {
            for (std::size_t i = 0; i < tail->entries.size() && i < 16; ++i) {
                places.push_back({tail->entries[i].frameOffset, tail->entries[i].recordOffset});
            }
        }
        reader.fitsDecodedBudget(1 << 20);
        if (size >= 12) {
            // A place taken from the input reaches offsets no valid file names.
            std::uint64_t frame = 0;
            std::uint32_t record = 0;
            for (int i = 0; i < 8; ++i) frame |= std::uint64_t(data[size - 12 + i]) << (8 * i);
            for (int i = 0; i < 4; ++i) record |= std::uint32_t(data[size - 4 + i]) << (8 * i);
            places.push_back({frame % (size + 16), record % 0x10000});
            places.push_back({frame, record});
        }
        for (const auto& place : places) {
            quietly([&] { reader.readBlockAt(place); });
        }
    });
    scratch().clear();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    exercise(data, size);
    const std::vector<std::uint8_t> repaired = withRepairedChecksums(data, size);
    if (!std::equal(repaired.begin(), repaired.end(), data)) {
        exercise(repaired.data(), repaired.size());
    }
    return 0;
}
