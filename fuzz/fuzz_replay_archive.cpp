// Arbitrary bytes as a recording opened for replay: the open from the tail
// index (summaries carried through scales and device tables, fallbacks that
// read single blocks) and the indexing scan with voltage pairing, then every
// indexed block read back, the replay queries around the indexed points, a
// second reading with visit, and the same file loaded in the background, must
// fail cleanly, never crash, hang or allocate without bound. The channels are
// fixed: those of the seed recordings.
#include "core/crc32.h"
#include "fuzz_scratch_file.h"
#include "recording/replay_archive.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

fuzzcheck::ScratchFile& scratch() {
    static fuzzcheck::ScratchFile file("fuzz_replay_archive");
    return file;
}

// Frame checksums recomputed, so that mutations reach the decoders and the index.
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

tovrin::ChannelDescriptor channel(const std::string& id, tovrin::ChannelScale scale) {
    tovrin::ChannelDescriptor c;
    c.id = id;
    c.rate = {100, 1};
    c.gain = 32;
    c.scale = std::move(scale);
    c.bridgeLimitMvPerV = 1.5;
    return c;
}

tovrin::ChannelDescriptor voltageOf(const tovrin::ChannelDescriptor& bridge, bool byChop) {
    tovrin::ChannelDescriptor v = channel(bridge.id + "/voltage", {});
    v.calculated = true;
    v.deviceCalculated = true;
    v.deviceElectricalByChop = byChop;
    v.deviceElectrical = tovrin::DeviceElectricalTable{0, 0, 100000, 32, byChop,
                                                       {{-8000000.0, -250000.0}, {0.0, 10.0}, {8000000.0, 250020.0}}};
    v.scale.valid = true;
    return v;
}

std::vector<tovrin::ChannelDescriptor> fixedChannels(const std::string&) {
    tovrin::ChannelScale linear;
    linear.valid = true;
    linear.factor = 2.5e-3;
    linear.offset = 3.0;
    tovrin::ChannelScale points;
    points.valid = true;
    points.points = {{-1e6, -10}, {0, 0}, {1e6, 40}};
    tovrin::ChannelScale voltageInput = points;
    voltageInput.points = {{-100000, -5}, {0, 0}, {100000, 5}};
    voltageInput.voltageInput = true;
    const auto a = channel("dev/a", linear);
    const auto p = channel("dev/p", points);
    const auto v = channel("dev/v", voltageInput);
    auto m = channel("math/m", linear);
    m.calculated = true;
    return {a, voltageOf(a, false), p, v, voltageOf(v, true), m};
}

// The queries never throw: a block that cannot be read gives the empty result.
void query(const tovrin::desktop::ReplayArchive& archive, const std::string& id,
           const tovrin::desktop::ReplayChannelIndex& index) {
    archive.channelSummary(id);
    if (index.entries.empty()) {
        archive.envelopePoints(id, 0.0, 1.0);
        return;
    }
    const double first = index.entries.front().first.time;
    const double last = index.entries.back().last.time;
    const double middle = index.entries[index.entries.size() / 2].first.time;
    archive.envelopePoints(id, first, last);
    archive.envelopePoints(id, middle - 0.05, middle + 0.05);
    archive.rangeStatistics(id, first, last);
    archive.rangeStatistics(id, middle - 0.05, middle + 0.05);
    for (const double at : {first, middle, (middle + last) / 2, last}) {
        archive.cursorValues(id, at);
        archive.spectrum(id, tovrin::SpectrumResolution::Fast, at);
    }
}

void exercise(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratch().write(data, size);
    try {
        tovrin::desktop::ReplayArchive archive(path, &fixedChannels);
        for (const auto& descriptor : archive.descriptors()) {
            const auto index = archive.channelIndex(descriptor.id);
            for (std::size_t i = 0; index && i < index->entries.size() && i < 64; ++i) {
                try {
                    archive.loadBlock(index->entries[i]);
                } catch (const std::exception&) {
                }
            }
            if (index) {
                query(archive, descriptor.id, *index);
            }
        }
        archive.visit([](const tovrin::SampleBlockPtr&) {});
    } catch (const std::exception&) {
    }
    try {
        tovrin::desktop::ReplayArchive loading(path, &fixedChannels, [] {});
        loading.cancelLoading();
    } catch (const std::exception&) {
    }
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
