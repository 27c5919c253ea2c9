// Arbitrary bytes as a recording file: the full scan, the tail-index fast
// path, the budget test and block reads at the places the scan, the tail index
// and the input itself name must fail cleanly, never crash, hang or allocate
// without bound.
#include "recording/recording_reader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::string& scratchPath() {
    static const std::string path = "/tmp/fuzz_recording_reader_" + std::to_string(::getpid()) + ".tov";
    return path;
}

bool writeScratch(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(scratchPath().c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

template <typename Action>
void quietly(Action&& action) {
    try {
        action();
    } catch (const std::exception&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!writeScratch(data, size)) {
        return 0;
    }
    quietly([&] {
        tovrin::RecordingReader reader(scratchPath());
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
    return 0;
}
