// A streaming instrument source fed whatever bytes the input holds, in
// chunks the input chooses, through Source::read. Reading either returns
// blocks that keep their promises (sample indices that only grow, anchors
// that never go back, every raw block of electrical firmware followed by its
// companion) or fails with the source's own runtime_error or a frame parser's
// invalid_argument; it never crashes or hangs, and stop always succeeds.
//
// Input: byte 0, bits 0-1: firmware 0.17.15 (electrical), 0.17.10 (raw,
// counted), 0.12.5 (raw, uncounted) or 1.0.3 (electrical); bit 2: excitation
// preheat. Byte 1: the sample rate (index into the instrument's rates). Then
// records: a clock step in units of 10 ms, a length byte and that many bytes,
// delivered as one chunk to one read.
#include "sources/vmt620/electrical_table.h"
#include "sources/vmt620/source.h"
#include "tests/support/fake_instrument.h"

#include <chrono>
#include <cstdlib>
#include <stdexcept>

using namespace tovrin;
using namespace tovrin::vmt620;

namespace {

struct Firmware {
    std::uint8_t major, minor, patch;
};
constexpr Firmware kFirmware[] = {{0, 17, 15}, {0, 17, 10}, {0, 12, 5}, {1, 0, 3}};

struct Promises {
    std::uint64_t nextIndex = 0;
    double lastAnchor = 0.0;
};

void check(const std::vector<SampleBlockPtr>& blocks, const std::string& bridgeId, bool electrical,
           Promises& promises) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const SampleBlock& block = *blocks[i];
        if (block.sampleCount() == 0) {
            std::abort();
        }
        if (block.channelId != bridgeId) {
            continue;
        }
        if (block.firstIndex < promises.nextIndex) {
            std::abort();
        }
        promises.nextIndex = block.firstIndex + block.sampleCount();
        if (block.timeAnchor) {
            if (*block.timeAnchor < promises.lastAnchor) {
                std::abort();
            }
            promises.lastAnchor = *block.timeAnchor;
        }
        if (electrical && (i + 1 >= blocks.size() || block.companion != blocks[i + 1] ||
                           blocks[i + 1]->sampleCount() != block.sampleCount())) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const Firmware firmware = kFirmware[data[0] & 3U];
    const bool preheat = (data[0] & 4U) != 0;
    const auto clock = testsupport::makeManualClock();
    const auto instrument = testsupport::makeFakeInstrument(clock);
    instrument->state.identity.firmwareMajor = firmware.major;
    instrument->state.identity.firmwareMinor = firmware.minor;
    instrument->state.identity.firmwarePatch = firmware.patch;
    instrument->state.configuration.rateMsps = kDeviceRatesMsps[data[1] % std::size(kDeviceRatesMsps)];

    Source source(instrument->transport(), SerialEndpoint{"/dev/ttyACM0", "USB1"}, false, clock);
    const bool electrical = source.channels().size() == 2;
    source.setExcitationPreheat(preheat);
    source.start();
    Promises promises;
    try {
        for (std::size_t at = 2; at + 2 <= size;) {
            clock->advance(std::chrono::milliseconds(10 * data[at]));
            const std::size_t length = data[at + 1];
            at += 2;
            const std::size_t end = std::min(size, at + length);
            instrument->inject(testsupport::Bytes(data + at, data + end));
            at = end;
            check(source.read(), source.channels().front().id, electrical, promises);
        }
    } catch (const std::invalid_argument&) {
        // A frame the parsers refuse.
    } catch (const std::logic_error&) {
        std::abort(); // no refusal belongs to reading
    } catch (const std::runtime_error&) {
        // Loss, timing, alignment, silence and the source's other read errors.
    }
    source.stop();
    if (!source.read().empty()) {
        std::abort();
    }
    return 0;
}
